#pragma once
// Helpers of the settings GUI tests: a libmodbus slave with a communication thread
// for one device, the frame's result handling while a page waits, the blocks a Write
// put at the slave, and random register images whose values are in range for a
// table of setting fields.

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "comm/CommThread.h"
#include "comm/DeviceState.h"
#include "comm/KnownRegisters.h"
#include "peers/TestSlave.h"
#include "settings/DlgSettingORVI3100_Sheet_Feeder.h"
#include "settings/DlgSettingORVI3100_Sheet_Main.h"
#include "settings/DlgSettingORVI3500_Sheet_Feeder.h"
#include "settings/DlgSettingORVI3500_Sheet_Main.h"
#include "settings/DlgSettingORVI3500_Sheet_Main_3512.h"
#include "settings/DlgSettingORVI3512_Sheet_Feeder.h"
#include "settings/DlgSettingORVI3600_Sheet_Feeder.h"
#include "settings/DlgSettingORVI3600_Sheet_Main.h"
#include "settings/DlgSettingSheet.h"
#include "records/SettingField.h"
#include "support/EngineTestSupport.h"

#include <QColor>
#include <gtest/gtest.h>

#include "app/AppGlobals.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"
#include "support/GridCells.h"
#include "support/RegisterTables.h"
#include "support/UserInput.h"

#include <QAbstractButton>
#include <QPushButton>

namespace settingstest {

// The cell colours the pages use, as the tests expect them.
inline const QColor kGrey(128, 128, 128);
inline const QColor kGreen(34, 177, 76);
inline const QColor kWhite(255, 255, 255);

// Message boxes answered by a scripted layer while the object lives.
class ScriptedMessages {
public:
    ScriptedMessages();
    ~ScriptedMessages();
    QStringList Texts() const { return m_dialogs->MessageTexts(); }
    // The next file dialog chooses path.
    void AnswerFile(const QString& path) { m_dialogs->fileAnswers.push_back(path); }

private:
    orvi::ScriptedDialogs* m_dialogs;
};

// Fills the device's request queue until it refuses.
void FillQueue(int device);

// Zeros in the device's register image, its reply tags, its settings caches, and
// the queues of every device emptied.
void ClearDevice(int device = 0);

// A text in image form (first character in the high byte of each register), chars
// characters with zeros after the text.
void PutImageText(int device, int reg, const std::string& text, int chars);

// The requests queued for the device, taken off its queue.
using enginetest::DrainRequests;

// A TCP slave on 127.0.0.1 and a running communication thread of the given model
// polling it for the device; Started() once the thread's start list has run.
class SlaveLink {
public:
    // prepare (when given) fills the slave before the thread's start list reads it.
    SlaveLink(int device, int deviceType, const std::function<void(peers::TestSlave&)>& prepare = {});
    ~SlaveLink();
    bool Started() const { return m_started; }
    peers::TestSlave& Slave() { return m_slave; }

