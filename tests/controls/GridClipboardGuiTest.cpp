// Copy and paste in the grid layer, through real key and mouse events and the
// real clipboard (offscreen): Ctrl+C puts the selected cells' texts on the
// clipboard, tab- and line-separated; Ctrl+V pastes from the focused cell on,
// each cell going the way of a typed edit. On the feeder pages of the four meters
// a pasted value is stored exactly as the same value typed into the same cell,
// and a value the page refuses when typed is refused when pasted.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

#include "app/AppGlobals.h"
#include "comm/DeviceState.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"
#include "settings/DlgSettingSheet.h"
#include "settings/SettingPage.h"

namespace {

void SendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
    QApplication::processEvents();
}

void TypeText(QWidget* target, const QString& text) {
    for (const QChar ch : text) SendKey(target, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
}

QPoint CellCenter(CGridCtrl& grid, int row, int col) {
    QRect rect;
    EXPECT_TRUE(grid.GetCellRect(row, col, rect)) << row << "," << col;
    return grid.View()->viewport()->mapFrom(&grid, rect.center());
}

void Mouse(CGridCtrl& grid, int row, int col, Qt::KeyboardModifiers modifiers, bool dbl = false) {
    QWidget* vp = grid.View()->viewport();
    const QPointF pos = CellCenter(grid, row, col);
    const QPointF global = vp->mapToGlobal(pos);
    std::vector<QEvent::Type> types = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
    if (dbl) types.push_back(QEvent::MouseButtonDblClick), types.push_back(QEvent::MouseButtonRelease);
    for (QEvent::Type type : types) {
        QMouseEvent event(type, pos, global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, modifiers);
        QApplication::sendEvent(vp, &event);
    }
    QApplication::processEvents();
}

// A user's typed edit: double click, the text into the editor, Return.
void TypeIntoCell(CGridCtrl& grid, int row, int col, const QString& text) {
    ASSERT_TRUE(grid.IsCellEditable(row, col)) << row << "," << col;
    grid.View()->scrollTo(grid.Model()->index(row - grid.GetFixedRowCount(), col - grid.GetFixedColumnCount()));
    Mouse(grid, row, col, Qt::NoModifier, true);
    QLineEdit* edit = nullptr;
    for (QLineEdit* e : grid.View()->findChildren<QLineEdit*>())
        if (e->isVisible()) edit = e;
    ASSERT_NE(edit, nullptr) << "no editor at " << row << "," << col;
    edit->selectAll();
    TypeText(edit, text);
    SendKey(edit, Qt::Key_Return);
}

void ClearSlot(int device) {
    static const std::vector<uint16_t> zeros(REGS_PER_DEVICE, 0);
    StoreRegisters(device, 0, zeros.data(), REGS_PER_DEVICE);
}

std::vector<uint16_t> Slot(int device) {
    std::vector<uint16_t> regs(REGS_PER_DEVICE);
    CopyRegisters(device, 0, REGS_PER_DEVICE, regs.data());
    return regs;
}

struct Typed {
    int col;
    const char* text;
};

struct PageCase {
    const char* model;
    std::function<CDlgSettingSheet*()> make;
    int row;                     // the feeder row the case edits
    std::vector<Typed> typed;    // neighbouring columns, left to right
    Typed refused;               // a text the page does not take as it stands
    const char* refusedShown;    // what the cell shows after it (nullptr: not checked)
};

// One sheet of a device, shown, with its feeder grid.
struct OpenSheet {
    OpenSheet(const PageCase& c, int device) {
        g_nSelectDevice = device;
        sheet.reset(c.make());
        sheet->resize(1400, 900);
        sheet->show();
        sheet->m_wndTab->setCurrentWidget(sheet->m_pageFeeder);
        QApplication::processEvents();
        grid = sheet->m_pageFeeder->findChild<CGridCtrl*>();
    }
    std::unique_ptr<CDlgSettingSheet> sheet;
    CGridCtrl* grid = nullptr;
};

class FeederClipboard : public ::testing::TestWithParam<PageCase> {
protected:
    static constexpr int kTyped = 40, kPasted = 41;
    void SetUp() override {
        ClearSlot(kTyped);
        ClearSlot(kPasted);
        dialogs = new orvi::ScriptedDialogs;
        orvi::SetDialogs(std::unique_ptr<orvi::DialogLayer>(dialogs));
    }
    void TearDown() override {
        orvi::SetDialogs(nullptr);
        ClearSlot(kTyped);
        ClearSlot(kPasted);
        g_nSelectDevice = 0;
    }
    orvi::ScriptedDialogs* dialogs = nullptr;
};

TEST_P(FeederClipboard, PastedValuesAreStoredAsTypedOnesAndRefusedAsWhenTyped) {
    const PageCase& c = GetParam();
    OpenSheet typed(c, kTyped);
    OpenSheet pasted(c, kPasted);
    ASSERT_NE(typed.grid, nullptr);
    ASSERT_NE(pasted.grid, nullptr);
    ASSERT_EQ(Slot(kTyped), Slot(kPasted));

    // Typed into one device's page ...
    for (const Typed& t : c.typed) TypeIntoCell(*typed.grid, c.row, t.col, QString::fromLatin1(t.text));
    ASSERT_NE(Slot(kTyped), Slot(kPasted)) << "typing stored nothing";

    // ... copied from there (click, shift+click, Ctrl+C) ...
    const int first = c.typed.front().col, last = c.typed.back().col;
    Mouse(*typed.grid, c.row, first, Qt::NoModifier);
    Mouse(*typed.grid, c.row, last, Qt::ShiftModifier);
    SendKey(typed.grid->View(), Qt::Key_C, Qt::ControlModifier);
    QStringList cells;
    for (int col = first; col <= last; ++col) cells << typed.grid->GetItemText(c.row, col);
    EXPECT_EQ(QApplication::clipboard()->text(), cells.join('\t'));

    // ... and pasted into the other device's page (click, Ctrl+V).
    Mouse(*pasted.grid, c.row, first, Qt::NoModifier);
    SendKey(pasted.grid->View(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Slot(kPasted), Slot(kTyped)) << "the pasted values are not stored as the typed ones";
    for (int col = first; col <= last; ++col)
        EXPECT_EQ(pasted.grid->GetItemText(c.row, col), typed.grid->GetItemText(c.row, col)) << col;

    // A value the page refuses: typed into one, pasted from a spreadsheet line
    // (CR LF at its end) into the other, with the same outcome.
    const qsizetype before = dialogs->MessageTexts().size();
    TypeIntoCell(*typed.grid, c.row, c.refused.col, QString::fromLatin1(c.refused.text));
    const qsizetype afterTyped = dialogs->MessageTexts().size();
    QApplication::clipboard()->setText(QString::fromLatin1(c.refused.text) + "\r\n");
    Mouse(*pasted.grid, c.row, c.refused.col, Qt::NoModifier);
    SendKey(pasted.grid->View(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(dialogs->MessageTexts().size() - afterTyped, afterTyped - before) << "the same messages both ways";
    EXPECT_EQ(Slot(kPasted), Slot(kTyped));
    EXPECT_EQ(pasted.grid->GetItemText(c.row, c.refused.col), typed.grid->GetItemText(c.row, c.refused.col));
    if (c.refusedShown != nullptr) {
        EXPECT_EQ(pasted.grid->GetItemText(c.row, c.refused.col), c.refusedShown);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Meters, FeederClipboard,
    ::testing::Values(
        PageCase{"M3500", [] { return new CDlgSettingORVI3500_Sheet; }, 2, {{13, "1.5"}, {14, "1200"}, {15, "70000"}},
                 {13, "-1"}, "1.5"},  // refused: the typed value stays
        PageCase{"M3512", [] { return new CDlgSettingORVI3512_Sheet; }, 2, {{13, "55.7"}, {14, "0.5"}}, {13, "-7"},
                 nullptr},
        PageCase{"M3100", [] { return new CDlgSettingORVI3100_Sheet; }, 2, {{10, "0.29"}, {11, "1.00"}},
                 {10, "0.004"}, "0.00"},
        PageCase{"M3600", [] { return new CDlgSettingORVI3600_Sheet; }, 2, {{13, "100"}, {14, "0.5"}, {15, "200"}},
                 {14, "-3"}, nullptr}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.model); });

// The grid alone: what is copied, and that read-only cells and a disabled grid
// keep their texts while every other cell reports its edit.
TEST(GridClipboard, CopiesABlockAndPastesOnlyIntoEditableCells) {
    CGridCtrl grid;
    grid.SetRowCount(5);
    grid.SetColumnCount(4);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    for (int r = 1; r < 5; ++r)
        for (int col = 1; col < 4; ++col) grid.SetItemText(r, col, QString("%1%2").arg(r).arg(col));
    grid.SetItemState(2, 2, GVIS_READONLY);
    grid.resize(400, 200);
    grid.show();
    QApplication::processEvents();

    Mouse(grid, 1, 1, Qt::NoModifier);
    Mouse(grid, 2, 3, Qt::ShiftModifier);
    SendKey(grid.View(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "11\t12\t13\n21\t22\t23");

    std::vector<std::pair<int, int>> begins, ends;
    QObject::connect(&grid, &CGridCtrl::beginLabelEdit, [&](int r, int col) { begins.emplace_back(r, col); });
    QObject::connect(&grid, &CGridCtrl::endLabelEdit, [&](int r, int col) { ends.emplace_back(r, col); });
    QApplication::clipboard()->setText("a\tb\tc\td\r\ne\t22\tf\r\ng\r\n");
    Mouse(grid, 1, 2, Qt::NoModifier);
    SendKey(grid.View(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(grid.GetItemText(1, 2), "a");
    EXPECT_EQ(grid.GetItemText(1, 3), "b");  // "c" and "d" lie beyond the grid
    EXPECT_EQ(grid.GetItemText(2, 2), "22");  // read-only: "e" refused
    EXPECT_EQ(grid.GetItemText(2, 3), "22");  // "f" lies beyond the grid
    EXPECT_EQ(grid.GetItemText(3, 2), "g");
    EXPECT_EQ(grid.GetItemText(4, 2), "42");  // no line for it
    EXPECT_EQ(begins, (std::vector<std::pair<int, int>>{{1, 2}, {1, 3}, {2, 3}, {3, 2}}));
    EXPECT_EQ(ends, begins);
    EXPECT_NE(grid.GetItemState(1, 2) & GVIS_MODIFIED, 0u);

    grid.setEnabled(false);
    QApplication::clipboard()->setText("x");
    EXPECT_EQ(grid.Paste(), 0);
    EXPECT_EQ(grid.GetItemText(1, 2), "a");
}

}  // namespace
