// The real-time trend views of the 3500/3512, 3600 and 3100 meters, driven from
// prepared register images with a fixed clock; the tick handlers are called
// directly and the trend text files are read back.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppGlobals.h"
#include "app/Application.h"
#include "app/ViewKinds.h"
#include "comm/DeviceState.h"
#include "platform/ChartCtrl.h"
#include "platform/Clock.h"
#include "platform/DialogLayer.h"
#include "records/RecordConverters.h"
#include "support/UserInput.h"
#include "trends/RealTimeTrendView.h"
#include "trends/TrendTestSupport.h"

namespace {

// Feeds real-time trend views with hand-made register values and checks that one tick gives the
// same number on the chart and in the hourly text file. A test writes registers, picks feeders and
// a quantity, sets the clock and calls OnTimer with a panel's timer id; the view then formats,
// plots and appends one line. The registers, the selected device, the wall clock, the dialog layer
// and the current directory are process-wide, so the fixture sets them before a view is built and
// puts them back or clears them afterwards. Files go to a relative Trend folder inside a temporary
// directory.
constexpr int DEVICE = 4;  // files of device number 05

void Put16(int reg, uint16_t v) { WriteRegister(DEVICE, reg, v); }
void Put32(int reg, uint32_t v) {  // high word first
    WriteRegister(DEVICE, reg, static_cast<uint16_t>(v >> 16));
    WriteRegister(DEVICE, reg + 1, static_cast<uint16_t>(v & 0xFFFF));
}
// For 123457, which is 0x0001E241, this stores 0xE241 at reg and 0x0001 at reg + 1; Put32 stores
// the same two words the other way round. Mixing them up gives a plausible but wrong number, so
// the helper must match the meter.
void PutLowFirst(int reg, uint32_t v) {  // the 3600's order
    WriteRegister(DEVICE, reg, static_cast<uint16_t>(v & 0xFFFF));
    WriteRegister(DEVICE, reg + 1, static_cast<uint16_t>(v >> 16));
}
void PutFloat3600(int reg, float f) {
    uint32_t v;
    // Copies the bit pattern and not the number, as a cast to uint32_t would drop the fraction.
    // 230.5f has the bits 0x43668000, so 0x8000 lands at reg and 0x4366 at reg + 1.
    std::memcpy(&v, &f, sizeof v);
    PutLowFirst(reg, v);
}

// Clears every register the views read for the device.
void ClearDevice() {
    const std::vector<uint16_t> zeros(10000, 0);
    StoreRegisters(DEVICE, 0, zeros.data(), static_cast<int>(zeros.size()));
}

using trendtest::Utc;

// Binary mode keeps the \r\n line ends as they are in the file. A file that does not exist gives
// an empty string, so the caller's comparison fails with a readable difference.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class RealTimeTrendTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_oldDir = QDir::currentPath();
        // The view writes to "Trend/..." relative to the current directory, so this has to happen
        // before the first tick; otherwise files would land wherever the test was started.
        QDir::setCurrent(m_dir.path());
        ClearDevice();
        g_nSelectDevice = DEVICE;
        auto dialogs = std::make_unique<orvi::ScriptedDialogs>();
        // The raw pointer is taken before the move gives the object away. It serves to read the
        // messages and is not valid for use after TearDown.
        m_dialogs = dialogs.get();
        orvi::SetDialogs(std::move(dialogs));
        SetClock(Utc(2024, 3, 15, 9, 41, 7));
    }
    void TearDown() override {
        orvi::SetDialogs(nullptr);
        orvi::SetWallClock({});
        ClearDevice();
        // Leaves the temporary directory before the destructor of m_dir removes it, since some
        // platforms refuse to delete the current directory.
        QDir::setCurrent(m_oldDir);
    }
    void SetClock(std::chrono::system_clock::time_point t) {
        // t is captured by value because the function outlives this call. The clock then stands
        // still, so several ticks carry the same time until SetClock is called again.
        orvi::SetWallClock([t] { return t; });
    }
    // Feeder selection of one panel: exactly the given feeders (1-based).
    static void Select(CRealTimeTrendView& view, int panel, std::vector<int> feeders, bool input = false) {
        // The panel is emptied first so that the default selection does not mix with the wanted
        // feeders. The flags alone do not rename the series; SetupPanelLegend at the end brings
        // the legend in line with them.
        std::fill(view.m_bSelect[panel].begin(), view.m_bSelect[panel].end(), 0);
        for (int f : feeders) view.m_bSelect[panel][f - 1] = 1;
        view.m_bSelectInput[panel] = input ? 1 : 0;
        view.SetupPanelLegend(panel);
    }
    static void ChooseQuantity(CRealTimeTrendView& view, int panel, int quantity) {
        userinput::ChooseInList(view.m_Panel[panel].combo, quantity);
    }
    // The view on the screen, so that its buttons take clicks.
    static void Show(CRealTimeTrendView& view) {
        view.show();
        QApplication::processEvents();
    }
    // The "..." button of a panel: its selection dialog opens.
    static void ClickSelect(CRealTimeTrendView& view, int panel) {
        userinput::ClickWidget(view.m_Panel[panel].select);
    }
    // The selection dialog shown rather than run modally, and one of its buttons clicked.
    static void ClickInDialog(CTrendSelectDialog& dialog, const QString& button) {
        // show() returns at once, whereas a modal run would block before the button could be
        // clicked. The result can then be read from dialog.result() after the click.
        dialog.show();
        QApplication::processEvents();
        QPushButton* target = nullptr;
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == button) target = b;
        ASSERT_NE(target, nullptr) << button.toStdString();
        userinput::ClickWidget(target);
    }
    // A click on a check box's box, when it does not show the state wanted yet.
    static void Check(QCheckBox* box, bool checked) {
        // A click toggles, so clicking a box that is already right would spoil it. This early
        // return also means that the dialog is not shown by this call.
        if (box->isChecked() == checked) return;
        box->window()->show();
        QApplication::processEvents();
        // The click has to hit the indicator or the text, and the middle of a wide box may be
        // neither. With an indicator 16 pixels wide the click lands at x = 9.
        const int indicator = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box);
        userinput::ClickAt(box, QPointF(indicator / 2.0 + 1, box->height() / 2.0));
        EXPECT_EQ(box->isChecked(), checked) << box->text().toStdString();
    }
    // The panel number counts from 1 here but from 0 in the view's arrays and in the other
    // helpers: File(1) belongs to m_Panel[0] and gives "Trend/05_Trend_01_20240315_09.txt".
    static std::string File(int panel, const char* dayHour = "20240315_09") {
        return "Trend/05_Trend_0" + std::to_string(panel) + "_" + dayHour + ".txt";
    }

    QTemporaryDir m_dir;
    QString m_oldDir;
    orvi::ScriptedDialogs* m_dialogs = nullptr;
};

