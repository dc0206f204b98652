// The factory views of the 3100 and 3600 and their calibration pages.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>

#include <bit>
#include <functional>
#include <vector>

#include "app/DeviceView.h"
#include "app/AppGlobals.h"
#include "app/Application.h"
#include "app/ORVI_UtilityDoc.h"
#include "app/SheetPageArea.h"
#include "app/ShellTestSupport.h"
#include "app/ViewKinds.h"
#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "comm/GuardWord.h"
#include "comm/Queues.h"
#include "factory/CalibrationCommands.h"
#include "factory/CalibrationReference3600.h"
#include "factory/DlgSettingORVI3100_QUON_Sheet.h"
#include "factory/DlgSettingORVI3100_QUON_Sheet_CAL.h"
#include "factory/DlgSettingORVI3500_QUON_Sheet_CAL.h"
#include "factory/DlgSettingORVI3600_QUON_Sheet.h"
#include "factory/DlgSettingORVI3600_QUON_Sheet_CAL.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"
#include "support/FactoryTestSupport.h"
#include "support/UserInput.h"

namespace {

using namespace factorytest;

// Checks the calibration pages of the 3100 and 3600 and the views that host them, from register
// image to grid text and colour and from button click to queued write. Page tests put raw
// registers and a connection state into the globals, call the timer handler by hand and compare
// fields and rows. W is the cell colour for a value inside its band, A the one for a value outside
// it or a meter that is offline. View tests set the login level and the selected device before
// creating a view, because both decide what it shows.
const QColor W(255, 255, 255);
const QColor A(255, 192, 0);

constexpr int kFactory2Device = 6;

// Gives the page and view tests one device and the helpers they share. The helpers read the grid
// through the page's m_gridCalibration, so they serve both page types.
class Factory2Test : public DeviceFixture<kFactory2Device> {
protected:
    static constexpr int kDevice = kFactory2Device;
    // Clicks each step button of the page's family: every step the family has is a
    // button with the family's caption that queues one quiet write of the command at
    // the step's register with the value want gives. Returns how many there were.
    static int ClickStepButtons(CCalibrationPageBase& page, bool is3600, uint16_t command,
                                const std::function<uint16_t(const CalibrationStep&)>& want) {
        // Walks the whole command table, so steps the family lacks are checked as well: their
        // button must be absent.
        int buttons = 0;
        for (const CalibrationStep& step : CalibrationCommandRegisters) {
            const CalibrationStep::Target& target = is3600 ? step.m3600 : step.m3100;
            const char* caption = is3600 ? step.szCaption3600 : step.szCaption;
            QPushButton* button = page.Button(step.nControl);
            if (target.value == StepValue::None) {
                EXPECT_EQ(button, nullptr) << caption;
                continue;
            }
            if (button == nullptr) {
                // The function returns a count, so a googletest ASSERT cannot be used here; the
                // failure is recorded and the null button skipped before it is dereferenced.
                ADD_FAILURE() << "no button " << caption;
                continue;
            }
            ++buttons;
            EXPECT_EQ(button->text(), caption);
            button->click();
            std::vector<uint16_t> words;
            // Checked after each click, so a button that queues nothing, or more than its one
            // write, is reported under its own caption.
            EXPECT_TRUE(OneQuietWrite(kDevice, command, target.nRegister, &words)) << caption;
            EXPECT_EQ(words, std::vector<uint16_t>{want(step)}) << caption;
        }
        // The callers compare the count with a fixed number, since a table that had lost steps
        // would still pass the loop.
        return buttons;
    }
    template <class Page>
    static std::vector<QString> Row(const Page& page, int r, int cols) {
        return RowTexts(*page.m_gridCalibration, r, cols);
    }
    template <class Page>
    static std::vector<QColor> Colours(const Page& page, int r, int first, int last) {
        return factorytest::RowColours(*page.m_gridCalibration, r, first, last);
    }
};

// ---- 3100 calibration page ----

class Cal3100Test : public Factory2Test {
protected:
    // The page is a member and exists before this runs. The base fixture goes first, then the
    // device is set, and only then is the page initialised, so that it starts with the right
    // device.
    void SetUp() override {
        Factory2Test::SetUp();
        page.m_nDevice = kDevice;
        page.OnInitDialog();
    }
    CDlgSettingORVI3100_QUON_Sheet_CAL page;
};

TEST_F(Cal3100Test, StatusFieldsShowTemperatureInputsFrequencyVersionAndLeakage) {
    struct Case {
        uint16_t temp, freq, version, inputs, leak;
        const char *tempText, *freqText, *versionText;
        std::vector<QString> di;
    };
    // Temperature is signed tenths: 0xFF38 is -200, shown as -20.0. Frequency is in hundredths
    // rounded to one decimal, so 5999 reads 60.0. The low four bits of the inputs give the four
    // fields, lowest first: 0xFFFA ends in 1010 and reads OFF, ON, OFF, ON, the upper bits having
    // no effect.
    const Case cases[] = {
        {0xFF38, 6000, 0xF705, 0x0005, 17, "-20.0 ℃", "60.0 Hz", "0.05", {"ON", "OFF", "ON", "OFF"}},
        {251, 5999, 0x0203, 0xFFFA, 0, "25.1 ℃", "60.0 Hz", "2.03", {"OFF", "ON", "OFF", "ON"}},
    };
    for (const Case& c : cases) {
        WriteRegister(kDevice, 8, c.temp);
        WriteRegister(kDevice, 10, c.freq);
        WriteRegister(kDevice, 11, c.version);
        WriteRegister(kDevice, 16, c.inputs);
        WriteRegister(kDevice, 216, c.leak);
        for (int state : {CONN_ONLINE, CONN_OFFLINE}) {  // shown whether or not the meter answers
            g_nConnectState[kDevice] = state;
            // The handler is called directly with the page's own timer id, so the test does not
            // wait for the timer.
            page.OnTimer(page.TimerId());
            EXPECT_EQ(page.Edit(1130)->text(), QString::fromUtf8(c.tempText));
            EXPECT_EQ(page.Edit(1135)->text(), c.freqText);
            EXPECT_EQ(page.Edit(1136)->text(), c.versionText);
            EXPECT_EQ(page.Edit(1137)->text(), QString::number(c.leak));
            EXPECT_EQ((std::vector<QString>{page.Edit(1131)->text(), page.Edit(1132)->text(),
                                            page.Edit(1133)->text(), page.Edit(1134)->text()}),
                      c.di);
        }
    }
}

TEST_F(Cal3100Test, GridShowsTheInputPhasesAndFeedersAgainstTheBands) {
    // The 103 rows are the header, three input phases and 99 feeders, which puts feeder n in row n
    // + 3.
    ExpectCalibrationPage(page, 9461, 103, 7);
    EXPECT_EQ(page.m_gridCalibration->GetItemText(3, 0), "INPUT T");
    EXPECT_EQ(page.m_gridCalibration->GetItemText(102, 0), "#99 Feeder");

    // The values lie close to the band edges. A voltage of 221.10 is 1.10 above 220.00 and stays
    // white, while 218.89 is 1.11 below and turns amber; likewise a Var of 22 passes and 23 does
    // not. Feeders are 60 registers apart, so feeder 99 starts at 230 + 5880 = 6110.
    const struct {
        int base;
        PhaseLayout at;
        PhaseValues values;
    } phases[] = {
        {150, INPUT_3100_PHASE, {22000, 500, 1100, 0, 1100, 1234}},           // INPUT R: on the references
        {186, INPUT_3100_PHASE, {22110, 503, -5, 0, 0, 0}},                   // INPUT T: I outside, W < 0
        {230, FEEDER_3100_PHASE, {22000, 500, 1100, 22, 1100, 9000}},         // feeder 1 (row 4)
        {230 + 60 * 98, FEEDER_3100_PHASE, {21889, 500, 1094, 23, 1106, 0}},  // feeder 99 (row 102)
    };
    for (const auto& p : phases) PutPhase(kDevice, p.base, p.at, p.values);
    // Must be online before the timer call, or the rows would show dashes instead of the values
    // just written.
    g_nConnectState[kDevice] = CONN_ONLINE;
    page.OnTimer(page.TimerId());

    // Five colours cover columns 1 to 5; the last column is compared as text only. Nothing is
    // written for INPUT S, so it reads zero and is amber except for Var, where 0 is inside the
    // band.
    ExpectGridRows(*page.m_gridCalibration, {
        {1, {"INPUT R", "220.00", "5.00", "1100", "0", "1100", "12.34"}, {W, W, W, W, W}},
        {2, {"INPUT S", "0.00", "0.00", "0", "0", "0", "0.00"}, {A, A, A, W, A}},
        {3, {"INPUT T", "221.10", "5.03", "-5", "0", "0", "0.00"}, {W, A, A, W, A}},
        {4, {"#1 Feeder", "220.00", "5.00", "1100", "22", "1100", "90.00"}, {W, W, W, W, W}},
        {102, {"#99 Feeder", "218.89", "5.00", "1094", "23", "1106", "0.00"}, {A, W, A, A, A}},
    });

    g_nConnectState[kDevice] = CONN_OFFLINE;
    page.OnTimer(page.TimerId());
    for (int r : {1, 3, 4, 102}) {
        // Going offline replaces the values but keeps the row label, though the registers still
        // hold the earlier numbers.
        EXPECT_EQ(Row(page, r, 7), (std::vector<QString>{page.m_gridCalibration->GetItemText(r, 0), "---", "---",
                                                          "---", "---", "---", "---"}));
        // Offline the amber covers column 6 as well.
        EXPECT_EQ(Colours(page, r, 1, 6), std::vector<QColor>(6, A));
    }
}

TEST_F(Cal3100Test, StepButtonsAndWriteQueueQuietWrites) {
    SetGuardWord(0xA55A);
    g_nConnectState[kDevice] = CONN_OFFLINE;  // the buttons do not look at the connection
    // Controls 1040 and 1041 send the guard word; the other steps of this family send a plain 1.
    const int buttons = ClickStepButtons(page, false, CMD_WRITE_MULTI_10K, [](const CalibrationStep& step) {
        return static_cast<uint16_t>(step.nControl == 1040 || step.nControl == 1041 ? 0xA55A : 1);
    });
    EXPECT_EQ(buttons, 20);

    page.Edit(1107)->setText("3");
    page.Edit(1108)->setText("7");
    // A fraction is cut off, not rounded: 5.9 goes out as 5.
    page.Edit(1110)->setText("5.9");
    page.Button(IDC_CAL_WRITE)->click();
    std::vector<uint16_t> words;
    ASSERT_TRUE(OneQuietWrite(kDevice, CMD_WRITE_MULTI_10K, 24500, &words));
    // The 3 and 7 are the two fields set above. The 220 and the two 25s come from contents the
    // test did not set, so changing the page's defaults changes this list.
    EXPECT_EQ(words, (std::vector<uint16_t>{3, 7, 0, 220, 0, 5, 25, 25}));

    // The report talks to no device: cancelling its dialog queues nothing.
    orvi::SetDialogs(std::make_unique<orvi::ScriptedDialogs>());
    page.Button(IDC_CAL_REPORT)->click();
    // The dialogs are installed globally, so they are taken out again before another test can meet
    // them.
    orvi::SetDialogs(nullptr);
    EXPECT_TRUE(DrainRequests(kDevice).empty());
}

// ---- 3600 calibration page ----

class Cal3600Test : public Factory2Test {
protected:
    void SetUp() override {
        Factory2Test::SetUp();
        page.m_nDevice = kDevice;
        page.OnInitDialog();
    }
    // Feeder row r (1-based): V, I, In, W, Var, VA, current phase, voltage phase.
    static void Feeder(int r, std::array<float, 8> values) {
        // Register offsets inside a feeder's block of 90, listed in the order of the grid columns
        // and not of the registers. Each value is a float over two registers, so the voltage of
        // feeder 72 is at 50 + 6390 + 2 = 6442.
        const int offsets[8] = {2, 16, 80, 48, 56, 64, 42, 10};
        for (int k = 0; k < 8; ++k) PutFloat3600(kDevice, 50 + 90 * (r - 1) + offsets[k], values[k]);
    }
    CDlgSettingORVI3600_QUON_Sheet_CAL page;
};

TEST_F(Cal3600Test, GridShowsFloatsLowWordFirstAgainstTheBands) {
    // The rows are the header and 72 feeders, so here feeder n is in row n.
    ExpectCalibrationPage(page, 9451, 73, 9);
    EXPECT_EQ(Row(page, 0, 9), (std::vector<QString>{"Number", "V", "I", "In", "W", "Var", "VA", "Cur Phase",
                                                      "V Phase"}));
    // With the low word first these two registers form 0x43480000, the float 200.0.
    WriteRegister(kDevice, 4, 0x0000);
    WriteRegister(kDevice, 5, 0x4348);
    WriteRegister(kDevice, 1, 0x0003);
    Feeder(1, {220.0f, 5.0f, 5.0f, 1100.0f, 0.0f, 1100.0f, 1.5f, -120.25f});
    Feeder(2, {220.0f, 5.0f, 0.0f, 1100.0f, 0.0f, 1100.0f, 0, 0});   // In tested against the current band
    // 221.2 is 1.2 above the voltage reference and 4.97 is 0.03 below the current reference, both
    // outside; 5.02 in the In column is still inside.
    Feeder(72, {221.2f, 4.97f, 5.02f, 1078.0f, 23.0f, 1105.6f, 0, 0});
    g_nConnectState[kDevice] = CONN_ONLINE;
    // A nonzero state makes the effect visible: the timer handler must set it back to 0.
    g_nTagState[kDevice][62] = 3;
    page.OnTimer(page.TimerId());
    EXPECT_EQ(g_nTagState[kDevice][62].load(), 0);

    EXPECT_EQ(page.Edit(1131)->text(), "200.00");
    EXPECT_EQ(page.Edit(1132)->text(), "ON");
    EXPECT_EQ(Row(page, 1, 9), (std::vector<QString>{"#1 Feeder", "220.00", "5.00", "5.00", "1100.00", "0.00",
                                                      "1100.00", "1.50", "-120.25"}));
    EXPECT_EQ(Colours(page, 1, 1, 6), std::vector<QColor>(6, W));
    EXPECT_EQ(Colours(page, 2, 1, 6), (std::vector<QColor>{W, W, A, W, W, W}));
    EXPECT_EQ(Colours(page, 72, 1, 6), (std::vector<QColor>{A, A, W, A, A, A}));

    // Changes the register as well as the connection, so the "ON" below shows that the field was
    // not rebuilt.
    WriteRegister(kDevice, 1, 0x0002);
    g_nConnectState[kDevice] = CONN_OFFLINE;
    page.OnTimer(page.TimerId());
    EXPECT_EQ(page.Edit(1132)->text(), "ON");  // the fields are left alone while offline
    for (int r : {1, 72}) {
        // All eight value columns turn amber, including the two phase columns that the online
        // checks leave out.
        EXPECT_EQ(Colours(page, r, 1, 8), std::vector<QColor>(8, A));
        EXPECT_EQ(Row(page, r, 9)[8], "---");
    }
}

TEST_F(Cal3600Test, StepButtonsWriteTheGuardWordAndWriteSendsFloatsLowWordFirst) {
    SetGuardWord(0x1357);
    // Every step of this family writes the guard word, unlike the 3100, where most steps write 1.
    const int buttons =
        ClickStepButtons(page, true, CMD_WRITE_MULTI_SWAP, [](const CalibrationStep&) { return uint16_t{0x1357}; });
    EXPECT_EQ(buttons, 16);

    struct WriteCase {
        const char *start, *volt, *current, *temp, *in;
        std::vector<uint16_t> words;
    };
    // Each float takes two words, low one first: 220.0f is 0x435C0000 and goes out as 0x0000,
    // 0x435C. Text that is no number, such as "abc", is sent as 0.0, two zero words.
    const WriteCase cases[] = {
        {"0", "220", "5.0", "25", "0", {0, 0, 0x0000, 0x435C, 0x0000, 0x40A0, 0x0000, 0x41C8, 0, 0}},
        // 70000 keeps its low 16 bits; a negative reference goes out as it is,
        // not as 0 (-1.995f is 0xBFFF5C29).
        {"70000", "220", "-1.995", "abc", "1.5", {4464, 0, 0x0000, 0x435C, 0x5C29, 0xBFFF, 0, 0, 0x0000, 0x3FC0}},
    };
    // Each case sets the same five fields, so nothing from the case before is left in the write.
    for (const WriteCase& c : cases) {
        page.Edit(1107)->setText(c.start);
        page.Edit(1109)->setText(c.volt);
        page.Edit(1110)->setText(c.current);
        page.Edit(1128)->setText(c.temp);
        page.Edit(1130)->setText(c.in);
        page.Button(IDC_CAL_WRITE)->click();
        std::vector<uint16_t> words;
        ASSERT_TRUE(OneQuietWrite(kDevice, CMD_WRITE_MULTI_SWAP, 22380, &words));
        EXPECT_EQ(words, c.words) << c.current;
    }
}

// ---- views ----

TEST_F(Factory2Test, ViewsShowTheirTabsByLoginLevel) {
    // Fills the factory table that GetViewFactory reads, so it has to come before the loop.
    RegisterViewFactories();
    struct Case {
        int kind, registerKind, level;
        std::vector<QString> tabs;
    };
    // Kind and register kind differ: the spare 3100 view goes into the document under 43 like the
    // normal one. The limited level loses just the calibration tab.
    const Case cases[] = {
        {VIEW_FACTORY_3100, 43, LOGIN_ADMIN, {"Calibration ", "KWH         "}},
        {VIEW_FACTORY_3100, 43, LOGIN_ADMIN_LIMITED, {"KWH         "}},
        {VIEW_FACTORY_3100_SPARE, 43, LOGIN_ADMIN, {"Calibration ", "KWH         "}},
        {VIEW_FACTORY_3600, 54, LOGIN_ADMIN, {"Calibration  ", "kWh          ", "Demand       "}},
        {VIEW_FACTORY_3600, 54, LOGIN_ADMIN_LIMITED, {"kWh          ", "Demand       "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " level " << c.level);
        // Level and device are read while the view is being built, so setting them after the
        // factory call would be too late.
        g_nAdminLevel = c.level;
        g_nSelectDevice = kDevice;
        const ViewFactory& factory = GetViewFactory(c.kind);
        ASSERT_TRUE(factory);
        std::unique_ptr<CDeviceView> view(factory());
        EXPECT_EQ(view->m_nViewKind, c.registerKind);
        EXPECT_EQ(TheDocument().View(kDevice, c.registerKind), view.get());
        auto* tab = view->findChild<QTabWidget*>("IDC_TAB");
        ASSERT_NE(tab, nullptr);
        std::vector<QString> tabs;
        for (int k = 0; k < tab->count(); ++k) tabs.push_back(tab->tabText(k));
        EXPECT_EQ(tabs, c.tabs);
        // The calibration page exists and runs at every level.
        auto* page = view->findChild<CCalibrationPageBase*>();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->m_nDevice, kDevice);
        EXPECT_TRUE(page->IsTimerRunning());
        if (auto* v3600 = qobject_cast<CDlgSettingORVI3600_QUON_Sheet*>(view.get())) {
            auto* exportPage = v3600->FindPage<CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT>();
            ASSERT_NE(exportPage, nullptr);
            EXPECT_EQ(tab->indexOf(exportPage), -1);  // never shown
        }
        // The sizes below hold only after the view has been shown and laid out.
        userinput::ShowSized(view.get(), 800, 600);
        const QRect g = page->m_gridCalibration->geometry();
        const QRect area = SheetPageArea(tab);
        EXPECT_EQ(g.top(), 160);
        // Left plus width gives the true edge, without the - 1 that is built into QRect::right().
        EXPECT_EQ(g.left() + g.width(), area.width() - 5);
        EXPECT_EQ(g.top() + g.height(), area.height());
        view.reset();
        // Destroying the view must also take it out of the document, or the document would keep a
        // dangling pointer and the next case with the same register kind would start from it.
        EXPECT_EQ(TheDocument().View(kDevice, c.registerKind), nullptr);
    }
}

// Joins the device fixture with the one for the application shell, as opening a view from the tree
// needs both a clean device state and a frame with recorded dialogs.
class Factory2Shell : public Factory2Test, public ShellFixture {};

TEST_F(Factory2Shell, TheTreeRefusesWithoutLoginAndOpensWithIt) {
    RegisterViewFactories();
    auto frame = MakeFrame();
    struct Case {
        int level, kind;
        bool opens;
        QSize size;
    };
    const Case cases[] = {
        {LOGIN_NONE, VIEW_FACTORY_3100, false, {}},
        {LOGIN_NONE, VIEW_FACTORY_3600, false, {}},
        {LOGIN_ADMIN, VIEW_FACTORY_3100, true, {700, 550}},
        {LOGIN_ADMIN_LIMITED, VIEW_FACTORY_3600, true, {800, 550}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " level " << c.level);
        // The messages collect over the cases, and the checks below compare the full list.
        dialogs->messages.clear();
        g_nAdminLevel = c.level;
        g_nSelectDevice = kDevice;
        // The device number passed here is one higher than the index in g_nSelectDevice.
        CDeviceView* view = OpenDeviceView(c.kind, frame.get(), kDevice + 1);
        if (!c.opens) {
            EXPECT_EQ(view, nullptr);
            // A refusal has two signs, a null view and exactly one message; after it there is no
            // window to check or close.
            EXPECT_EQ(dialogs->MessageTexts(), QStringList{"Please Admin Login"});
            continue;
        }
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(dialogs->messages.empty());
        auto* sub = ChildWindowOf(view);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->size(), c.size);
        // Opening again activates the open view.
        EXPECT_EQ(OpenDeviceView(c.kind, frame.get(), kDevice + 1), view);
        // One window proves that the second call reused the first, and that the window of the case
        // before is really gone.
        EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 1);
        sub->close();
        // Qt deletes a closed window through a deferred event, and no event loop runs here to
        // deliver it. Without this call the old view would still exist when the next case starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    frame.reset();
    // The factory table outlives the test, so its entries are emptied for the tests that follow,
    // after the frame is gone.
    for (const auto& info : VIEW_KIND_TABLE) SetViewFactory(info.nKind, {});
}

}  // namespace
