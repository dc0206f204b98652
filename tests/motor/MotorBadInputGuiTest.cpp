// Bad texts typed and pasted into every kind of editable cell of the motor-monitor
// setting pages (protection, communication, motor and alarm, phase order): each is
// refused with one message naming the row, the cell shows what it showed, and
// nothing of it reaches the register image or the device's request queue.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "app/AppGlobals.h"
#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "motor/DlgSettingBNX.h"
#include "motor/DlgSettingSheetComSetting.h"
#include "motor/DlgSettingSheetMotorAndAlarm.h"
#include "motor/DlgSettingSheetPhaseOrder.h"
#include "motor/DlgSettingSheetProtection.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"
#include "support/BadInputCheck.h"
#include "support/MotorTestSupport.h"

namespace {

// Feeds unacceptable texts into cells of the setting pages and checks that each is refused without
// a trace. A test builds the whole settings view, brings one tab to the front, and hands a table
// of cases to ExpectAllRefused, which tries each text once typed and once pasted. The probe gives
// the checker the device, the message texts so far and a copy of the register image. The queue
// must be drained after any valid entry made as preparation.
constexpr int kDevice = 5;
using badinput::Case;

class MotorBadInput : public motortest::DeviceTest<kDevice> {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        motortest::ClearDevice(kDevice);
    }
    // The messages and the image are passed as functions, so the checker can read them at the
    // moment it needs them, before and after an attempt. The image copy covers registers 0 up to,
    // but not including, kImageEnd.
    badinput::Probe Probe() {
        return {kDevice, [this] { return dialogs->MessageTexts(); }, [] {
                    std::vector<uint16_t> image(motortest::kImageEnd);
                    CopyRegisters(kDevice, 0, motortest::kImageEnd, image.data());
                    return image;
                }};
    }
    void ExpectAllRefused(std::initializer_list<Case> cases) {
        for (const Case& c : cases)
            for (badinput::Way way : {badinput::Way::Typed, badinput::Way::Pasted})
                badinput::ExpectRefused(c, way, Probe());
    }
};

// The escaped bytes are a single four-byte UTF-8 character, for which code page 949 has no code.
const char* const kNoCp949 = "Pump \xF0\x9F\x98\x80";

}  // namespace

TEST_F(MotorBadInput, ProtectionAndCommunicationPagesRefuseWhatNoCellHolds) {
    CDlgSettingBNX view;
    auto* protection = dynamic_cast<CDlgSettingSheetProtection*>(view.Page(0));
    auto* com = dynamic_cast<CDlgSettingSheetComSetting*>(view.Page(2));
    // Page() numbers match the tab numbers used below; a page of another type gives null here and
    // ends the test before it is dereferenced.
    ASSERT_NE(protection, nullptr);
    ASSERT_NE(com, nullptr);

    motortest::ShowViewAtTab(view, view.m_wndTab, 0);
    CGridCtrl* basic = protection->m_gridBasic;
    CGridCtrl* protect = protection->m_gridProtect;
    // Overcurrent and stall protection switched on open their rows.
    for (int row : {1, 7}) {
        // Fatal, because option 1 is read next and needs a list of at least two.
        ASSERT_GE(protect->GetItemOptions(row, 1).size(), 2) << row;
        userinput::EnterInCell(*protect, row, 1, protect->GetItemOptions(row, 1)[1]);
    }
    // The two valid entries above may have queued requests of their own; they are removed so that
    // they are not taken for the result of a refused text.
    motortest::Drain(kDevice);
    // The texts fail for different reasons: 12abc only begins as a number, 70000 exceeds the 65535
    // of a 16-bit register, and 1e39 exceeds the largest float, about 3.4e38.
    ExpectAllRefused({
        {basic, 6, 1, "abc", "Time to Run"},
        {basic, 6, 1, "12abc", "Time to Run"},
        {basic, 6, 1, "70000", "Time to Run"},
        {basic, 6, 1, "-1", "Time to Run"},
        {basic, 3, 1, "1e39", "CT ratio"},
        {basic, 3, 1, "inf", "CT ratio"},
        {basic, 3, 1, "nan", "CT ratio"},
        {basic, 1, 1, "55 Hz", nullptr, 0},
        {protect, 3, 1, "70", "OverCurrent Duration"},
        {protect, 3, 1, "1.5s", "OverCurrent Duration"},
        {protect, 8, 1, "7000", "Stall Threshold"},
    });

    motortest::ShowViewAtTab(view, view.m_wndTab, 2);
    CGridCtrl* g = com->m_gridCom;
    CGridCtrl* server = com->m_gridServer;
    // Addresses need exactly four parts. Some parsers accept shorter forms such as 192.168.7, so
    // both three and five parts are tried.
    ExpectAllRefused({
        {g, 1, 2, "abc", nullptr, 1},
        {g, 1, 2, "70000", nullptr, 1},
        {g, 1, 2, "1.5e3", nullptr, 1},
        {g, 7, 2, "-1", nullptr, 1},  // never 255.255.255.255
        {g, 7, 2, "192.168.7", nullptr, 1},
        {g, 7, 2, "1.2.3.4.5", nullptr, 1},
        {g, 10, 2, "-1", nullptr, 1},
        {g, 12, 2, "x", nullptr, 1},
        {g, 2, 2, "115201", nullptr, 1},
        {g, 13, 2, "On", nullptr, 1},
        {server, 1, 2, kNoCp949, nullptr, 1},
        {server, 2, 2, "8.8.8", nullptr, 1},
    });
}

TEST_F(MotorBadInput, MotorAlarmAndPhaseOrderPagesRefuseWhatNoCellHolds) {
    CDlgSettingVDK view;
    auto* motor = dynamic_cast<CDlgSettingSheetMotorAndAlarm*>(view.Page(3));
    auto* phase = dynamic_cast<CDlgSettingSheetPhaseOrder*>(view.Page(4));
    ASSERT_NE(motor, nullptr);
    ASSERT_NE(phase, nullptr);

    motortest::ShowViewAtTab(view, view.m_wndTab, 3);
    CGridCtrl* g = motor->m_gridMotor;
    CGridCtrl* alarm = motor->m_gridAlarm;
    // A value in hundredths is stored times 100, so 655.36 would need 65536, one more than a
    // 16-bit register holds. 1.5e3 is refused although it equals 1500.
    ExpectAllRefused({
        {g, 4, 1, "abc", nullptr, 0},       // BPFI, hundredths
        {g, 4, 1, "655.36", nullptr, 0},
        {g, 18, 1, "-1", nullptr, 0},       // Motor RPM
        {g, 18, 1, "1.5e3", nullptr, 0},
        {g, 3, 1, kNoCp949, nullptr, 0},    // Bearing NUM
        {alarm, 7, 1, "inf", nullptr, 0},
        {alarm, 8, 1, "70000", nullptr, 0},
    });

    motortest::ShowViewAtTab(view, view.m_wndTab, 4);
    ExpectAllRefused({{phase->m_gridPhase, 1, 1, "vr", nullptr, 0}, {phase->m_gridPhase, 4, 1, "Vr", nullptr, 0}});
}
