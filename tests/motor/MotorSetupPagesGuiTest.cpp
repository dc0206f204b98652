// The diagnosis and communication pages of the motor monitor's setting view, driven
// offscreen from a prepared register image; their writes go through a real
// communication thread to a libmodbus slave on 127.0.0.1 where the registers are
// checked.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppGlobals.h"
#include "app/SecuritySettings.h"
#include "comm/ByteOrder.h"
#include "comm/CommThread.h"
#include "comm/DeviceState.h"
#include "comm/KnownRegisters.h"
#include "comm/PollTables.h"
#include "comm/Queues.h"
#include "motor/DlgSettingBNX.h"
#include "motor/DlgSettingSheetComSetting.h"
#include "motor/DlgSettingSheetDiagnostic.h"
#include "peers/TestSlave.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"
#include "support/GuiWait.h"
#include "support/MotorTestSupport.h"
#include "support/RegisterTables.h"

namespace {

using namespace std::chrono_literals;
using motortest::PutFloat;

constexpr int kDevice = 7;

std::vector<RequestRecord> Drain() { return motortest::Drain(kDevice); }

void PrepareImage() {
    motortest::ClearDevice(kDevice);
    PutFloat(kDevice, 270, 380.0f);     // commissioning voltage
    PutFloat(kDevice, 276, 1750.9f);    // speed
    WriteRegister(kDevice, 283, 1);     // Delta
    PutFloat(kDevice, 290, 400.25f);    // Motor Nominal Voltage
    PutFloat(kDevice, 298, 1.0f);       // connection
    PutFloat(kDevice, 334, 60.0f);      // Nominal frequency
    PutFloat(kDevice, 374, 1780.6f);    // Motor RPM
    // Communication settings.
    const uint16_t com[18] = {11, 12, 13, 14, 5, 15, 8, 1, 16, 77, 503, 502, 0x0A01, 0xA8C0, 0x00FF, 0xFFFF, 0x0101, 0xA8C0};
    StoreRegisters(kDevice, 114, com, 18);
    WriteRegister(kDevice, 142, 0x0403);
    WriteRegister(kDevice, 143, 0x0201);  // SNTP 1.2.3.4
    WriteRegister(kDevice, 144, static_cast<uint16_t>(-5));
    WriteRegister(kDevice, 145, 1);
    WriteRegister(kDevice, 388, 42);
    const char name[] = "tzr.example.com";
    for (int i = 0; i < 8; ++i)
        WriteRegister(kDevice, 390 + i, static_cast<uint16_t>(static_cast<uint8_t>(name[2 * i]) |
                                                               static_cast<uint8_t>(name[2 * i + 1]) << 8));
    WriteRegister(kDevice, 406, 0x0808);
    WriteRegister(kDevice, 407, 0x0808);  // 8.8.8.8
    WriteRegister(kDevice, 414, 502);
    WriteRegister(kDevice, 416, 0xAB05);  // DHCP use, Modbus use; high bits kept
    WriteRegister(kDevice, 417, 77);
}

// A double click on a cell where the grid shows it: on the heading row or the
// fixed column for a fixed cell, on the cell area otherwise.
void DoubleClickShownCell(CGridCtrl& grid, int row, int col) {
    QRect rect;
    if (!grid.GetCellRect(row, col, rect)) return;
    QWidget* target = grid.childAt(rect.center());
    if (target == nullptr) return;
    userinput::DoubleClickAt(target, target->mapFrom(&grid, rect.center()));
}

class MotorPagesTest : public motortest::DeviceTest<kDevice> {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        PrepareImage();
        motortest::MarkImageRead(kDevice);
        view = std::make_unique<CDlgSettingBNX>();
        diag = dynamic_cast<CDlgSettingSheetDiagnostic*>(view->Page(1));
        com = dynamic_cast<CDlgSettingSheetComSetting*>(view->Page(2));
        ASSERT_NE(diag, nullptr);
        ASSERT_NE(com, nullptr);
    }
    void TearDown() override {
        view.reset();
        DeviceTest::TearDown();
    }
    // Sends the queued requests to a slave through a communication thread and
    // waits until it has taken them all.
    void SendToSlave(peers::TestSlave& slave, size_t requests) {
        EXPECT_TRUE(motortest::SendQueuedRequests(kDevice, slave, requests));
    }
    std::unique_ptr<CDlgSettingBNX> view;
    CDlgSettingSheetDiagnostic* diag = nullptr;
    CDlgSettingSheetComSetting* com = nullptr;
};

