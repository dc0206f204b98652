/*
 * Builds placeholder forms from small control tables and registers the factories for all motor
 * view kinds. A form class passes its kind, name and table to CMotorFormView, whose constructor
 * does the whole job: it takes the form out of the document's table, creates the listed controls
 * and stacks the visible ones. RegisterMotorViews only stores the factories; a view is built when
 * its factory is called.
 */
#include "motor/MotorFormViews.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/Application.h"
#include "app/ORVI_UtilityDoc.h"
#include "app/ViewKinds.h"
#include "motor/DlgAlarmBNX.h"
#include "motor/DlgEventListBNX.h"
#include "motor/DlgSettingBNX.h"
#include "motor/DlgStatusVDK.h"
#include "platform/GridCtrl.h"

namespace {

using T = MotorFormControl::Type;

// The order of a table is the order in which its visible controls are stacked from top to bottom.
const MotorFormControl kStatusControls[] = {
    {T::Grid, "IDC_GRID_1120"}, {T::Grid, "IDC_GRID_1054"}, {T::HiddenStatic, "IDC_STATIC_1121"}};
const MotorFormControl kSettingControls[] = {{T::Tab, "IDC_TAB_1127"}};
const MotorFormControl kAlarmControls[] = {
    {T::Grid, "IDC_GRID_1128"}, {T::Grid, "IDC_GRID_1129"}, {T::Grid, "IDC_GRID_1130"},
    {T::Grid, "IDC_GRID_1131"}, {T::Grid, "IDC_GRID_1132"}, {T::Grid, "IDC_GRID_1133"},
    {T::Grid, "IDC_GRID_1134"}, {T::HiddenButton, "IDC_BTN_1161"}};

}  // namespace

CMotorFormView::CMotorFormView(int viewKind, const char* className, std::span<const MotorFormControl> controls,
                               QWidget* parent)
    : CDeviceView(viewKind, parent) {
    // These forms stay out of the table of open views.
    TheDocument().Unregister(this, m_nDevice, m_nViewKind);
    // The object name is the class name passed in, so forms that share one table can still be told
    // apart.
    setObjectName(className);
    auto* layout = new QVBoxLayout(this);
    for (const MotorFormControl& c : controls) {
        QWidget* w = nullptr;
        // The switch handles all four types, so w is set when it is used below. A new type needs
        // its own case here, or setObjectName is called on a null pointer.
        switch (c.type) {
        case T::Grid: w = new CGridCtrl(this); break;
        case T::Tab: w = new QTabWidget(this); break;
        case T::HiddenStatic: w = new QLabel(this); break;
        case T::HiddenButton: w = new QPushButton(this); break;
        }
        w->setObjectName(c.name);
        // Hidden controls stay out of the layout and take no space, but they are children of the
        // form, can be found by name and are deleted with it.
        if (c.type == T::HiddenStatic || c.type == T::HiddenButton) {
            w->setEnabled(false);
            w->hide();
        } else {
            layout->addWidget(w);
        }
    }
}

CMotorFormView::~CMotorFormView() = default;

CDlgStatusTRELKOD::CDlgStatusTRELKOD(QWidget* parent)
    : CMotorFormView(VIEW_STATUS_TRELKOD, "CDlgStatusTRELKOD", kStatusControls, parent) {}

CDlgSettingTRELKOD::CDlgSettingTRELKOD(QWidget* parent)
    : CMotorFormView(VIEW_SETTING_TRELKOD, "CDlgSettingTRELKOD", kSettingControls, parent) {}

CDlgEventListVDK::CDlgEventListVDK(QWidget* parent)
    : CMotorFormView(VIEW_EVENTLIST_VDK, "CDlgEventListVDK", {}, parent) {}

// The empty table gives the form no controls. The two grids are made without a parent, so the
// unique_ptr members are their sole owners and Qt does not delete them a second time.
CDlgEventListTRELKOD::CDlgEventListTRELKOD(QWidget* parent)
    : CMotorFormView(VIEW_EVENTLIST_TRELKOD, "CDlgEventListTRELKOD", {}, parent),
      m_gridProtection(std::make_unique<CGridCtrl>()), m_gridDiagnostic(std::make_unique<CGridCtrl>()) {}

// Defined here because the header only declares CGridCtrl, and unique_ptr needs the complete type
// to delete it.
CDlgEventListTRELKOD::~CDlgEventListTRELKOD() = default;

CDlgAlarmVDK::CDlgAlarmVDK(QWidget* parent)
    : CMotorFormView(VIEW_ALARM_VDK, "CDlgAlarmVDK", kAlarmControls, parent) {}

CDlgAlarmTRELKOD::CDlgAlarmTRELKOD(QWidget* parent)
    : CMotorFormView(VIEW_ALARM_TRELKOD, "CDlgAlarmTRELKOD", kAlarmControls, parent) {}

// The views are created without a parent. A kind has to be registered here before its factory can
// be used, so this must run before the first motor view is opened by kind.
void RegisterMotorViews() {
    SetViewFactory(VIEW_STATUS_BNX, [] { return new CDlgStatusBNX; });
    SetViewFactory(VIEW_STATUS_VDK, [] { return new CDlgStatusVDK; });
    SetViewFactory(VIEW_STATUS_TRELKOD, [] { return new CDlgStatusTRELKOD; });
    SetViewFactory(VIEW_SETTING_BNX, [] { return new CDlgSettingBNX; });
    SetViewFactory(VIEW_SETTING_VDK, [] { return new CDlgSettingVDK; });
    SetViewFactory(VIEW_SETTING_TRELKOD, [] { return new CDlgSettingTRELKOD; });
    SetViewFactory(VIEW_EVENTLIST_BNX, [] { return new CDlgEventListBNX; });
    SetViewFactory(VIEW_EVENTLIST_VDK, [] { return new CDlgEventListVDK; });
    SetViewFactory(VIEW_EVENTLIST_TRELKOD, [] { return new CDlgEventListTRELKOD; });
    SetViewFactory(VIEW_ALARM_BNX, [] { return new CDlgAlarmBNX; });
    SetViewFactory(VIEW_ALARM_VDK, [] { return new CDlgAlarmVDK; });
    SetViewFactory(VIEW_ALARM_TRELKOD, [] { return new CDlgAlarmTRELKOD; });
}