    // Runs the event loop (page timers included) and the frame's result handling
    // until cond holds; false after the time-out.
    bool PumpUntil(const std::function<bool()>& cond, std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // Clicks nothing itself: pumps until the last event is a Write's closing one
    // (2, or 12 when the meter refused it).
    bool WaitForControlEvent(std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // A Write from a clean start: the slave's request log and the events cleared,
    // write run (the page's Write), then the closing event awaited and the thread
    // stopped; false when no closing event came.
    bool WriteAndStop(const std::function<void()>& write);
    const std::vector<int>& Events() const { return m_events; }
    // How often event has come so far.
    long Count(int event) const;
    void ClearEvents() { m_events.clear(); }
    void Stop();

private:
    int m_device;
    peers::TestSlave m_slave;
    std::unique_ptr<CCommThread> m_comm;
    std::vector<int> m_events;
    bool m_started = false;
};

// Function-16 writes the slave received, as (first register, count), in order.
std::vector<std::pair<int, int>> WrittenBlocks(const peers::TestSlave& slave);
// Those of them whose first register the filter keeps.
std::vector<std::pair<int, int>> WritesWithin(const peers::TestSlave& slave, const std::function<bool(int)>& keep);
// Blocks as (first register, count): head, then a table written in blocks of 120
// registers from start.
std::vector<std::pair<int, int>> WithTable(std::vector<std::pair<int, int>> head, int start, int blocks);
std::vector<uint16_t> HoldingBlock(const peers::TestSlave& slave, int start, int count);
std::vector<uint16_t> InputBlock(const peers::TestSlave& slave, int start, int count);

// The frame's answer to a Read: the reply tag to 3, then one tick of the page's
// timer; true when the page took the tag (it is 0 again).
template <class Page>
bool PushTag(Page& page, int device, int tag, int timerId) {
    g_nTagState[device][tag] = 3;
    page.OnTimer(timerId);
    return g_nTagState[device][tag] == 0;
}

// A request a page is expected to queue, and the check of what it queued: the same
// requests in the same order.
struct Req {
    int command, start, count, event, tag;
};
// The drained Read stands answered: the image holds its blocks as the device's.
inline void MarkAnswered(int device, const std::vector<RequestRecord>& reads) {
    for (const RequestRecord& r : reads) MarkRegistersKnown(device, r.nStart, r.nCount);
}

inline void ExpectRequests(const std::vector<RequestRecord>& queued, const std::vector<Req>& expected) {
    ASSERT_EQ(queued.size(), expected.size());
    for (size_t i = 0; i < queued.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(queued[i].nCommand, expected[i].command);
        EXPECT_EQ(queued[i].nStart, expected[i].start);
        EXPECT_EQ(queued[i].nCount, expected[i].count);
        EXPECT_EQ(queued[i].nEvent, expected[i].event);
        EXPECT_EQ(queued[i].nTag, expected[i].tag);
    }
}

// A table's write: blocks of 120 registers from start, quiet but for the last,
// which carries the closing event and the reply tag.
void AppendTableWrite(std::vector<Req>& requests, int command, int start, int blocks, int lastEvent, int lastTag);

// A cell and the text it shows (support/GridCells.h).
using Expect = CellText;
inline bool IsReadOnly(const CGridCtrl* grid, int row, int col) {
    return (grid->GetItemState(row, col) & GVIS_READONLY) != 0;
}

// A click with the mouse on the button's middle.
inline void Click(QAbstractButton* button) { userinput::ClickWidget(button); }

// A page or view shown at a size that holds its grids, so the user's clicks and
// edits find their cells.
inline void ShowForInput(QWidget* widget) {
    if (!widget->isVisible()) userinput::ShowSized(widget, 1280, 900);
}

// How a record lays out its 32-bit fields in the registers.
enum class WordOrder { HighFirst, LowFirst };

// Random register values (as the meter holds them) for a record whose fields are
// described by the table, every value in its field's range: choices from their
// lists, limited integers up to their limit, floats finite with a short decimal
// form, one octet per register of a four-register address, texts full of bytes
// 0x80-0xFF. Registers of no field keep what they hold.
void FillInRange(std::span<uint16_t> registers, std::span<const orvi::SettingField> fields, WordOrder order,
                 std::mt19937& rng);
// Random 16-bit values.
void FillRandom(std::span<uint16_t> registers, std::mt19937& rng);
// A finite float with at most two decimals, as its two registers.
void PutFloat(std::span<uint16_t> registers, int offset, float value, WordOrder order);
float RandomShortFloat(std::mt19937& rng);

// A settings view of one model for device 0 with its main and feeder pages, the
// device cleared and nobody logged in before and after each test. MainGrid and
// FeederGrid are the pages' grid members.
template <class Sheet, class Main, class Feeder, auto MainGrid, auto FeederGrid>
class SheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearDevice(0);
        g_nSelectDevice = 0;
        g_nAdminLevel = LOGIN_NONE;
        sheet = std::make_unique<Sheet>();
        page = dynamic_cast<Main*>(sheet->m_pageMain);
        feeder = dynamic_cast<Feeder*>(sheet->m_pageFeeder);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(feeder, nullptr);
        grid = page->*MainGrid;
        fgrid = feeder->*FeederGrid;
    }
    void TearDown() override {
        sheet.reset();
        ClearDevice(0);
        g_nAdminLevel = LOGIN_NONE;
    }