TEST_F(RealTimeTrendTest, EachModelOpensWithItsDefaultsAndIsRegistered) {
    struct Case {
        int kind;
        std::vector<QString> combos;
        int folderTimer, firstPanelTimer, feeders;
    };
    const Case cases[] = {
        {VIEW_TREND_3500, {"TOTAL:current", "TOTAL:W", "TOTAL:VAR", "TOTAL:VA"}, 9089, 9183, 54},
        {VIEW_TREND_3600, {"TOTAL:current", "TOTAL:W", "TOTAL:VAR", "TOTAL:VA"}, 9089, 9183, 54},
        {VIEW_TREND_3100, {"Total Current", "Total W", "Total VAR", "Total VA"}, 9086, 9093, 99},
    };
    RegisterViewFactories();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::unique_ptr<CDeviceView> base(GetViewFactory(c.kind)());
        auto* view = dynamic_cast<CRealTimeTrendView*>(base.get());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->m_nViewKind, c.kind);
        EXPECT_EQ(view->m_nDevice, DEVICE);
        EXPECT_EQ(view->m_config.folderTimer, c.folderTimer);
        EXPECT_TRUE(view->TimersRunning());
        for (int p = 0; p < TREND_PANELS; ++p) {
            // The four panels use consecutive ids, which is why the tests below call 9183 to 9186
            // for a 3500 view and 9093 for the first panel of a 3100 view.
            EXPECT_EQ(view->PanelTimerId(p), c.firstPanelTimer + p);
            EXPECT_EQ(view->PanelPeriod(p), 5000);
            EXPECT_EQ(view->m_Panel[p].combo->currentText(), c.combos[p]);
            EXPECT_EQ(view->m_Panel[p].select->text(), QStringLiteral("..."));
            EXPECT_EQ(view->m_nSpan[p], 1);
            EXPECT_EQ(static_cast<int>(view->m_bSelect[p].size()), c.feeders);
            CChartCtrl* chart = view->m_Panel[p].chart;
            EXPECT_EQ(chart->PointBuffer(), 5000);
            EXPECT_EQ(chart->SeriesCount(), 10);
            EXPECT_EQ(chart->PointCount(), 0);
            for (int s = 0; s < 10; ++s) EXPECT_EQ(chart->SeriesText(s), QStringLiteral("%1 Feeder").arg(s + 1));
        }
        // The folder tick makes "Trend".
        QDir().rmdir("Trend");
        // The folder was removed just before, so its existence afterwards is the work of this
        // model's tick and not a leftover of the previous round.
        view->OnTimer(c.folderTimer);
        EXPECT_TRUE(QDir("Trend").exists());
    }
}

