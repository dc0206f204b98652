#pragma once
// "Status All    ": the one page of the 3600 "Status All" sheet. All 72 feeders
// of the meter, one grid row each: wiring, totals, the values of each phase and
// the energy counters (Feeder3600Record from 50 + 90 i and FeederEnergy3600Record
// from 6532 + 30 i, low word first).

#include <array>

#include "records/RecordConverters.h"
#include "status/StatusGridPage.h"

// The decoded blocks of every feeder of one refresh.
struct StatusAll3600Data {
    static constexpr int FEEDERS = 72;
    std::array<Feeder3600Record, FEEDERS> feeders{};
    std::array<FeederEnergy3600Record, FEEDERS> energy{};
};

class CDlgStatusAllORVI3600_SheetAll : public CStatusGridPage<StatusAll3600Data> {
    Q_OBJECT
public:
    explicit CDlgStatusAllORVI3600_SheetAll(QWidget* parent = nullptr);

    // The page's table (73 rows, 56 columns).
    static StatusGridTable<StatusAll3600Data> MakeGridTable();

    // Copies and decodes the two blocks of every feeder of the device.
    static StatusAll3600Data Load(int device);

protected:
    StatusAll3600Data LoadData(int device) const override;
};