    // The main page's settings grid and the feeder grid (F).
    QString Cell(int row, int col) const { return grid->GetItemText(row, col); }
    QString FCell(int row, int col) const { return fgrid->GetItemText(row, col); }
    bool ReadOnly(int row, int col) const { return IsReadOnly(grid, row, col); }
    bool FReadOnly(int row, int col) const { return IsReadOnly(fgrid, row, col); }
    // A text entered by the user in a cell of the main page's settings grid or of
    // the feeder grid (F), the page's tab brought to the front first: picked from
    // a drop-down, typed, or pasted when the drop-down does not list it.
    void Edit(int row, int col, const QString& text) {
        ShowTab(page);
        userinput::EnterInCell(*grid, row, col, text);
    }
    void FEdit(int row, int col, const QString& text) {
        ShowTab(feeder);
        userinput::EnterInCell(*fgrid, row, col, text);
    }
    // The user's click on the main page's Read or Write button.
    void ClickRead() {
        ShowTab(page);
        Click(page->m_btnRead);
    }
    void ClickWrite() {
        ShowTab(page);
        Click(page->m_btnWrite);
    }
    // The user's click on a cell of the main page's settings grid.
    void ClickMainCell(int row, int col) {
        ShowTab(page);
        userinput::ClickCell(*grid, row, col);
    }
    // The view shown at a size that holds its grids, the page's tab clicked.
    void ShowTab(QWidget* tab) {
        ShowForInput(sheet.get());
        userinput::ClickTab(sheet->m_wndTab, sheet->m_wndTab->indexOf(tab));
    }

    std::unique_ptr<Sheet> sheet;
    Main* page = nullptr;
    Feeder* feeder = nullptr;
    CGridCtrl* grid = nullptr;
    CGridCtrl* fgrid = nullptr;
};

// The settings view of each model: its main grid and feeder grid.
using Sheet3100Test = SheetTest<CDlgSettingORVI3100_Sheet, CDlgSettingORVI3100_Sheet_Main, CDlgSettingORVI3100_Sheet_Feeder,
                                &CDlgSettingORVI3100_Sheet_Main::m_GridSetting, &CDlgSettingORVI3100_Sheet_Feeder::m_Grid>;
using Sheet3500Test = SheetTest<CDlgSettingORVI3500_Sheet, CDlgSettingORVI3500_Sheet_Main, CDlgSettingORVI3500_Sheet_Feeder,
                                &CDlgSettingORVI3500_Sheet_Main::m_gridSettings, &CDlgSettingORVI3500_Sheet_Feeder::m_grid>;
using Sheet3512Test =
    SheetTest<CDlgSettingORVI3512_Sheet, CDlgSettingORVI3500_Sheet_Main_3512, CDlgSettingORVI3512_Sheet_Feeder,
              &CDlgSettingORVI3500_Sheet_Main_3512::m_gridSettings, &CDlgSettingORVI3512_Sheet_Feeder::m_grid>;
using Sheet3600Test = SheetTest<CDlgSettingORVI3600_Sheet, CDlgSettingORVI3600_Sheet_Main, CDlgSettingORVI3600_Sheet_Feeder,
                                &CDlgSettingORVI3600_Sheet_Main::m_gridMain, &CDlgSettingORVI3600_Sheet_Feeder::m_Grid>;

}  // namespace settingstest