TEST_F(RealTimeTrendTest, TicksPlotTheShownValuesAndAppendTheHourlyFiles) {
    struct Case {
        int quantity;
        int reg;        // offset in feeder 3's measurement block, or energy block when energy
        bool energy;
        bool wide;
        uint32_t raw;
        const char* text;
    };
    // The raw values probe masking, sign and scale. 0x8123 without its top bit is 0x0123 = 291 and
    // shows 29.1; 0xFFFFFF38 is -200 as a signed number; 0xFFFFFFFF stays unsigned and, divided by
    // 100, gives 42949672.95.
    const Case cases[] = {
        {0, 1, false, false, 57, "5.7"},                       // TOTAL:a leakage current
        {0, 1, false, false, 0x8123, "29.1"},                  // the same, flagged: bits 0-14
        {6, 18, false, true, 12345, "123.45"},                 // I1
        {2, 4, false, true, 0xFFFFFF38u, "-200"},              // TOTAL:W
        {1, 2, false, true, 0xFFFFFFFFu, "42949672.95"},       // TOTAL:current, unsigned
        {21, 2, true, true, 123457, "12345.7"},                // KwhThisMonth
    };
    CDlgWaveFormORVI3500 view;
    // Made by hand because the folder tick is not called here, and a panel tick does not create
    // the folder.
    QDir().mkdir("Trend");
    Select(view, 0, {3, 7, 12});
    EXPECT_EQ(view.m_Panel[0].chart->SeriesText(0), QStringLiteral("3 Feeder"));
    EXPECT_EQ(view.m_Panel[0].chart->SeriesText(2), QStringLiteral("12 Feeder"));
    EXPECT_EQ(view.m_Panel[0].chart->SeriesText(3), QStringLiteral("Spare"));
    EXPECT_EQ(view.m_Panel[0].chart->SeriesText(9), QStringLiteral("Spare"));

    std::string expected;
    int second = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The block functions take an index from 0, so 2 means feeder 3, the first one selected
        // and therefore series 0.
        const int base = c.energy ? FeederEnergy3500FirstRegister(2) : Feeder3500FirstRegister(2);
        if (c.wide) Put32(base + c.reg, c.raw);
        else Put16(base + c.reg, static_cast<uint16_t>(c.raw));
        ChooseQuantity(view, 0, c.quantity);
        SetClock(Utc(2024, 3, 15, 9, 41, second));
        view.OnTimer(9183);
        CChartCtrl* chart = view.m_Panel[0].chart;
        // The first two cases choose the same quantity, so choosing the item already shown must
        // empty the chart as well.
        ASSERT_EQ(chart->PointCount(), 1) << "a quantity change empties the chart";
        char label[16];
        std::snprintf(label, sizeof label, "09:41:%02d", second);
        EXPECT_EQ(chart->GetLabel(0), QString::fromLatin1(label));
        EXPECT_DOUBLE_EQ(chart->GetValue(0, 0), std::stod(c.text));
        EXPECT_DOUBLE_EQ(chart->GetValue(1, 0), 0.0);
        // A series without a feeder gets NaN, a gap in the drawing, while a selected feeder whose
        // registers are zero gets a real 0. The file makes the same distinction with an empty
        // field and a formatted zero.
        EXPECT_TRUE(std::isnan(chart->GetValue(3, 0)));
        const std::string zero = c.quantity == 2 ? "0" : (c.quantity == 0 || c.quantity == 21) ? "0.0" : "0.00";
        std::snprintf(label, sizeof label, "0941%02d", second);
        // A line has the time and ten columns: three for the selected feeders and seven empty ones
        // for the spare series. The zeros must have the decimals of the quantity, hence the choice
        // two lines above.
        expected += std::string(label) + "," + c.text + "," + zero + "," + zero + ",,,,,,,\r\n";
        second += 5;
    }
    // Six lines are in one file although each quantity change emptied the chart: clearing the
    // chart leaves the file alone.
    EXPECT_EQ(ReadFile(File(1)), expected);

    // The other panels run on their own: panel 4 shows TOTAL:VA of feeders 1 to 10.
    Put32(Feeder3500FirstRegister(0) + 8, 4321);
    // The clock still stands at the last case, 7 + 5 * 5 = 32 seconds, which explains the time
    // 094132 in this panel's own file.
    view.OnTimer(9186);
    EXPECT_DOUBLE_EQ(view.m_Panel[3].chart->GetValue(0, 0), 4321);
    EXPECT_EQ(ReadFile(File(4)), "094132,4321,0,0,0,0,0,0,0,0,0\r\n");

    // The first tick of the next hour starts the next file; the earlier one is left.
    SetClock(Utc(2024, 3, 15, 10, 0, 2));
    view.OnTimer(9183);
    EXPECT_EQ(ReadFile(File(1)), expected);
    EXPECT_EQ(ReadFile(File(1, "20240315_10")), "100002,12345.7,0.0,0.0,,,,,,,\r\n");
    // The change of hour splits the file but not the chart, which keeps the earlier point and adds
    // the new one.
    EXPECT_EQ(view.m_Panel[0].chart->PointCount(), 2);
}

