// The stand-alone calibration views of the 3500 and 3600.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include <bit>
#include <memory>
#include <vector>

#include "app/AppGlobals.h"
#include "app/Application.h"
#include "app/ORVI_UtilityDoc.h"
#include "app/ViewKinds.h"
#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "comm/GuardWord.h"
#include "comm/Queues.h"
#include "factory/DlgCalibrationORVI.h"
#include "factory/DlgSettingORVI3500_QUON_Sheet_CAL.h"
#include "platform/GridCtrl.h"
#include "support/FactoryTestSupport.h"

namespace {

// Drives the two calibration views from both ends. For the display, a test stores register values
// and a connection state for one device, calls the form's timer handler directly instead of
// waiting for the timer, and reads the texts and backgrounds of the grid back. For the commands,
// it fills in edits, clicks buttons and compares the queued write with the expected command,
// register and words. Views come from the registered factories through Open, and the tests share
// the global device state, so each sets the connection state it needs before the step that depends
// on it.
const QColor W(255, 255, 255);
// Marks a reading outside its band; when the device is offline, it covers the data columns of the
// rows, the phase columns included.
const QColor A(255, 192, 0);
constexpr int kDevice = 4;

void PutFloat3600(int reg, float value) { factorytest::PutFloat3600(kDevice, reg, value); }

class CalibrationViewTest : public factorytest::DeviceFixture<kDevice> {
protected:
    static void SetUpTestSuite() {
        DeviceFixture::SetUpTestSuite();
        // The factories must be registered before the first Open, which otherwise finds none for
        // the kind and returns null.
        RegisterViewFactories();
    }
    static std::unique_ptr<CCalibrationView> Open(int kind) {
        // The factory gets no device number, so the selection has to be set before it is called;
        // the view is then expected to belong to kDevice.
        g_nSelectDevice = kDevice;
        const ViewFactory& factory = GetViewFactory(kind);
        if (!factory) return nullptr;
        std::unique_ptr<CDeviceView> view(factory());
        return std::unique_ptr<CCalibrationView>(dynamic_cast<CCalibrationView*>(view.release()));
    }
    static std::vector<QString> Row(const CCalibrationView& v, int r) {
        const CGridCtrl& grid = *v.m_form->m_gridCalibration;
        return factorytest::RowTexts(grid, r, grid.GetColumnCount());
    }
    // Backgrounds of data columns 1..last (all data columns by default).
    static std::vector<QColor> Colours(const CCalibrationView& v, int r, int last = 0) {
        const CGridCtrl& grid = *v.m_form->m_gridCalibration;
        // Column 0 holds the row labels, hence the count less one: the 7 columns of the 3500 give
        // 1..6, the 8 of the 3600 give 1..7. Passing 5 as last leaves out the phase columns, which
        // get no band colour.
        return factorytest::RowColours(grid, r, 1, last == 0 ? grid.GetColumnCount() - 1 : last);
    }
};

TEST_F(CalibrationViewTest, EachViewOpensThroughItsFactoryWithItsGridEditsAndButtons) {
    struct Case {
        int kind;
        const char* cls;
        int rows;
        std::vector<QString> header;
        QString lastRowLabel;
        std::vector<std::pair<int, QString>> captions;  // visible buttons
        std::vector<int> hidden;
        std::vector<int> absent;
    };
    // The row counts are one header plus three phases for each chip: 1 + 54 * 3 = 163 and 1 + 72 *
    // 3 = 217. A hidden button exists but is not shown, while for an absent one Button() returns
    // null.
    const Case cases[] = {
        {VIEW_CALIB_3500, "CDlgCalibrationORVI3500", 163,
         {"Number", "V", "I", "W", "Var", "VA", "Phase"}, "#54 T",
         {{1024, "P Cali"}, {1027, "Q Init"}, {1030, "S Cali"}, {1039, "AI #2 Init"}, {1161, "WRITE"}},
         {}, {1028, 1029, 1035, 1042, IDC_CAL_REPORT, IDC_CAL_SETTING}},
        {VIEW_CALIB_3600, "CDlgCalibrationORVI3600", 217,
         {"Number", "V", "I", "W", "Var", "VA", "Cur Phase", "V Phase"}, "#72 T",
         {{1024, "Ph Cali"}, {1025, "Ph Init"}, {1026, "NTC Cali"}, {1027, "NTC Init"}, {1028, "IN Cal"},
          {1161, "WRITE"}},
         {1030, 1031, 1032, 1033, 1036, 1037, 1038, 1039}, {1035, 1042, IDC_CAL_REPORT, IDC_CAL_SETTING}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        auto view = Open(c.kind);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->objectName(), c.cls);
        EXPECT_EQ(view->m_nDevice, kDevice);
        EXPECT_EQ(view->m_nViewKind, c.kind);
        // The open view can be looked up in the document by device and kind; the end of the loop
        // checks that this entry goes away with the view.
        EXPECT_EQ(TheDocument().View(kDevice, c.kind), view.get());
        CCalibrationViewForm& form = *view->m_form;
        EXPECT_EQ(form.m_nDevice, kDevice);
        EXPECT_EQ(view->m_bInitialised, 1);
        EXPECT_TRUE(form.IsTimerRunning());
        EXPECT_EQ(form.TimerId(), 9051);
        EXPECT_EQ(form.TimerInterval(), 1000);

        CGridCtrl* grid = form.m_gridCalibration;
        EXPECT_EQ(grid->GetRowCount(), c.rows);
        EXPECT_EQ(Row(*view, 0), c.header);
        EXPECT_EQ(grid->GetItemText(1, 0), "#1 R");
        EXPECT_EQ(grid->GetItemText(2, 0), "#1 S");
        // The phases R, S and T of a chip take consecutive rows, so T of chip 2 is in row 3 * 1 +
        // 3 = 6.
        EXPECT_EQ(grid->GetItemText(6, 0), "#2 T");
        EXPECT_EQ(grid->GetItemText(c.rows - 1, 0), c.lastRowLabel);
        EXPECT_EQ(grid->GetRowHeight(0), 32);
        EXPECT_EQ(grid->GetRowHeight(c.rows - 1), 32);
        EXPECT_EQ(grid->GetColumnWidth(0), 150);
        EXPECT_EQ(grid->GetColumnWidth(1), 130);

        const std::pair<int, const char*> edits[] = {{1107, "0"}, {1108, "0"},   {1109, "220"}, {1110, "5.0"},
                                                     {1111, "0.5"}, {1114, "0"}, {1128, "25"}};
        for (const auto& [control, text] : edits) {
            ASSERT_NE(form.Edit(control), nullptr) << control;
            EXPECT_EQ(form.Edit(control)->text(), text) << control;
        }
        if (c.kind == VIEW_CALIB_3600) {
            EXPECT_EQ(form.Edit(1130)->text(), "0");
            // Edit 1129 exists in both forms but is hidden here, whereas 1130 is missing from the
            // 3500 form altogether.
            EXPECT_TRUE(form.Edit(1129)->isHidden());
        } else {
            EXPECT_EQ(form.Edit(1129)->text(), "25");
            EXPECT_EQ(form.Edit(1130), nullptr);
        }
        for (const auto& [control, caption] : c.captions) {
            ASSERT_NE(form.Button(control), nullptr) << control;
            EXPECT_EQ(form.Button(control)->text(), caption);
            // isHidden() works before the view is shown: a child of a window not yet shown counts
            // as hidden only if it was hidden itself, while isVisible() would be false for all of
            // them.
            EXPECT_FALSE(form.Button(control)->isHidden()) << control;
        }
        for (int control : c.hidden) {
            ASSERT_NE(form.Button(control), nullptr) << control;
            EXPECT_TRUE(form.Button(control)->isHidden()) << control;
        }
        for (int control : c.absent) EXPECT_EQ(form.Button(control), nullptr) << control;

        view->resize(900, 700);
        view->show();
        // Qt holds back the resize event of an invisible widget until it is shown, so this second
        // resize, after show(), checks that the grid follows a live change of size.
        view->resize(800, 600);
        const QRect g = grid->geometry();
        EXPECT_EQ(g.top(), 160);
        // Left plus width is used because QRect::right() is one less for historical reasons: a
        // grid reaching the edge of 800 has right() 799.
        EXPECT_EQ(g.left() + g.width(), 800);
        EXPECT_EQ(g.top() + g.height(), 600);

        view.reset();
        EXPECT_EQ(TheDocument().View(kDevice, c.kind), nullptr);
    }
}

TEST_F(CalibrationViewTest, The3500ViewShowsEveryPhaseGroupOfEveryChipAgainstTheBands) {
    auto view = Open(VIEW_CALIB_3500);
    ASSERT_NE(view, nullptr);
    // Chip 1: R in band, S with low voltage, T with a negative var beyond -22.
    const auto put = [](int chip, int ph, const factorytest::PhaseValues& p) {
        // A chip takes 64 registers, its phases start at offset 16 and are 16 apart. T of chip 54
        // is at 2420 + 64 * 53 + 16 + 32 = 5860.
        factorytest::PutPhase(kDevice, 2420 + 64 * chip + 16 + 16 * ph, factorytest::FEEDER_3500_PHASE, p);
    };
    // The values are raw integers: voltage, current and phase are in hundredths, so 22000 shows as
    // 220.00 and 12 as 0.12, while the three powers are shown as they are.
    put(0, 0, {22000, 500, 1100, 0, 1100, 12});
    put(0, 1, {20000, 500, 1100, 10, 1100, 36000});
    put(0, 2, {22100, 502, 1095, -23, 1105, 0});
    put(53, 2, {22000, 500, 1106, 22, 1094, 1});
    g_nConnectState[kDevice] = CONN_ONLINE;
    view->m_form->OnTimer(TIMER_CALIBRATION_VIEW);

    const CalibrationBands& b = view->m_form->Bands();
    // The nominal power is 220 * 5.0 = 1100, from the default edit texts. The active band is 0.5
    // percent of it, 5.5 to either side, and the reactive band is 2 percent, 22 to either side of
    // zero.
    EXPECT_FLOAT_EQ(b.active[0], 1094.5f);
    EXPECT_FLOAT_EQ(b.active[1], 1105.5f);
    EXPECT_FLOAT_EQ(b.reactive[0], -22.0f);
    EXPECT_FLOAT_EQ(b.reactive[1], 22.0f);

    EXPECT_EQ(Row(*view, 1), (std::vector<QString>{"#1 R", "220.00", "5.00", "1100", "0", "1100", "0.12"}));
    EXPECT_EQ(Row(*view, 2), (std::vector<QString>{"#1 S", "200.00", "5.00", "1100", "10", "1100", "360.00"}));
    EXPECT_EQ(Row(*view, 3), (std::vector<QString>{"#1 T", "221.00", "5.02", "1095", "-23", "1105", "0.00"}));
    EXPECT_EQ(Colours(*view, 1, 5), std::vector<QColor>(5, W));
    EXPECT_EQ(Colours(*view, 2, 5), (std::vector<QColor>{A, W, W, W, W}));
    EXPECT_EQ(Colours(*view, 3, 5), (std::vector<QColor>{W, W, W, A, W}));
    EXPECT_FALSE(view->m_form->m_gridCalibration->GetItemBkColour(3, 6).isValid());  // phase never painted
    EXPECT_EQ(Row(*view, 162), (std::vector<QString>{"#54 T", "220.00", "5.00", "1106", "22", "1094", "0.01"}));
    // W at 1106 is above 1105.5 and VA at 1094 is below 1094.5, so both are marked. Var at 22 is
    // exactly on its limit and stays white: the limits belong to the band.
    EXPECT_EQ(Colours(*view, 162, 5), (std::vector<QColor>{W, W, A, W, A}));
    // A chip the poll cycle has not filled shows zeros.
    EXPECT_EQ(Row(*view, 4), (std::vector<QString>{"#2 R", "0.00", "0.00", "0", "0", "0", "0.00"}));

    // Going offline after a filled display proves that the old readings and colours are replaced,
    // in the first data row as well as in the last.
    g_nConnectState[kDevice] = CONN_OFFLINE;
    view->m_form->OnTimer(TIMER_CALIBRATION_VIEW);
    for (int r : {1, 162}) {
        EXPECT_EQ(Row(*view, r), (std::vector<QString>{r == 1 ? "#1 R" : "#54 T", "---", "---", "---", "---", "---",
                                                         "---"}));
        EXPECT_EQ(Colours(*view, r), std::vector<QColor>(6, A));
    }
}

TEST_F(CalibrationViewTest, The3600ViewShowsThePhaseFloatsLowWordFirst) {
    auto view = Open(VIEW_CALIB_3600);
    ASSERT_NE(view, nullptr);
    // V, I, W, Var, VA, Cur Phase, V Phase offsets of the R phase.
    const int offsets[7] = {2, 16, 48, 56, 64, 42, 10};
    const auto put = [&](int chip, int ph, const std::array<float, 7>& values) {
        // Chip blocks are 90 registers apart from 50 on, and a float takes two registers, hence
        // the step of 2 between phases. V of T of chip 72 is at 50 + 90 * 71 + 2 + 4 = 6446.
        for (int c = 0; c < 7; ++c) PutFloat3600(50 + 90 * chip + offsets[c] + 2 * ph, values[c]);
    };
    put(0, 0, {220.0f, 5.0f, 1100.0f, 0.0f, 1100.0f, 1.5f, 0.0f});
    put(0, 1, {220.0f, 5.0f, 1100.0f, 0.0f, 1100.0f, -120.25f, 240.0f});
    put(0, 2, {219.0f, 4.0f, 1100.0f, 30.0f, 1100.0f, 120.0f, 120.0f});
    // Several values lie barely outside a band of half a percent: 221.2 against 221.1, 4.97
    // against 4.975 and 1105.6 against 1105.5. Var at 23 is just past 22, so all five cells are
    // marked.
    put(71, 2, {221.2f, 4.97f, 1078.0f, 23.0f, 1105.6f, 0.5f, 119.99f});
    PutFloat3600(50 + 80, 9.0f);  // In is not shown by the view
    g_nConnectState[kDevice] = CONN_ONLINE;
    view->m_form->OnTimer(TIMER_CALIBRATION_VIEW);

    EXPECT_EQ(Row(*view, 1),
              (std::vector<QString>{"#1 R", "220.00", "5.00", "1100.00", "0.00", "1100.00", "1.50", "0.00"}));
    EXPECT_EQ(Row(*view, 2),
              (std::vector<QString>{"#1 S", "220.00", "5.00", "1100.00", "0.00", "1100.00", "-120.25", "240.00"}));
    EXPECT_EQ(Row(*view, 3),
              (std::vector<QString>{"#1 T", "219.00", "4.00", "1100.00", "30.00", "1100.00", "120.00", "120.00"}));
    EXPECT_EQ(Colours(*view, 1, 5), std::vector<QColor>(5, W));
    EXPECT_EQ(Colours(*view, 3, 5), (std::vector<QColor>{W, A, W, A, W}));
    EXPECT_EQ(Row(*view, 216),
              (std::vector<QString>{"#72 T", "221.20", "4.97", "1078.00", "23.00", "1105.60", "0.50", "119.99"}));
    EXPECT_EQ(Colours(*view, 216, 5), std::vector<QColor>(5, A));
    // An invalid colour means that the cell was never given a background, unlike a cell that was
    // painted white.
    EXPECT_FALSE(view->m_form->m_gridCalibration->GetItemBkColour(216, 6).isValid());
    EXPECT_FALSE(view->m_form->m_gridCalibration->GetItemBkColour(216, 7).isValid());
    EXPECT_EQ(Row(*view, 4),
              (std::vector<QString>{"#2 R", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"}));

    g_nConnectState[kDevice] = CONN_OFFLINE;
    view->m_form->OnTimer(TIMER_CALIBRATION_VIEW);
    EXPECT_EQ(Row(*view, 216), (std::vector<QString>{"#72 T", "---", "---", "---", "---", "---", "---", "---"}));
    EXPECT_EQ(Colours(*view, 216), std::vector<QColor>(7, A));
}

TEST_F(CalibrationViewTest, StepButtonsAndWriteQueueTheirQuietWrites) {
    // A known guard word is set first, because the expected words below contain it.
    SetGuardWord(0x2468);
    constexpr uint16_t G = 0x2468;
    struct Step {
        int control;
        int reg3500;
        uint16_t value3500;
        int reg3600;  // always the guard word
    };
    // A reg3500 of 0 stands for a button the 3500 view does not have. Where both views have the
    // step, the register may differ or be the same: 1024 writes 21416 or 22392, but 1030 writes
    // 21420 in both.
    const Step steps[] = {
        {1018, 21410, 1, 22360}, {1019, 21411, 1, 22390}, {1020, 21412, 1, 22395}, {1022, 21414, 1, 22391},
        {1023, 21415, 1, 22396}, {1024, 21416, 1, 22392}, {1025, 21417, 1, 22397}, {1026, 21418, 1, 22393},
        {1027, 21419, 1, 22398}, {1028, 0, 0, 22394},     {1029, 0, 0, 22399},     {1030, 21420, 1, 21420},
        {1031, 21421, 1, 21421}, {1032, 21422, 1, 21422}, {1033, 21423, 1, 21423}, {1034, 21428, G, 22366},
        {1036, 21424, G, 21424}, {1037, 21425, G, 21425}, {1038, 21426, G, 21426}, {1039, 21427, G, 21427},
        {1040, 21431, G, 22368}, {1041, 21432, G, 22367},
    };
    auto v3500 = Open(VIEW_CALIB_3500);
    auto v3600 = Open(VIEW_CALIB_3600);
    ASSERT_NE(v3500, nullptr);
    ASSERT_NE(v3600, nullptr);
    const auto check = [](uint16_t command, int reg, const std::vector<uint16_t>& want) {
        std::vector<uint16_t> words;
        // ASSERT_TRUE leaves just this lambda, so after a failure the loop still goes on with the
        // next step.
        ASSERT_TRUE(factorytest::OneQuietWrite(kDevice, command, reg, &words));
        EXPECT_EQ(words, want);
    };
    g_nConnectState[kDevice] = CONN_OFFLINE;  // queued whatever the connection state
    for (const Step& s : steps) {
        SCOPED_TRACE(s.control);
        if (s.reg3500 == 0) {
            EXPECT_EQ(v3500->m_form->Button(s.control), nullptr);
        } else {
            v3500->m_form->Button(s.control)->click();
            check(CMD_WRITE_MULTI_20K, s.reg3500, {s.value3500});
        }
        // The hidden buttons of the 3600 view have no click; their handler still queues.
        v3600->m_form->OnStepButton(s.control);
        check(CMD_WRITE_MULTI_SWAP, s.reg3600, {G});
    }

    struct Write {
        CCalibrationView* view;
        uint16_t command;
        int reg;
        std::vector<uint16_t> words;
    };
    // Only the low 16 bits of 70000 are sent, 70000 - 65536 = 4464. The 3500 takes whole numbers,
    // so 5.5 becomes 5. The 3600 takes floats with the low word first: 230.0 is 0x43660000 and
    // goes out as 0x0000, 0x4366.
    const Write writes[] = {
        {v3500.get(), CMD_WRITE_MULTI_20K, 21400, {3, 4464, 0, 230, 0, 5, 24, 26}},
        {v3600.get(), CMD_WRITE_MULTI_SWAP, 22380,
         {3, 4464, 0x0000, 0x4366, 0x0000, 0x40B0, 0x0000, 0x41C0, 0x0000, 0x3FC0}},
    };
    for (const Write& w : writes) {
        CCalibrationViewForm& f = *w.view->m_form;
        f.Edit(1107)->setText("3");
        f.Edit(1108)->setText("70000");
        f.Edit(1109)->setText("230");
        f.Edit(1110)->setText("5.5");
        f.Edit(1128)->setText("24");
        if (f.Edit(1130) != nullptr) f.Edit(1130)->setText("1.5");
        // Both forms accept this text, but only the 3500 sends it, as the final 26; the 3600 ends
        // with the 1.5 of edit 1130 instead.
        f.Edit(1129)->setText("26");
        f.Button(IDC_CAL_WRITE)->click();
        check(w.command, w.reg, w.words);
    }
}

}  // namespace