TEST_F(MotorPagesTest, DiagnosisGridsShowTheImageAfterTag23) {
    EXPECT_EQ(diag->m_gridSummary->GetItemText(1, 1), "400.250");
    EXPECT_EQ(diag->m_gridSummary->GetItemText(3, 1), "1780");  // integer row, truncated
    EXPECT_TRUE(diag->IsTimerRunning());
    PutFloat(kDevice, 290, 231.5f);
    PutFloat(kDevice, 286, 0.0125f);
    motortest::PutU32(kDevice, 386, 0x7FC00000);  // NaN shows 0
    diag->OnTimer(TIMER_DIAGNOSIS);
    EXPECT_EQ(diag->m_gridSummary->GetItemText(1, 1), "400.250");  // no mark, no redraw
    g_nTagState[kDevice][23] = 3;
    diag->OnTimer(TIMER_DIAGNOSIS);
    EXPECT_EQ(g_nTagState[kDevice][23], 0);
    EXPECT_EQ(diag->m_gridSummary->GetItemText(1, 1), "231.500");
    EXPECT_EQ(diag->m_gridThresholds->GetItemText(2, 1), "0.013");
    EXPECT_EQ(diag->m_gridThresholds->GetItemText(8, 0), "conncection type (star/delta)");
    EXPECT_EQ(diag->m_gridThresholds->GetItemText(8, 1), "1");
    EXPECT_EQ(diag->m_gridLoadSensor->GetItemText(18, 1), "0.000");
    EXPECT_EQ(diag->m_gridSignal->GetItemText(9, 1), "60.000");
}

TEST_F(MotorPagesTest, DetailModeNeedsTheAdministratorPassword) {
    EXPECT_TRUE(diag->m_gridThresholds->isHidden());
    dialogs->promptAnswers = {QString("nope"), QString("wald2864"), QString("bad")};
    diag->m_btnDetailMode->click();
    EXPECT_EQ(diag->m_bDetailMode, 0);
    EXPECT_EQ(dialogs->MessageTexts(), QStringList{"Password Fail"});
    diag->m_btnDetailMode->click();
    EXPECT_EQ(diag->m_bDetailMode, 1);
    EXPECT_FALSE(diag->m_gridThresholds->isHidden());
    EXPECT_TRUE(diag->m_gridSummary->isHidden());
    diag->m_btnDetailMode->click();  // leaving asks again; a wrong one keeps the grids
    EXPECT_EQ(diag->m_bDetailMode, 1);
    EXPECT_FALSE(diag->m_gridThresholds->isHidden());
}

TEST_F(MotorPagesTest, DetailModeAlsoTakesItsOwnPasswordFromTheSecurityFile) {
    // The built-in detail-mode password opens and closes it, in any case.
    dialogs->promptAnswers = {QString("mtrd"), QString("MTRD")};
    diag->m_btnDetailMode->click();
    EXPECT_EQ(diag->m_bDetailMode, 1);
    diag->m_btnDetailMode->click();
    EXPECT_EQ(diag->m_bDetailMode, 0);
    EXPECT_TRUE(dialogs->MessageTexts().isEmpty());

    // Another one set in the security file replaces it; the administrator's still works.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("diag_security_" + std::to_string(::getpid()) + ".ini");
    ASSERT_TRUE(WritePasswordSetting(file.string(), PasswordSetting::Diagnosis, "QRST"));
    ASSERT_TRUE(SecuritySettings().Load(file.string()));
    std::filesystem::remove(file);
    dialogs->promptAnswers = {QString("MTRD"), QString("qrst"), QString("WALD2864")};
    diag->m_btnDetailMode->click();
    EXPECT_EQ(diag->m_bDetailMode, 0);
    EXPECT_EQ(dialogs->MessageTexts(), QStringList{"Password Fail"});
    diag->m_btnDetailMode->click();
    EXPECT_EQ(diag->m_bDetailMode, 1);
    diag->m_btnDetailMode->click();
    EXPECT_EQ(diag->m_bDetailMode, 0);
    SecuritySettings().SetDefaults();
}

