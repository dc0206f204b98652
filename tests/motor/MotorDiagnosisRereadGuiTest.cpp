// The diagnosis page's re-read after GET SETTING runs from a timer: when the
// device's queue refuses it, "Control Fail" comes in a box that does not block, and
// nothing is queued; a button that the queue refuses gets the modal box.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <chrono>
#include <memory>

#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "motor/DlgSettingBNX.h"
#include "motor/DlgSettingSheetDiagnostic.h"
#include "platform/DialogLayer.h"
#include "support/GuiWait.h"
#include "peers/TestSlave.h"
#include "support/MotorTestSupport.h"

namespace {

using namespace std::chrono_literals;

constexpr int kDevice = 9;

class DiagnosisReread : public motortest::DeviceTest<kDevice> {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        motortest::ClearDevice(kDevice);
        view = std::make_unique<CDlgSettingBNX>();
        view->show();
        diag = dynamic_cast<CDlgSettingSheetDiagnostic*>(view->Page(1));
        ASSERT_NE(diag, nullptr);
    }
    void TearDown() override {
        view.reset();
        DeviceTest::TearDown();
    }
    // Fills the device's queue until it refuses.
    static void FillQueue() {
        RequestRecord r;
        r.nCommand = CMD_READ_HOLDING;
        r.nStart = 0;
        r.nCount = 1;
        while (g_RequestQueue[kDevice].PushRequest(r) == 0) {
        }
    }
    std::unique_ptr<CDlgSettingBNX> view;
    CDlgSettingSheetDiagnostic* diag = nullptr;
};

TEST_F(DiagnosisReread, ARefusedRereadFromTheTimerShowsControlFailWithoutBlocking) {
    diag->m_btnGetSetting->click();
    ASSERT_EQ(g_RequestQueue[kDevice].Pending(), 1);  // the coil
    ASSERT_TRUE(diag->IsRereadPending());
    FillQueue();
    const int full = g_RequestQueue[kDevice].Pending();

    ASSERT_TRUE(WaitFor([&] { return !diag->IsRereadPending(); }, 10s)) << "the re-read timer fires";
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].text, "Control Fail");
    EXPECT_FALSE(dialogs->messages[0].modal);
    EXPECT_EQ(g_RequestQueue[kDevice].Pending(), full);

    // A click that the full queue refuses asks for the user's attention.
    diag->m_btnGetSetting->click();
    ASSERT_EQ(dialogs->messages.size(), 2u);
    EXPECT_EQ(dialogs->messages[1].text, "Control Fail");
    EXPECT_TRUE(dialogs->messages[1].modal);
}

TEST_F(DiagnosisReread, TheRereadFromTheTimerQueuesTheWholeBlockSilently) {
    diag->m_btnGetSetting->click();
    ASSERT_TRUE(WaitFor([&] { return !diag->IsRereadPending(); }, 10s)) << "the re-read timer fires";
    const std::vector<RequestRecord> q = motortest::Drain(kDevice);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[1].nCommand, CMD_READ_HOLDING);
    EXPECT_EQ(q[1].nStart, 264);
    EXPECT_EQ(q[1].nCount, 126);
    EXPECT_EQ(q[1].nTag, 23);
    EXPECT_TRUE(dialogs->messages.empty());
}

// A 5200 on a standard libmodbus slave, which refuses to read 126 registers in one
// request: its poll fills the diagnosis block 264..389 all the same, the page shows
// the device's values when opened, and after GET SETTING what the device holds then.
class DiagnosisFromSlave : public motortest::DeviceTest<kDevice> {};

TEST_F(DiagnosisFromSlave, ThePolledBlockIsShownAndRefreshedAfterGetSetting) {
    constexpr int kStart = 264;
    constexpr int kCount = 126;
    motortest::SlaveLink link(kDevice);
    ASSERT_TRUE(link.StartSlave());
    const auto fill = [&](uint16_t high) {
        std::vector<uint16_t> values;
        for (int i = 0; i < kCount; ++i) values.push_back(static_cast<uint16_t>(high | i));
        link.Slave().SetHoldingRegisters(kStart, values);
        return values;
    };
    const auto shown = [&](const CDlgSettingSheetDiagnostic& page) {
        return std::vector<uint16_t>(page.m_Diagnostic.begin(), page.m_Diagnostic.begin() + kCount);
    };
    const std::vector<uint16_t> first = fill(0x4100);
    ASSERT_TRUE(link.Connect()) << "the poll did not fill the image from the slave";

    CDlgSettingBNX view;
    auto* page = dynamic_cast<CDlgSettingSheetDiagnostic*>(view.Page(1));
    ASSERT_NE(page, nullptr);
    motortest::ShowViewAtTab(view, view.m_wndTab, 1);
    EXPECT_EQ(shown(*page), first);

    const std::vector<uint16_t> second = fill(0x4200);
    motortest::ClickWidget(page->m_btnGetSetting);
    EXPECT_TRUE(link.WaitUntil([&] { return shown(*page) == second; }, 20s)) << "the page did not refresh";
    EXPECT_TRUE(dialogs->messages.empty());
}

}  // namespace
