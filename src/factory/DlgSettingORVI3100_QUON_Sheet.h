#pragma once
// The factory view of the 3100 meter (view kind 43; the spare kind 26 opens the same
// view): a tab control with the calibration page (shown only at the full
// administrator level, yet created and running at every level) and the energy page.
// The view itself has no timer and queues nothing; the pages do.

#include <QWidget>

#include "app/DeviceView.h"

class QTabWidget;
class CDlgSettingORVI3100_QUON_Sheet_CAL;

inline constexpr const char* TAB_3100_CALIBRATION = "Calibration ";
inline constexpr const char* TAB_3100_KWH = "KWH         ";

class CDlgSettingORVI3100_QUON_Sheet : public CDeviceView {
    Q_OBJECT
public:
    explicit CDlgSettingORVI3100_QUON_Sheet(QWidget* parent = nullptr);
    ~CDlgSettingORVI3100_QUON_Sheet() override;

    CDlgSettingORVI3100_QUON_Sheet_CAL* m_pageCalibration = nullptr;
    QWidget* m_pageKwh = nullptr;

    QTabWidget* m_wndTab = nullptr;
    int m_bInitialised = 0;

    void OnInitialUpdate();
    // Lays the tab control and the pages' grids out for a client area of cx x cy;
    // 0 x 0 takes the right and bottom of the view's own rectangle.
    void OnSize(int cx, int cy);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // One function per tab.
    void CreateCalibrationPage();
    void CreateEnergyPage();
    void LayoutCalibrationPage(int right, int bottom);
    void LayoutEnergyPage(int right, int bottom);
};
