// The top of the program: the one list that fills the table of view factories,
// opening device views as child windows of the main frame, and the program's start.
#include "app/Application.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "app/AlarmMessageBox.h"
#include "app/AppGlobals.h"
#include "app/DeviceView.h"
#include "app/ORVI_UtilityDoc.h"
#include "app/ViewKinds.h"
#include "comm/DeviceState.h"
#include "app/DlgIP_Finder.h"
#include "factory/DlgCalibrationORVI.h"
#include "factory/DlgSettingORVI3100_QUON_Sheet.h"
#include "factory/DlgSettingORVI3500_QUON_Sheet.h"
#include "factory/DlgSettingORVI3600_QUON_Sheet.h"
#include "motor/MotorFormViews.h"
#include "platform/DialogLayer.h"
#include "settings/DlgSettingLegacy3500.h"
#include "settings/DlgSettingSheet.h"
#include "shell/MainFrame.h"
#include "status/DlgStatusAllSheet.h"
#include "status/DlgStatusORVI3100.h"
#include "status/DlgStatusORVI3500.h"
#include "status/DlgStatusORVI3600.h"
#include "status/DlgVoltageORVI3600.h"
#include "trends/DlgWaveFormBNX.h"
#include "trends/DlgWaveFormTRELKOD.h"
#include "trends/DlgWaveFormVDK.h"
#include "trends/DlgWaveFormVDK_AlarmWave.h"
#include "trends/DlgWaveFormVDK_History.h"
#include "trends/RealTimeTrendView.h"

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

CDeviceView* OpenDeviceView(int kind, CMainFrame* frame, int deviceNumber, const std::optional<std::string>& title) {
    const ViewKindInfo* info = FindViewKind(kind);
    if (info == nullptr || frame == nullptr) return nullptr;
    if (title) frame->m_strChildTitle = *title;

    const int height = ChildHeightOf(kind);
    const int width = ChildWidthOf(kind);
    if (IsFactoryViewKind(kind) && g_nAdminLevel != LOGIN_ADMIN && g_nAdminLevel != LOGIN_ADMIN_LIMITED) {
        orvi::ShowMessage("Please Admin Login", frame);
        return nullptr;
    }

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
    frame->AddChildView(view, frame->m_strChildTitle, width, height);
    return view;
}

CDeviceView* CMainFrame::OpenView(int kind, int deviceNumber) { return OpenDeviceView(kind, this, deviceNumber); }

namespace {

// Test hook: ORVI_TEST_STEPS names commands, comma-separated, that the program
// runs one after the other, STEP_PAUSE_MS apart, once its window is shown, so
// that a test can drive the real program as a child process: "online" (waits
// until the first device is online), "viewer" (View > Communication Frame),
// "status" (Device > Status View), "view:<kind>" (opens that view of the first
// device), "alarm" (the alarm pop-up), "finder" (Device > IP Finder with SCAN
// clicked), "exit" (File > Exit), "close" (the window system's close request).
// Unset, nothing happens.
constexpr int STEP_PAUSE_MS = 700;

void RunTestSteps(CMainFrame* frame, QStringList steps) {
    if (steps.isEmpty()) return;
    if (steps.first() == "online" && g_nConnectState[0] != CONN_ONLINE) {
        QTimer::singleShot(100, frame, [frame, steps] { RunTestSteps(frame, steps); });
        return;
    }
    const QString step = steps.takeFirst();
    // The next step is timed before this one runs, so that it also runs inside
    // the event loop of a modal dialog this step opens.
    QTimer::singleShot(STEP_PAUSE_MS, frame, [frame, steps] { RunTestSteps(frame, steps); });
    if (step == "viewer") {
        frame->OnCommunicationFrame();
    } else if (step == "status") {
        frame->OnStatusView();
    } else if (step.startsWith("view:")) {
        g_nSelectDevice = 0;
        OpenDeviceView(step.mid(5).toInt(), frame, 1, "view");
    } else if (step == "alarm") {
        if (g_pAlarmBox != nullptr) g_pAlarmBox->ShowAlarm("Meter A");
    } else if (step == "finder") {
        QTimer::singleShot(0, frame, [] {
            if (auto* finder = qobject_cast<CDlgIP_Finder*>(QApplication::activeModalWidget()))
                finder->m_btnScan->click();
        });
        frame->OnIpFinder();
    } else if (step == "exit") {
        frame->Action(ID_APP_EXIT)->trigger();
    } else if (step == "close") {
        frame->windowHandle()->close();
    }
}

}  // namespace

int RunApplication(QApplication& app) {
    QApplication::setOrganizationName("TZR AppWizard-Generated Applications");
    QApplication::setApplicationName(orvi::APP_CAPTION);
    InstallFontFallbacks();
    RegisterViewFactories();

    MainFrameOptions options;
    options.endProgramOnClose = true;
    CMainFrame frame(options);
    frame.show();
    const QString steps = qEnvironmentVariable("ORVI_TEST_STEPS");
    if (!steps.isEmpty()) {
        QTimer::singleShot(STEP_PAUSE_MS, &frame,
                           [&frame, steps] { RunTestSteps(&frame, steps.split(',', Qt::SkipEmptyParts)); });
    }
    return app.exec();
}
