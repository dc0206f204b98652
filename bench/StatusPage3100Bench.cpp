// One refresh of the 3100 "Status All" page with all 99 feeders filled: every
// block copied and decoded, the 58 input cells and the 99 x 45 feeder cells
// rewritten, one change notification per grid (and, in the second case, the
// repaint of the shown page).
#include "BenchSupport.h"

#include <cstdint>
#include <vector>

#include "comm/DeviceState.h"
#include "status/DlgStatusAllORVI3100_Pages.h"
#include "status/RecordConverters.h"

namespace {

constexpr int kDevice = 0;

// Every register of the blocks the page reads gets a value that changes per tick.
void FillImage(int tick) {
    std::vector<uint16_t> regs(110);
    for (int k = 0; k < 110; ++k) regs[k] = static_cast<uint16_t>(k * 31 + tick);
    StoreRegisters(kDevice, REG_3100_INPUT_BLOCK, regs.data(), 110);
    StoreRegisters(kDevice, REG_3100_INPUT_ENERGY, regs.data(), 22);
    WriteRegister(kDevice, REG_3100_MAIN_SETTING, static_cast<uint16_t>(tick % 4));
    for (int i = 0; i < FEEDER_COUNT_3100; ++i) {
        for (int k = 0; k < 60; ++k) regs[k] = static_cast<uint16_t>(i * 97 + k * 13 + tick);
        StoreRegisters(kDevice, Feeder3100FirstRegister(i), regs.data(), 60);
        StoreRegisters(kDevice, FeederEnergy3100FirstRegister(i), regs.data(), 18);
        WriteRegister(kDevice, FeederSetting3100FirstRegister(i), static_cast<uint16_t>((i + tick) % 13));
    }
}

CDlgStatusAllORVI3100_SheetAll* MakePage() { return bench::ShowPage(new CDlgStatusAllORVI3100_SheetAll, kDevice); }

constexpr int64_t kCells = 58 + FEEDER_COUNT_3100 * 45;

// Copy, decode, format and set every cell text, with the grid's notification.
void BM_StatusAll3100Refresh(benchmark::State& state) {
    bench::RunRefresh(state, MakePage(), FillImage, kCells, false);
}
BENCHMARK(BM_StatusAll3100Refresh)->Unit(benchmark::kMillisecond);

// The same refresh followed by the event loop's repaint of the visible page.
void BM_StatusAll3100RefreshAndPaint(benchmark::State& state) {
    bench::RunRefresh(state, MakePage(), FillImage, kCells, true);
}
BENCHMARK(BM_StatusAll3100RefreshAndPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunMain(argc, argv); }
