#pragma once
// The factory view of the 3600 meter (view kind 54): a tab control with the
// calibration page (shown only at the full administrator level, yet created and
// running at every level), the energy page and the demand page; the export energy
// page is created without a tab. The view itself has no timer and queues nothing.

#include <QWidget>

#include "app/DeviceView.h"

class QTabWidget;
class CDlgSettingORVI3600_QUON_Sheet_CAL;

inline constexpr const char* TAB_3600_CALIBRATION = "Calibration  ";
inline constexpr const char* TAB_3600_KWH = "kWh          ";
inline constexpr const char* TAB_3600_DEMAND = "Demand       ";

class CDlgSettingORVI3600_QUON_Sheet : public CDeviceView {
    Q_OBJECT
public:
    explicit CDlgSettingORVI3600_QUON_Sheet(QWidget* parent = nullptr);
    ~CDlgSettingORVI3600_QUON_Sheet() override;

    CDlgSettingORVI3600_QUON_Sheet_CAL* m_pageCalibration = nullptr;
    QWidget* m_pageKwh = nullptr;
    QWidget* m_pageKwhExport = nullptr;  // never shown
    QWidget* m_pageDemand = nullptr;

    QTabWidget* m_wndTab = nullptr;
    int m_bInitialised = 0;

    void OnInitialUpdate();
    void OnSize(int cx, int cy);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // One function per page.
    void CreateCalibrationPage();
    void CreateEnergyPage();
    void CreateExportEnergyPage();
    void CreateDemandPage();
    void LayoutCalibrationPage(int right, int bottom);
    void LayoutEnergyPage(int right, int bottom);
    void LayoutExportEnergyPage(int right, int bottom);
    void LayoutDemandPage(int right, int bottom);
};