TEST_F(MotorPagesTest, DiagnosisCommandsQueueTheirCoils) {
    // Header row and name cells open nothing.
    motortest::ShowViewAtTab(*view, view->m_wndTab, 1);
    ASSERT_TRUE(diag->m_gridSummary->isVisible());
    DoubleClickShownCell(*diag->m_gridSummary, 0, 1);
    DoubleClickShownCell(*diag->m_gridSummary, 1, 0);
    EXPECT_TRUE(dialogs->prompts.empty());
    // A confirmed command asks first; No queues nothing.
    dialogs->messageAnswers = {orvi::MsgAnswer::No, orvi::MsgAnswer::Yes};
    diag->m_btnClearLearn->click();
    diag->m_btnPhaseOrder->click();
    ASSERT_EQ(dialogs->messages.size(), 2u);
    EXPECT_EQ(dialogs->messages[1].text, "Are you sure want to Set PhaseOrdering?");
    EXPECT_EQ(dialogs->messages[1].caption, "PhaseOrder");
    diag->m_btnGetSetting->click();
    EXPECT_TRUE(diag->IsRereadPending());
    diag->OnTimer(TIMER_DIAGNOSIS_REREAD);
    EXPECT_FALSE(diag->IsRereadPending());
    const std::vector<RequestRecord> q = Drain();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].nCommand, CMD_COIL_ON);
    EXPECT_EQ(q[0].nStart, 34);
    EXPECT_EQ(q[0].nEvent, EVT_CONTROL);
    EXPECT_EQ(q[1].nStart, 11);
    EXPECT_EQ(q[1].nEvent, EVT_NONE);
    EXPECT_EQ(q[1].nTag, 23);
    EXPECT_EQ(q[2].nCommand, CMD_READ_HOLDING);
    EXPECT_EQ(q[2].nStart, 264);
    EXPECT_EQ(q[2].nCount, 126);
    EXPECT_EQ(q[2].nTag, 23);
    EXPECT_EQ(dialogs->messages.size(), 2u);  // GET SETTING asks nothing
}

TEST_F(MotorPagesTest, ParameterAndCommissioningWritesReachTheDevice) {
    peers::TestSlave slave(peers::TestSlave::Kind::Tcp);
    ASSERT_TRUE(slave.Start()) << slave.Error();

    // Prompts: the administrator password that shows the detail grids, the
    // threshold grid's nominal current, the signal grid's learn iterations
    // (integer), a text that is no number (refused, nothing sent), then the commissioning.
    dialogs->promptAnswers = {QString("wald2864"), QString("12.5"), QString("40"), QString("abc"),
                              QString("400.0\n25.5\n50.0\n1480\n1.0\n100.0\n0")};
    motortest::ShowViewAtTab(*view, view->m_wndTab, 1);
    motortest::ClickWidget(diag->m_btnDetailMode);
    ASSERT_TRUE(diag->m_gridThresholds->isVisible());
    ASSERT_TRUE(diag->m_gridSignal->isVisible());
    motortest::DoubleClickCell(*diag->m_gridThresholds, 5, 1);
    motortest::DoubleClickCell(*diag->m_gridSignal, 11, 1);
    motortest::DoubleClickCell(*diag->m_gridThresholds, 1, 1);
    ASSERT_EQ(dialogs->prompts.size(), 4u);
    EXPECT_EQ(dialogs->prompts[1].label, "Motor Nominal Current");
    EXPECT_EQ(dialogs->prompts[1].initial, "0.000");
    EXPECT_EQ(diag->m_gridThresholds->GetItemText(5, 1), "12.5");
    motortest::ClickWidget(diag->m_btnCommission);
    ASSERT_EQ(dialogs->prompts.size(), 5u);
    EXPECT_EQ(dialogs->prompts[4].initial, "380.0\n0.0\n0.0\n1750\n0.0\n0.0\n1");

    // The threshold grid and the commissioning block go into the image at once; the
    // signal grid waits for the next poll.
    EXPECT_EQ(ReadRegister(kDevice, 292), 0x4148);
    EXPECT_EQ(ReadRegister(kDevice, 338), 0);
    EXPECT_EQ(ReadRegister(kDevice, 270), 0x43C8);
    EXPECT_EQ(ReadRegister(kDevice, 283), 0);
    ASSERT_EQ(g_RequestQueue[kDevice].Pending(), 3);
    ASSERT_FALSE(dialogs->MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs->MessageTexts().last().startsWith("Out of range: ")) << dialogs->MessageTexts().last().toStdString();

    SendToSlave(slave, 3);
    const RegValue regs[] = {
        {292, 0x4148}, {293, 0},      {338, 0x4220}, {339, 0},      {284, 0},      {285, 0},
        {270, 0x43C8}, {272, 0x41CC}, {274, 0x4248}, {276, 0x44B9}, {280, 0x42C8}, {282, 0},
        {283, 0},
    };
    ExpectHoldingRegisters(slave, regs);
}

