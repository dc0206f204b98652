// One refresh of the 3600 "Status All" page: the two blocks of all 72 feeders
// copied out of the register image and decoded, 72 x 55 cell texts written, one
// change notification; and the same with the repaint of the event loop.
#include "BenchSupport.h"

#include <bit>

#include "comm/DeviceState.h"
#include "platform/GridCtrl.h"
#include "status/DlgStatusAllORVI3600_SheetAll.h"
#include "records/RecordConverters.h"

namespace {

constexpr int kDevice = 0;

void FillImage(int tick) {
    for (int i = 0; i < 72; ++i) {
        const int base = Feeder3600FirstRegister(i);
        WriteRegister(kDevice, base, static_cast<uint16_t>(1 + (i + tick) % 8));
        for (int o = 2; o < 84; o += 2) {
            const uint32_t bits = std::bit_cast<uint32_t>(static_cast<float>(i * 100 + o + tick) / 7.0f);
            WriteRegister(kDevice, base + o, static_cast<uint16_t>(bits & 0xFFFF));
            WriteRegister(kDevice, base + o + 1, static_cast<uint16_t>(bits >> 16));
        }
        const int energy = FeederEnergy3600FirstRegister(i);
        for (int k = 0; k < 15; ++k) {
            const uint32_t v = static_cast<uint32_t>(i * 100000 + k * 977 + tick);
            WriteRegister(kDevice, energy + 2 * k, static_cast<uint16_t>(v & 0xFFFF));
            WriteRegister(kDevice, energy + 2 * k + 1, static_cast<uint16_t>(v >> 16));
        }
    }
}

struct Page {
    Page() {
        page.resize(1600, 1000);
        page.OnInitDialog();
        page.show();
        QApplication::processEvents();
    }
    CDlgStatusAllORVI3600_SheetAll page;
};

// Copy, decode and write every cell text (what a timer tick does).
void BM_StatusAll3600Refresh(benchmark::State& state) {
    FillImage(1);
    Page p;
    for (auto _ : state) p.page.UpdateGrids();
    state.SetItemsProcessed(state.iterations() * 72 * 55);
}
BENCHMARK(BM_StatusAll3600Refresh)->Unit(benchmark::kMillisecond);

// The same plus the repaint of the visible grid.
void BM_StatusAll3600RefreshAndPaint(benchmark::State& state) {
    FillImage(2);
    Page p;
    for (auto _ : state) {
        p.page.UpdateGrids();
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * 72 * 55);
}
BENCHMARK(BM_StatusAll3600RefreshAndPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunMain(argc, argv); }
