// One refresh of the 3100 "Status All" page with all 99 feeders filled: every
// block copied and decoded, the 58 input cells and the 99 x 45 feeder cells
// rewritten, one change notification per grid (and, in the second case, the
// repaint of the shown page).
//
// Then a tick of the same page including the event loop's repaint against a
// plain QTableWidget pair of the same rows and columns whose tick formats and
// sets every cell text from the same register image, in three cases: nothing
// changed since the last tick, one cell changed, every cell changed. For the
// last case "FullRepaint" is the page's tick followed by a repaint of both whole
// grids, as every tick did before pages repainted only what changed. Compare
// BM_Page_<case> with BM_Plain_<case> of one run.
#include "BenchSupport.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstdint>
#include <vector>

#include "comm/DeviceState.h"
#include "status/DlgStatusAllORVI3100_Pages.h"
#include "records/RecordConverters.h"

namespace {

constexpr int kDevice = 0;
constexpr int kInputCols = 59;
constexpr int kFeederCols = 46;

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

enum class Change { None, One, All };

// One register that only feeder 50's total W cell shows (low word of b+44).
void ChangeOne(int tick) {
    WriteRegister(kDevice, Feeder3100FirstRegister(49) + 45, static_cast<uint16_t>(tick));
}

void Prepare(Change change, int tick) {
    if (change == Change::All) FillImage(tick);
    if (change == Change::One) ChangeOne(tick);
}

// The plain reference: two QTableWidgets of the page's rows and columns; cell
// (r, c) shows a register of the image in hundredths.
class PlainPage : public QWidget {
public:
    PlainPage() {
        auto* layout = new QVBoxLayout(this);
        m_input = MakeTable(2, kInputCols);
        m_feeders = MakeTable(FEEDER_COUNT_3100 + 1, kFeederCols);
        m_input->setFixedHeight(120);
        layout->addWidget(m_input);
        layout->addWidget(m_feeders, 1);
    }
    void Tick() {
        Fill(m_input, REG_3100_INPUT_BLOCK, 0);
        for (int r = 1; r <= FEEDER_COUNT_3100; ++r) Fill(m_feeders, Feeder3100FirstRegister(r - 1), r);
    }

private:
    QTableWidget* MakeTable(int rows, int cols) {
        auto* table = new QTableWidget(rows, cols, this);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) table->setItem(r, c, new QTableWidgetItem);
        return table;
    }
    // Row r of the table from the registers starting at first.
    static void Fill(QTableWidget* table, int first, int row) {
        const int r = row == 0 ? 1 : row;
        for (int c = 0; c < table->columnCount(); ++c) {
            const uint16_t value = ReadRegister(kDevice, first + c);
            table->item(r, c)->setText(QString::number(value / 100.0, 'f', 2));
        }
    }
    QTableWidget* m_input;
    QTableWidget* m_feeders;
};

// One tick after another on a shown widget: the image changed outside the
// timing, then the widget's tick and the event loop's repaint.
template <class Tick>
void RunTicks(benchmark::State& state, Change change, Tick tick) {
    tick();
    QApplication::processEvents();
    int n = 1;
    for (auto _ : state) {
        state.PauseTiming();
        Prepare(change, ++n);
        state.ResumeTiming();
        tick();
        QApplication::processEvents();
    }
}

void RunPage(benchmark::State& state, Change change, bool fullRepaint) {
    FillImage(1);
    auto* page = bench::ShowPage(new CDlgStatusAllORVI3100_SheetAll, kDevice);
    RunTicks(state, change, [page, fullRepaint] {
        page->UpdateGrids();
        if (fullRepaint) {
            page->m_Grid->Refresh();
            page->m_GridInput->Refresh();
        }
    });
    delete page;
}

void RunPlain(benchmark::State& state, Change change) {
    FillImage(1);
    auto* plain = new PlainPage;
    plain->resize(1600, 1000);
    plain->show();
    RunTicks(state, change, [plain] { plain->Tick(); });
    delete plain;
}

void BM_Page_NothingChanged(benchmark::State& s) { RunPage(s, Change::None, false); }
void BM_Plain_NothingChanged(benchmark::State& s) { RunPlain(s, Change::None); }
void BM_Page_OneCellChanged(benchmark::State& s) { RunPage(s, Change::One, false); }
void BM_Plain_OneCellChanged(benchmark::State& s) { RunPlain(s, Change::One); }
void BM_Page_AllCellsChanged(benchmark::State& s) { RunPage(s, Change::All, false); }
void BM_Plain_AllCellsChanged(benchmark::State& s) { RunPlain(s, Change::All); }
void BM_Page_AllCellsChanged_FullRepaint(benchmark::State& s) { RunPage(s, Change::All, true); }

BENCHMARK(BM_Page_NothingChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain_NothingChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Page_OneCellChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain_OneCellChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Page_AllCellsChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain_AllCellsChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Page_AllCellsChanged_FullRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunMain(argc, argv); }