TEST_F(RealTimeTrendTest, EmptySelectionAndUnknownQuantityWriteEmptyFields) {
    CDlgWaveFormORVI3500 view;
    QDir().mkdir("Trend");
    Select(view, 1, {});
    view.OnTimer(9184);
    // With nothing selected the tick still writes its time and ten empty fields, so the time axis
    // has no hole.
    EXPECT_EQ(ReadFile(File(2)), "094107,,,,,,,,,,\r\n");
    EXPECT_EQ(view.m_Panel[1].chart->PointCount(), 1);
    EXPECT_EQ(view.m_Panel[1].chart->GetLabel(0), QStringLiteral("09:41:07"));

    // Typed text matching no item: index -1, nothing formatted, the series plot 0.
    Put32(Feeder3500FirstRegister(0) + 4, 999);
    view.m_Panel[2].combo->setEditText(QStringLiteral("no such item"));
    // Setting the edit text is not relied on to update the stored index; ReadQuantities takes it
    // over from the combo box before the tick.
    view.ReadQuantities();
    EXPECT_EQ(view.m_nQuantity[2], -1);
    view.OnTimer(9185);
    EXPECT_EQ(ReadFile(File(3)), "094107,,,,,,,,,,\r\n");
    // The feeders are still selected here, so they plot 0 and not NaN, even though their fields in
    // the file are empty.
    for (int s = 0; s < 10; ++s) EXPECT_DOUBLE_EQ(view.m_Panel[2].chart->GetValue(s, 0), 0.0);

    // Without the folder a tick still plots; no file is made.
    QDir("Trend").removeRecursively();
    view.OnTimer(9183);
    EXPECT_EQ(view.m_Panel[0].chart->PointCount(), 1);
    EXPECT_FALSE(QDir("Trend").exists());
}

