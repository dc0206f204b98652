#pragma once
// The pages of the 3100 "Status All" sheet. Each page has an input grid (one
// "Input" row) above a feeder grid (99 feeder rows) and is built from tables of
// columns (CStatusGridPage):
//   "Status All    "  totals, demand, energies and the three phases
//   "Status A / AB ", "Status B / CA ", "Status C / BC "  one phase group each
//   "Status Simple "  current, power, power factor, THD and kWh
//   "Status Total  "  the totals only
//   "Simple Data   "  the reduced blocks the meter serves in the Simple view mode

#include <array>
#include <cstdint>
#include <string>

#include "records/RecordConverters.h"
#include "status/StatusGridPage.h"

constexpr int FEEDER_COUNT_3100 = 99;
constexpr int REG_3100_MAIN_SETTING = 10000;  // first register: the input wiring code
// First register of feeder i's setting block (i counts from 0): its wiring code.
constexpr int FeederSetting3100FirstRegister(int i) { return 10120 + 40 * i; }

// The blocks of the full view mode, copied once per refresh and decoded.
struct Status3100Data {
    uint16_t inputWiring = 0;
    Input3100Record input{};
    InputEnergyRecord inputEnergy{};
    std::array<uint16_t, FEEDER_COUNT_3100> feederWiring{};
    std::array<Feeder3100Record, FEEDER_COUNT_3100> feeders{};
    std::array<FeederEnergyRecord, FEEDER_COUNT_3100> feederEnergy{};
};
Status3100Data LoadStatus3100Data(int device);

// The blocks of the Simple view mode.
struct StatusSimple3100Data {
    uint16_t inputWiring = 0;
    Simple3100Record input{};
    std::array<SimpleFeeder3100Record, FEEDER_COUNT_3100> feeders{};
};
StatusSimple3100Data LoadStatusSimple3100Data(int device);

// One value of an input phase group as every 3100 screen shows it: its heading
// on the Status All pages, its name in the live view and its text.
template <class Phase>
struct Phase3100Row {
    const char* heading;
    const char* name;
    std::string (*text)(const Phase&);
};
using Input3100PhaseRow = Phase3100Row<Input3100Phase>;
// The eleven values of a phase group in register order, from "Vp" to "Power THD":
// the full block's, and the Simple block's.
extern const Input3100PhaseRow INPUT_3100_PHASE_ROWS[11];
extern const Phase3100Row<Simple3100Phase> SIMPLE_3100_PHASE_ROWS[11];

using Status3100Table = StatusGridTable<Status3100Data>;
using StatusSimple3100Table = StatusGridTable<StatusSimple3100Data>;

class CDlgStatusAllORVI3100_SheetAll : public CStatusGridPage<Status3100Data> {
    Q_OBJECT
public:
    explicit CDlgStatusAllORVI3100_SheetAll(QWidget* parent = nullptr);
    static Status3100Table MakeInputTable();
    static Status3100Table MakeFeederTable();

protected:
    Status3100Data LoadData(int device) const override { return LoadStatus3100Data(device); }
};

// One phase page; group 1 "A / AB", 2 "B / CA", 3 "C / BC".
class CDlgStatusAllORVI3100_SheetPhase : public CStatusGridPage<Status3100Data> {
    Q_OBJECT
public:
    CDlgStatusAllORVI3100_SheetPhase(int group, QWidget* parent = nullptr);
    static Status3100Table MakeInputTable(int group);
    static Status3100Table MakeFeederTable(int group);
    int Group() const { return m_nGroup; }

protected:
    Status3100Data LoadData(int device) const override { return LoadStatus3100Data(device); }

private:
    const int m_nGroup;
};

class CDlgStatusAllORVI3100_SheetR : public CDlgStatusAllORVI3100_SheetPhase {
    Q_OBJECT
public:
    explicit CDlgStatusAllORVI3100_SheetR(QWidget* parent = nullptr) : CDlgStatusAllORVI3100_SheetPhase(1, parent) {}
};
class CDlgStatusAllORVI3100_SheetS : public CDlgStatusAllORVI3100_SheetPhase {
    Q_OBJECT
public:
    explicit CDlgStatusAllORVI3100_SheetS(QWidget* parent = nullptr) : CDlgStatusAllORVI3100_SheetPhase(2, parent) {}
};
class CDlgStatusAllORVI3100_SheetT : public CDlgStatusAllORVI3100_SheetPhase {
    Q_OBJECT
public:
    explicit CDlgStatusAllORVI3100_SheetT(QWidget* parent = nullptr) : CDlgStatusAllORVI3100_SheetPhase(3, parent) {}
};

class CDlgStatusAllORVI3100_SheetSimple : public CStatusGridPage<Status3100Data> {
    Q_OBJECT
public:
    explicit CDlgStatusAllORVI3100_SheetSimple(QWidget* parent = nullptr);
    static Status3100Table MakeInputTable();
    static Status3100Table MakeFeederTable();

protected:
    Status3100Data LoadData(int device) const override { return LoadStatus3100Data(device); }
};

class CDlgStatusAllORVI3100_SheetTotal : public CStatusGridPage<Status3100Data> {
    Q_OBJECT
public:
    explicit CDlgStatusAllORVI3100_SheetTotal(QWidget* parent = nullptr);
    static Status3100Table MakeInputTable();
    static Status3100Table MakeFeederTable();

protected:
    Status3100Data LoadData(int device) const override { return LoadStatus3100Data(device); }
};

class CDlgStatusAllORVI3100_SheetSimpleTobrel : public CStatusGridPage<StatusSimple3100Data> {
    Q_OBJECT
public:
    explicit CDlgStatusAllORVI3100_SheetSimpleTobrel(QWidget* parent = nullptr);
    static StatusSimple3100Table MakeInputTable();
    static StatusSimple3100Table MakeFeederTable();

protected:
    StatusSimple3100Data LoadData(int device) const override { return LoadStatusSimple3100Data(device); }
};