TEST_F(MotorPagesTest, ComGridsShowTheImageAfterTag30) {
    CGridCtrl* g = com->m_gridCom;
    CGridCtrl* s = com->m_gridServer;
    const std::vector<QString> comTexts = {"",        "5",           "115200",      "Modbus Master", "16",
                                           "502",     "503",         "192.168.1.10", "255.255.255.0",
                                           "192.168.1.1", "42",     "1.2.3.4",     "-5",            "Enable"};
    for (int r = 1; r < 14; ++r) EXPECT_EQ(g->GetItemText(r, 2), comTexts[static_cast<size_t>(r)]) << r;
    EXPECT_EQ(s->GetItemText(1, 2), "tzr.example.com");
    EXPECT_EQ(s->GetItemText(2, 2), "8.8.8.8");
    EXPECT_EQ(s->GetItemText(6, 2), "502");
    EXPECT_EQ(s->GetItemText(8, 2), "Disable");
    EXPECT_EQ(s->GetItemText(9, 2), "Enable");
    EXPECT_EQ(s->GetItemText(11, 2), "Enable");
    EXPECT_EQ(g->GetCellType(2, 2), GridCellType::Combo);

    WriteRegister(kDevice, 118, 9);
    com->OnTimer(TIMER_COM_SETTING);
    EXPECT_EQ(g->GetItemText(1, 2), "5");
    g_nTagState[kDevice][30] = 3;
    com->OnTimer(TIMER_COM_SETTING);
    EXPECT_EQ(g->GetItemText(1, 2), "9");
    EXPECT_EQ(g_nTagState[kDevice][30], 0);

    motortest::ShowViewAtTab(*view, view->m_wndTab, 2);
    ASSERT_TRUE(g->isVisible());
    for (const auto& [typed, shown] : std::vector<std::pair<QString, QString>>{{"13", "12"}, {"-13", "-12"}, {"3", "3"}}) {
        motortest::EnterInCell(*g, 12, 2, typed);
        EXPECT_EQ(g->GetItemText(12, 2), shown) << typed.toStdString();
    }
    motortest::EnterInCell(*g, 11, 2, "10.0.0.99");
    EXPECT_EQ(g->GetItemText(11, 2), "10.0.0.99");
    EXPECT_EQ(g->GetItemText(12, 2), "3");

    com->m_btnRead->click();
    const std::vector<RequestRecord> q = Drain();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].nStart, 114);
    EXPECT_EQ(q[0].nCount, 18);
    EXPECT_EQ(q[0].nEvent, EVT_CONTROL);
    EXPECT_EQ(q[0].nTag, 30);
}