TEST_F(RealTimeTrendTest, SelectionDialogSetsFeedersSpanAndTimer) {
    CDlgWaveFormORVI3500 view;
    // Gives the first two panels one point each. Later counts of 1 or 0 then tell whether a panel
    // was left alone or emptied.
    view.OnTimer(9183);
    view.OnTimer(9184);

    // An eleventh feeder: the message, the dialog stays open, the panel is unchanged.
    bool stayedOpen = false;
    // This hook takes the place of the modal run. Its return value tells the view whether to take
    // over the dialog's choices, so a refused OK has to return false.
    view.m_runSelectDialog = [&](CTrendSelectDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("WaveForm Select"));
        EXPECT_TRUE(dialog.m_checkFeeder[9]->isChecked());
        EXPECT_FALSE(dialog.m_checkFeeder[10]->isChecked());
        Check(dialog.m_checkFeeder[10], true);
        ClickInDialog(dialog, QStringLiteral("OK"));
        stayedOpen = dialog.result() != QDialog::Accepted && dialog.m_checkFeeder[10]->isChecked();
        return false;
    };
    Show(view);
    ClickSelect(view, 0);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(m_dialogs->MessageTexts(), QStringList{QStringLiteral("Selection count Error.")});
    EXPECT_EQ(view.m_bSelect[0][10], 0);
    EXPECT_EQ(view.m_Panel[0].chart->PointCount(), 1);

    struct Case {
        int span, period, points;
    };
    // The order matters: the last case follows the buffer of 17280 points, so it also shows that
    // the buffer goes back to 5000.
    const Case cases[] = {{0, 1000, 5000}, {4, 5000, 17280}, {3, 5000, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span);
        view.m_runSelectDialog = [&](CTrendSelectDialog& dialog) {
            // Removing feeder 1 and adding feeder 54 keeps the selection at the limit of ten. The
            // series follow the feeder numbers, so feeder 2 moves up to series 0 and feeder 54
            // takes series 9.
            Check(dialog.m_checkFeeder[0], false);
            Check(dialog.m_checkFeeder[53], true);
            // From the second round on the boxes already have the wanted state, so Check returns
            // without showing the dialog, and the list needs it on the screen.
            dialog.show();
            userinput::ChooseInList(dialog.m_comboSpan, c.span);
            ClickInDialog(dialog, QStringLiteral("OK"));
            return dialog.result() == QDialog::Accepted;
        };
        ClickSelect(view, 0);
        EXPECT_EQ(view.m_nSpan[0], c.span);
        EXPECT_EQ(view.PanelPeriod(0), c.period);
        EXPECT_EQ(view.m_Panel[0].chart->PointBuffer(), c.points);
        EXPECT_EQ(view.m_Panel[0].chart->PointCount(), 0);
        EXPECT_EQ(view.m_Panel[0].chart->SeriesText(0), QStringLiteral("2 Feeder"));
        EXPECT_EQ(view.m_Panel[0].chart->SeriesText(9), QStringLiteral("54 Feeder"));
    }
    // Other panels untouched.
    EXPECT_EQ(view.m_Panel[1].chart->PointCount(), 1);
    EXPECT_EQ(view.PanelPeriod(1), 5000);

    // Cancel changes nothing.
    view.OnTimer(9183);
    view.m_runSelectDialog = [](CTrendSelectDialog& dialog) {
        Check(dialog.m_checkFeeder[5], false);
        ClickInDialog(dialog, QStringLiteral("CANCEL"));
        return dialog.result() == QDialog::Accepted;
    };
    ClickSelect(view, 0);
    EXPECT_EQ(view.m_bSelect[0][5], 1);
    // The point plotted just before is still there. An accepted dialog would have emptied the
    // chart, as the loop above shows.
    EXPECT_EQ(view.m_Panel[0].chart->PointCount(), 1);

    // Changing only the quantity of panel 2 empties it, keeps its feeders and span.
    ChooseQuantity(view, 1, 6);
    EXPECT_EQ(view.m_nQuantity[1], 6);
    EXPECT_EQ(view.m_Panel[1].chart->PointCount(), 0);
    EXPECT_EQ(view.m_Panel[0].chart->PointCount(), 1);
    EXPECT_EQ(view.m_bSelect[1][9], 1);
}

