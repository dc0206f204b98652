#pragma once
// The feeder pages of the 3500 and 3512 "Status All" sheets: All, Simple, Total
// and one page per phase (L1 / L12, L2 / L31, L3 / L23). Every page has one row per
// feeder (54 on the 3500, 12 on the 3512) and is one table of columns handed to
// the shared page pattern; the tables differ by page and model only.

#include <array>
#include <cstdint>

#include "records/RecordConverters.h"
#include "status/StatusGridPage.h"

constexpr int FEEDERS_3500 = 54;
constexpr int FEEDERS_3512 = 12;

// The blocks of every feeder of a device, copied and decoded once per refresh.
// A page loads only the blocks its table shows; the others stay zero.
struct Feeders3500Data {
    std::array<Feeder3500Record, FEEDERS_3500> feeder{};
    std::array<FeederEnergyRecord, FEEDERS_3500> energy{};
    std::array<ExportSumRecord, FEEDERS_3500> exportSum{};
    std::array<uint16_t, FEEDERS_3500> status{};  // state word of each feeder (registers 9..62)
};

enum class Meter35 { M3500, M3512 };
enum class Page35 { All, Simple, Total, PhaseL1, PhaseL2, PhaseL3 };

class CDlgStatusAllORVI3500_FeederPage : public CStatusGridPage<Feeders3500Data> {
    Q_OBJECT
public:
    CDlgStatusAllORVI3500_FeederPage(Meter35 meter, Page35 page, QWidget* parent = nullptr);

    // The page's table: rows (heading row included), columns, groups, colours,
    // samples and formats.
    static StatusGridTable<Feeders3500Data> MakeGridTable(Meter35 meter, Page35 page);
    static int TimerIdOf(Page35 page);
    static int FeederCount(Meter35 meter) { return meter == Meter35::M3500 ? FEEDERS_3500 : FEEDERS_3512; }

    Meter35 GetMeter() const { return m_meter; }
    Page35 GetPage() const { return m_page; }

protected:
    Feeders3500Data LoadData(int device) const override;

private:
    const Meter35 m_meter;
    const Page35 m_page;
};
