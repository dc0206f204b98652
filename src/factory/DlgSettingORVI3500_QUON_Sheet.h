#pragma once
// The factory view of the 3500 and 3512 meters (view kind 37): a tab control with
// the calibration page (shown only at the full administrator level, yet created
// and running at every level), the import and export energy pages and the demand
// page. The view itself has no timer and queues nothing; the pages do.

#include <QWidget>

#include "app/DeviceView.h"

class QTabWidget;
class CDlgSettingORVI3500_QUON_Sheet_CAL;
class CDlgSettingORVI3500_QUON_Sheet_KWH;
class CDlgSettingORVI3500_QUON_Sheet_KWH_EXPORT;
class CDlgSettingORVI3500_QUON_Sheet_Demand;

inline constexpr const char* TAB_3500_CALIBRATION = "Calibration  ";
inline constexpr const char* TAB_3500_IMPORT_KWH = "Import   kWh ";
inline constexpr const char* TAB_3500_EXPORT_KWH = "Export   kWh ";
inline constexpr const char* TAB_3500_DEMAND = "Demand       ";

// Sets the control's right and bottom (parent coordinates), keeping left and top.
void ResizeControlTo(QWidget* control, int right, int bottom);
// The same with the top moved to 160.
void ResizeControlBelowTabs(QWidget* control, int right, int bottom);

class CDlgSettingORVI3500_QUON_Sheet : public CDeviceView {
    Q_OBJECT
public:
    explicit CDlgSettingORVI3500_QUON_Sheet(QWidget* parent = nullptr);
    ~CDlgSettingORVI3500_QUON_Sheet() override;

    // The pages, in tab order.
    CDlgSettingORVI3500_QUON_Sheet_CAL* m_pageCalibration = nullptr;
    CDlgSettingORVI3500_QUON_Sheet_KWH* m_pageKwh = nullptr;
    CDlgSettingORVI3500_QUON_Sheet_KWH_EXPORT* m_pageKwhExport = nullptr;
    CDlgSettingORVI3500_QUON_Sheet_Demand* m_pageDemand = nullptr;

    QTabWidget* m_wndTab = nullptr;
    int m_bInitialised = 0;

    void OnInitialUpdate();
    // Lays the tab control and the pages' grids out for a client area of cx x cy;
    // 0 x 0 takes the right and bottom of the view's own rectangle.
    void OnSize(int cx, int cy);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // One function per tab: create the page (a child of the tab control), lay it out.
    void CreateCalibrationPage();
    void CreateImportEnergyPage();
    void CreateExportEnergyPage();
    void CreateDemandPage();
    void LayoutCalibrationPage(int right, int bottom);
    void LayoutImportEnergyPage(int right, int bottom);
    void LayoutExportEnergyPage(int right, int bottom);
    void LayoutDemandPage(int right, int bottom);
};