TEST_F(RealTimeTrendTest, View3100PlotsInputBesideFeeders) {
    CDlgWaveFormORVI3100 view;
    QDir().mkdir("Trend");

    // INPUT counts toward the ten: with nine feeders accepted, with ten refused.
    for (int feeders : {9, 10}) {
        SCOPED_TRACE(feeders);
        m_dialogs->messages.clear();
        bool accepted = false;
        view.m_runSelectDialog = [&](CTrendSelectDialog& dialog) {
            EXPECT_NE(dialog.m_checkInput, nullptr);
            EXPECT_EQ(dialog.m_checkFeeder.size(), 99u);
            // Sets the 99 boxes explicitly in both rounds, so the count does not depend on what
            // the view had selected before. With INPUT the rounds come to 10 and 11 series.
            for (int i = 0; i < 99; ++i) Check(dialog.m_checkFeeder[i], i < feeders);
            Check(dialog.m_checkInput, true);
            ClickInDialog(dialog, QStringLiteral("OK"));
            accepted = dialog.result() == QDialog::Accepted;
            return accepted;
        };
        Show(view);
        ClickSelect(view, 3);
        EXPECT_EQ(accepted, feeders == 9);
        EXPECT_EQ(m_dialogs->messages.size(), feeders == 9 ? 0u : 1u);
    }
    // Checked after the refused second round, so this is the selection accepted in the first:
    // INPUT takes series 0 and pushes feeder 9 to series 9.
    EXPECT_EQ(view.m_Panel[3].chart->SeriesText(0), QStringLiteral("INPUT"));
    EXPECT_EQ(view.m_Panel[3].chart->SeriesText(9), QStringLiteral("9 Feeder"));

    Select(view, 0, {5}, true);
    EXPECT_EQ(view.m_Panel[0].chart->SeriesText(0), QStringLiteral("INPUT"));
    EXPECT_EQ(view.m_Panel[0].chart->SeriesText(1), QStringLiteral("5 Feeder"));
    EXPECT_EQ(view.m_Panel[0].chart->SeriesText(2), QStringLiteral("Spare"));

    struct Case {
        int quantity;
        int inputReg, feederReg;  // feederReg: offset in feeder 5's block (energy block for kwh)
        uint32_t inputRaw, feederRaw;
        const char* line;
    };
    // The same raw 12340 is printed with two decimals for INPUT and one for the feeder. 0xFFFFFFFE
    // is 4294967294, so in tenths it gives 429496729.4; read as signed it would be -0.2.
    const Case cases[] = {
        {0, 204, 42, 12340, 12340, "094107,123.40,123.4,,,,,,,,"},
        // Energies in tenths of a kWh, unsigned, like the pages' counters.
        {19, 8000, -1, 0x00010000u, 0xFFFFFFFEu, "094107,6553.6,429496729.4,,,,,,,,"},
        {15, 190, 30, 23050, 101, "094107,230.50,1.01,,,,,,,,"},
    };
    std::string expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Put32(c.inputReg, c.inputRaw);
        // A feederReg of -1 marks the energy case, which has its own block. Index 4 is feeder 5.
        const int feederReg = c.feederReg >= 0 ? Feeder3100FirstRegister(4) + c.feederReg : FeederEnergy3100FirstRegister(4);
        Put32(feederReg, c.feederRaw);
        ChooseQuantity(view, 0, c.quantity);
        view.OnTimer(9093);
        expected += std::string(c.line) + "\r\n";
        CChartCtrl* chart = view.m_Panel[0].chart;
        EXPECT_EQ(chart->PointCount(), 1);
        EXPECT_TRUE(std::isnan(chart->GetValue(2, 0)));
    }
    EXPECT_DOUBLE_EQ(view.m_Panel[0].chart->GetValue(0, 0), 230.5);
    EXPECT_DOUBLE_EQ(view.m_Panel[0].chart->GetValue(1, 0), 1.01);
    EXPECT_EQ(ReadFile(File(1)), expected);
}

TEST_F(RealTimeTrendTest, View3600PlotsItsOwnFeederBlocks) {
    CDlgWaveFormORVI3600 view;
    QDir().mkdir("Trend");
    Select(view, 0, {2});
    const int b = Feeder3600FirstRegister(1);
    // A float takes two registers, so + 2 addresses the second voltage value of the block.
    PutFloat3600(b + Feeder3600Record::VOLTAGE + 2, 230.5f);
    PutFloat3600(b + Feeder3600Record::ACTIVE_POWER_TOTAL, -1500.7f);
    PutLowFirst(FeederEnergy3600FirstRegister(1) + 0, 123457);
    struct Case {
        int quantity;
        const char* text;
    };
    // -1500.7 must become "-1500": the fraction is cut off, as rounding would give -1501. Quantity
    // 1 reads registers this test leaves at zero and still shows its two decimals.
    const Case cases[] = {{10, "230.50"}, {2, "-1500"}, {20, "12345.7"}, {1, "0.00"}};
    std::string expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ChooseQuantity(view, 0, c.quantity);
        view.OnTimer(9183);
        EXPECT_DOUBLE_EQ(view.m_Panel[0].chart->GetValue(0, 0), std::stod(c.text));
        expected += std::string("094107,") + c.text + ",,,,,,,,,\r\n";
    }
    EXPECT_EQ(ReadFile(File(1)), expected);
}

