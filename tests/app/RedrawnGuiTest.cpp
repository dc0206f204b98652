// Views that draw the register image as they are built redraw it later only when
// something new arrives: registers read after the view opened, or the answer to
// the view's own read. They say so (Redrawn), so that whoever waits for them waits
// for that event and not for a time; and the redraw shows the new image.

#include <QApplication>
#include <QStringList>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "app/AppGlobals.h"
#include "app/ViewKinds.h"
#include "comm/DeviceState.h"
#include "comm/KnownRegisters.h"
#include "platform/GridCtrl.h"
#include "settings/DlgSettingLegacy3500.h"
#include "support/GuiWait.h"

namespace {

void StoreEveryRegister(int device, uint16_t word) {
    std::vector<uint16_t> all(REGS_PER_DEVICE, word);
    StoreRegisters(device, 0, all.data(), REGS_PER_DEVICE);
}

// Every cell of every grid on the view, in order.
QStringList GridTexts(const QWidget* view) {
    QStringList texts;
    for (const CGridCtrl* grid : view->findChildren<CGridCtrl*>())
        for (int r = 0; r < grid->GetRowCount(); ++r)
            for (int c = 0; c < grid->GetColumnCount(); ++c) texts << grid->GetItemText(r, c);
    return texts;
}

struct NewImageCase {
    const char* name;
    int kind;
    // What reaches the image after the view opened (a word large enough to show
    // in every format, 0x4701 as the high word of a float is 33025).
    std::function<void(int device)> arrive;
};

void PrintTo(const NewImageCase& c, std::ostream* os) { *os << c.name; }

class NewImage : public ::testing::TestWithParam<NewImageCase>, public ShellFixture {
protected:
    void TearDown() override {
        StoreEveryRegister(0, 0);
        ForgetKnownRegisters(0);
        for (int tag = 0; tag < MAX_TAG; ++tag) g_nTagState[0][tag] = 0;
        g_nAdminLevel = LOGIN_NONE;
    }
};

TEST_P(NewImage, IsRedrawnAndAnnounced) {
    const NewImageCase& c = GetParam();
    RegisterViewFactories();
    auto frame = MakeFrame();
    g_nAdminLevel = LOGIN_ADMIN;
    g_nSelectDevice = 0;
    StoreEveryRegister(0, 0);
    ForgetKnownRegisters(0);
    for (int tag = 0; tag < MAX_TAG; ++tag) g_nTagState[0][tag] = 0;

    CDeviceView* view = OpenDeviceView(c.kind, frame.get(), 1, "view");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitFor([view] { return view->isVisible(); }, std::chrono::seconds(30)));
    QApplication::processEvents();
    const QStringList before = GridTexts(view);
    int redraws = 0;
    QObject::connect(view, &CDeviceView::Redrawn, view, [&redraws] { ++redraws; });

    c.arrive(0);
    ASSERT_TRUE(WaitFor([&redraws] { return redraws > 0; }, std::chrono::seconds(30)))
        << FindViewKind(c.kind)->szClass << " never said it redrew";
    EXPECT_NE(GridTexts(view), before) << FindViewKind(c.kind)->szClass << " announced a redraw but shows what it showed";
}

void ReadFromDevice(int device) {
    StoreEveryRegister(device, 0x4701);
    MarkRegistersKnown(device, 0, REGS_PER_DEVICE);
}

void AnswerRead(int device, int tag) {
    StoreEveryRegister(device, 0x4701);
    g_nTagState[device][tag] = 3;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NewImage,
    ::testing::Values(
        NewImageCase{"MotorSettingsReadAfterOpening", VIEW_SETTING_BNX, ReadFromDevice},
        NewImageCase{"Legacy3500DemandAnswered", VIEW_DEMAND_3500,
                     [](int device) { AnswerRead(device, TAG_LEGACY_DEMAND_3500); }},
        NewImageCase{"Legacy3500FeederAnswered", VIEW_FEEDER_3500,
                     [](int device) { AnswerRead(device, TAG_LEGACY_FEEDER_3500); }}),
    [](const ::testing::TestParamInfo<NewImageCase>& info) { return std::string(info.param.name); });

}  // namespace