TEST_F(MotorPagesTest, ComWriteSendsTheCellsAndKeepsTheRest) {
    peers::TestSlave slave(peers::TestSlave::Kind::Tcp);
    ASSERT_TRUE(slave.Start()) << slave.Error();
    CGridCtrl* g = com->m_gridCom;
    CGridCtrl* s = com->m_gridServer;
    g->SetItemText(2, 2, "4800");
    g->SetItemText(3, 2, "modbus slave");
    g->SetItemText(7, 2, "10.0.5");          // three parts repeat the third
    g->SetItemText(12, 2, "9");
    s->SetItemText(1, 2, QString(32, 'a'));  // exactly 32 characters
    s->SetItemText(3, 2, "192.168.1.10");
    s->SetItemText(8, 2, "Enable");
    s->SetItemText(11, 2, "Disable");
    com->m_btnWrite->click();
    EXPECT_TRUE(dialogs->messages.empty());
    ASSERT_EQ(g_RequestQueue[kDevice].Pending(), 4);
    EXPECT_EQ(ReadRegister(kDevice, 120), 8);  // the image is left to the next poll
    SendToSlave(slave, 4);

    const RegValue regs[] = {
        {388, 42},     {142, 0x0403}, {143, 0x0201}, {144, 9},      {145, 1},      {114, 11},
        {115, 12},     {116, 13},     {117, 14},     {118, 5},      {119, 15},     {120, 2},
        {121, 0},      {122, 16},     {123, 77}, {126, 0x0505}, {127, 0x000A}, {128, 0x00FF},
        {390, 0x6161}, {405, 0x6161}, {406, 0x0808}, {408, 0x0A01}, {409, 0xA8C0}, {414, 502},
        {416, 0xAB0C}, {417, 77},
    };
    ExpectHoldingRegisters(slave, regs);
    EXPECT_EQ(g->GetItemText(2, 2), "4800");  // the cells keep the entries

    // A name over 32 characters is refused; the rest still goes out. (The link of the
    // send above started over; the blocks stand read again, as the next poll does.)
    // The send's thread polled until it stopped, so the image holds the domain name
    // as the page had it ("tz") or as the slave took it ("aa"): the name goes out as
    // the image holds it.
    motortest::MarkImageRead(kDevice);
    const uint16_t held = ReadRegister(kDevice, 390);
    ASSERT_TRUE(held == 0x7A74 || held == 0x6161) << held;
    s->SetItemText(1, 2, QString(33, 'b'));
    com->m_btnWrite->click();
    EXPECT_EQ(dialogs->MessageTexts(), QStringList{"Max Length 32!!"});
    const std::vector<RequestRecord> q = Drain();
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[3].nStart, 390);
    EXPECT_EQ(q[3].wData[0], SwapWord(held));  // wire byte order
}

}  // namespace

// A motor page part drawn while the poll stores one of its registers: the register
// was read as it was before (0), yet is marked known by the time the drawing ends.
// The page must take it as new at its next look and show it, never keep the
// start-up text a Write would take for a change the user made.
TEST(MotorPageWatch, ARegisterThePollBringsWhileAPartDrawsIsShownAtTheNextLook) {
    constexpr int kDev = 0;
    constexpr int kRegister = 75;
    ForgetKnownRegisters(kDev);
    CMotorPage page;
    page.m_nDevice = kDev;
    CGridCtrl grid(&page);
    grid.SetRowCount(1);
    grid.SetColumnCount(1);
    int held = 0;  // what the image holds
    bool pollDuringDraw = true;
    page.WatchImagePart({{&grid}, {{kRegister, 1}}, [&] {
                             grid.SetItemText(0, 0, QString::number(held));
                             if (!pollDuringDraw) return;
                             pollDuringDraw = false;
                             held = 4242;
                             MarkRegistersKnown(kDev, kRegister, 1);
                         }});
    EXPECT_TRUE(WaitFor([&] { return grid.GetItemText(0, 0) == "4242"; }, std::chrono::seconds(10)))
        << "the page still shows " << grid.GetItemText(0, 0).toStdString();
    ForgetKnownRegisters(kDev);
}