TEST_F(RealTimeTrendTest, LayoutFollowsTheViewSize) {
    CDlgWaveFormORVI3500 view;
    struct Case {
        int w, h, panel;
        QRect chart;  // empty: not checked
        QPoint button;
        int comboLeft, comboTop, comboRight;
    };
    // Corners are inclusive: the button at x = 250 is 70 wide and ends at 319, level with the
    // chart, and the combo box ends at 239, ten pixels before it. Panel 3 is shifted by half the
    // view, 350 and 275. In the tiny view the combo box has its right edge one below its left,
    // which is a width of 0.
    const Case cases[] = {
        {700, 550, 0, QRect(QPoint(30, 40), QPoint(319, 264)), QPoint(250, 10), 30, 10, 239},
        {700, 550, 3, QRect(QPoint(380, 315), QPoint(669, 539)), QPoint(600, 285), 380, 285, 589},
        {90, 60, 1, QRect(), QPoint(10, 10), 75, 10, 74},  // negative edges become 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        // Hidden on purpose, so the last check of the loop proves that LayoutPanels shows it
        // again.
        view.m_Panel[c.panel].combo->hide();
        view.LayoutPanels(c.w, c.h);
        const auto& panel = view.m_Panel[c.panel];
        if (!c.chart.isNull()) {
            EXPECT_EQ(panel.chart->geometry(), c.chart);
        }
        EXPECT_EQ(panel.select->geometry(), QRect(c.button, QSize(70, 20)));
        EXPECT_EQ(panel.combo->geometry().left(), c.comboLeft);
        EXPECT_EQ(panel.combo->geometry().top(), c.comboTop);
        EXPECT_EQ(panel.combo->geometry().right(), c.comboRight);
        EXPECT_FALSE(panel.combo->isHidden());
    }
}

// A picture of a 3500 view with moving values, for the docs.
TEST_F(RealTimeTrendTest, GrabOfTheView) {
    CDlgWaveFormORVI3500 view;
    QDir().mkdir("Trend");
    view.resize(900, 640);
    for (int t = 0; t < 60; ++t) {
        for (int f = 0; f < 10; ++f) {
            const int b = Feeder3500FirstRegister(f);
            const double phase = t / 6.0 + f;
            Put32(b + 2, static_cast<uint32_t>(10000 + 1000 * f + 800 * std::sin(phase)));
            // This value can be negative, and converting a negative double straight to an unsigned
            // type is undefined. Going through int32_t first gives the two's complement bits the
            // registers need. The first and last quantities stay positive and are converted
            // directly.
            Put32(b + 4, static_cast<uint32_t>(static_cast<int32_t>(20000 * std::sin(phase) + 3000 * f)));
            Put32(b + 6, static_cast<uint32_t>(static_cast<int32_t>(5000 * std::cos(phase) - 2000 * f)));
            Put32(b + 8, static_cast<uint32_t>(25000 + 2000 * f + 1500 * std::cos(phase)));
        }
        // The last of the 60 rounds is 295 seconds after the start, at 09:46:02, so the whole
        // picture lies within one hour.
        SetClock(Utc(2024, 3, 15, 9, 41, 7) + std::chrono::seconds(5 * t));
        for (int id = 9183; id <= 9186; ++id) view.OnTimer(id);
    }
    EXPECT_EQ(view.m_Panel[0].chart->PointCount(), 60);
    const QPixmap picture = view.grab();
    ASSERT_FALSE(picture.isNull());
    // The picture in docs/ is refreshed only when asked for; the test never writes the source tree.
    const QString folder = qEnvironmentVariable("ORVI_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(picture.save(folder + QStringLiteral("/realtime-trend.png")));
    }
}

}  // namespace
