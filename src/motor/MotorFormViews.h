#pragma once
// The motor-monitor views of the other view families that are forms only: each is
// a plain form on its template whose controls stay unbound and empty. They handle
// no message, query nothing and send nothing, and they do not enter the table of
// open views (so opening the kind again gives another window). Nothing in the
// device tree opens their kinds; the factories let them be made all the same.
//
//   CDlgStatusTRELKOD     kind 2   grids 1120 and 1054, hidden static 1121
//   CDlgSettingTRELKOD    kind 5   tab control 1127, no pages
//   CDlgEventListVDK      kind 11  no controls
//   CDlgEventListTRELKOD  kind 12  two grid objects that are never shown
//   CDlgAlarmVDK          kind 14  the alarm template's seven grids and hidden button 1161
//   CDlgAlarmTRELKOD      kind 15  as kind 14

#include <memory>
#include <span>

#include "app/DeviceView.h"

class CGridCtrl;

// One control of a form's template.
struct MotorFormControl {
    enum class Type { Grid, Tab, HiddenStatic, HiddenButton };
    Type type;
    const char* name;  // object name, "IDC_<kind of control>_<id>"
};

class CMotorFormView : public CDeviceView {
    Q_OBJECT
public:
    ~CMotorFormView() override;

protected:
    CMotorFormView(int viewKind, const char* className, std::span<const MotorFormControl> controls,
                   QWidget* parent);
};

class CDlgStatusTRELKOD : public CMotorFormView {
    Q_OBJECT
public:
    explicit CDlgStatusTRELKOD(QWidget* parent = nullptr);
};

class CDlgSettingTRELKOD : public CMotorFormView {
    Q_OBJECT
public:
    explicit CDlgSettingTRELKOD(QWidget* parent = nullptr);
};

class CDlgEventListVDK : public CMotorFormView {
    Q_OBJECT
public:
    explicit CDlgEventListVDK(QWidget* parent = nullptr);
};

class CDlgEventListTRELKOD : public CMotorFormView {
    Q_OBJECT
public:
    explicit CDlgEventListTRELKOD(QWidget* parent = nullptr);
    ~CDlgEventListTRELKOD() override;
    // Held, never created as windows of the form.
    std::unique_ptr<CGridCtrl> m_gridProtection;
    std::unique_ptr<CGridCtrl> m_gridDiagnostic;
};

class CDlgAlarmVDK : public CMotorFormView {
    Q_OBJECT
public:
    explicit CDlgAlarmVDK(QWidget* parent = nullptr);
};

class CDlgAlarmTRELKOD : public CMotorFormView {
    Q_OBJECT
public:
    explicit CDlgAlarmTRELKOD(QWidget* parent = nullptr);
};

// Sets the view factories of every motor-monitor view kind (0 to 5, 10 to 15).
void RegisterMotorViews();
