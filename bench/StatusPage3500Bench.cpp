// One refresh of the 3500 "Status All" page with all 54 feeders filled: every
// block copied and decoded, every one of the 54 x 53 value cells rewritten, one
// change notification (and, in the second case, the repaint of the shown page).
#include "BenchSupport.h"

#include <cstdint>
#include <vector>

#include "comm/DeviceState.h"
#include "status/DlgStatusAllORVI3500_Pages.h"
#include "records/RecordConverters.h"

namespace {

constexpr int kDevice = 0;

// Every register of the blocks the page reads gets a value that changes per tick.
void FillImage(int tick) {
    std::vector<uint16_t> regs(64);
    for (int i = 0; i < FEEDERS_3500; ++i) {
        for (int k = 0; k < 64; ++k) regs[k] = static_cast<uint16_t>(i * 97 + k * 13 + tick);
        regs[0] = static_cast<uint16_t>(1 + (i + tick) % 11);
        StoreRegisters(kDevice, Feeder3500FirstRegister(i), regs.data(), 64);
        StoreRegisters(kDevice, FeederEnergy3500FirstRegister(i), regs.data(), 18);
        StoreRegisters(kDevice, ExportSum3500FirstRegister(i), regs.data(), 4);
        WriteRegister(kDevice, 9 + i, static_cast<uint16_t>(tick & 1 ? 0xC001 : 0x4000));
    }
}

CDlgStatusAllORVI3500_FeederPage* MakePage() { return bench::ShowPage(new CDlgStatusAllORVI3500_FeederPage(Meter35::M3500, Page35::All), kDevice); }

constexpr int64_t kCells = FEEDERS_3500 * 53;

// Copy, decode, format and set every cell text, with the grid's notification.
void BM_StatusAll3500Refresh(benchmark::State& state) {
    bench::RunRefresh(state, MakePage(), FillImage, kCells, false);
}
BENCHMARK(BM_StatusAll3500Refresh)->Unit(benchmark::kMillisecond);

// The same refresh followed by the event loop's repaint of the visible page.
void BM_StatusAll3500RefreshAndPaint(benchmark::State& state) {
    bench::RunRefresh(state, MakePage(), FillImage, kCells, true);
}
BENCHMARK(BM_StatusAll3500RefreshAndPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunMain(argc, argv); }
