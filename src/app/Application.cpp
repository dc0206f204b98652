#include "app/Application.h"

#include <QApplication>
#include <array>

#include "app/AppGlobals.h"
#include "app/DeviceView.h"
#include "app/MainFrame.h"
#include "app/ORVI_UtilityDoc.h"
#include "app/ViewKinds.h"
#include "factory/DlgCalibrationORVI.h"
#include "factory/DlgSettingORVI3100_QUON_Sheet.h"
#include "factory/DlgSettingORVI3500_QUON_Sheet.h"
#include "factory/DlgSettingORVI3600_QUON_Sheet.h"
#include "motor/MotorFormViews.h"
#include "platform/DialogLayer.h"
#include "settings/DlgSettingLegacy3500.h"
#include "settings/DlgSettingSheet.h"
#include "status/DlgStatusAllSheet.h"
#include "status/DlgStatusORVI3100.h"
#include "status/DlgStatusORVI3500.h"
#include "status/DlgStatusORVI3600.h"
#include "status/DlgVoltageORVI3600.h"
#include "trends/DlgWaveFormVDK_History.h"
#include "trends/RealTimeTrendView.h"
#include "trends/DlgWaveFormBNX.h"
#include "trends/DlgWaveFormTRELKOD.h"
#include "trends/DlgWaveFormVDK.h"
#include "trends/DlgWaveFormVDK_AlarmWave.h"

namespace {

std::array<ViewFactory, VIEW_KIND_COUNT>& Factories() {
    static std::array<ViewFactory, VIEW_KIND_COUNT> factories;
    return factories;
}

}  // namespace

void SetViewFactory(int kind, ViewFactory factory) {
    if (FindViewKind(kind) == nullptr) return;
    Factories()[kind] = std::move(factory);
}

const ViewFactory& GetViewFactory(int kind) {
    static const ViewFactory none;
    if (kind < 0 || kind >= VIEW_KIND_COUNT) return none;
    return Factories()[kind];
}

void RegisterViewFactories() {
    // Each view class adds its kind here as it joins the program, e.g.
    // SetViewFactory(VIEW_STATUS_3500, [] { return new CDlgStatusORVI3500; });
    RegisterStatusAllViews();
    RegisterSettingSheetViews();
    RegisterLegacy3500Views();
    SetViewFactory(VIEW_STATUS_3100, [] { return new CDlgStatusORVI3100; });
    SetViewFactory(VIEW_STATUS_3500, [] { return new CDlgStatusORVI3500; });
    SetViewFactory(VIEW_STATUS_3600, [] { return new CDlgStatusORVI3600; });
    SetViewFactory(VIEW_VOLTAGE_3600, [] { return new CDlgVoltageORVI3600; });
    SetViewFactory(VIEW_TREND_3500, [] { return new CDlgWaveFormORVI3500; });
    SetViewFactory(VIEW_TREND_3100, [] { return new CDlgWaveFormORVI3100; });
    SetViewFactory(VIEW_TREND_3600, [] { return new CDlgWaveFormORVI3600; });
    SetViewFactory(VIEW_HISTORY, [] { return new CDlgWaveFormVDK_History; });
    SetViewFactory(VIEW_FACTORY_3500, [] { return new CDlgSettingORVI3500_QUON_Sheet; });
    SetViewFactory(VIEW_FACTORY_3100, [] { return new CDlgSettingORVI3100_QUON_Sheet; });
    SetViewFactory(VIEW_FACTORY_3100_SPARE, [] { return new CDlgSettingORVI3100_QUON_Sheet; });
    SetViewFactory(VIEW_FACTORY_3600, [] { return new CDlgSettingORVI3600_QUON_Sheet; });
    SetViewFactory(VIEW_CALIB_3500, [] { return new CDlgCalibrationORVI3500; });
    SetViewFactory(VIEW_CALIB_3600, [] { return new CDlgCalibrationORVI3600; });
    RegisterMotorViews();
    SetViewFactory(VIEW_WAVE_BNX, [] { return new CDlgWaveFormBNX; });
    SetViewFactory(VIEW_WAVE_TRELKOD, [] { return new CDlgWaveFormTRELKOD; });
    SetViewFactory(VIEW_WAVE_VDK, [] { return new CDlgWaveFormVDK; });
    SetViewFactory(VIEW_ALARMWAVE_VDK, [] { return new CDlgWaveFormVDK_AlarmWave; });
}

CDeviceView* OpenDeviceView(int kind, CMainFrame* frame, int deviceNumber) {
    const ViewKindInfo* info = FindViewKind(kind);
    if (info == nullptr || frame == nullptr) return nullptr;

    const int height = ChildHeightOf(kind);
    const int width = ChildWidthOf(kind);
    if (IsFactoryViewKind(kind) && g_nAdminLevel != LOGIN_ADMIN && g_nAdminLevel != LOGIN_ADMIN_LIMITED) {
        orvi::ShowMessage("Please Admin Login", frame);
        return nullptr;
    }
    g_nChildHeight = height;
    g_nChildWidth = width;

    // The open view is looked up under the kind it registers with, so the kinds
    // that share a class also find their open view.
    const int device = ClampDeviceIndex(deviceNumber - 1);
    if (CDeviceView* open = TheDocument().View(device, info->nRegisterKind)) {
        frame->ActivateView(open);
        return open;
    }

    const ViewFactory& factory = GetViewFactory(kind);
    if (!factory) return nullptr;
    CDeviceView* view = factory();
    if (view == nullptr) return nullptr;
    frame->AddChildView(view);
    return view;
}

int RunApplication(QApplication& app) {
    QApplication::setOrganizationName("TZR AppWizard-Generated Applications");
    QApplication::setApplicationName(orvi::APP_CAPTION);
    RegisterViewFactories();

    CMainFrame frame;
    frame.show();
    return app.exec();
}
