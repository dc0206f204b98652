#pragma once
// The stand-alone calibration views of the 3500 and the 3600: the reference edits,
// step buttons and WRITE of the meter's calibration page without REPORT and the
// MAC/serial setting, and a grid of three rows (phases R, S, T) per measuring chip
// painted against the tolerance bands. The views show what the poll cycle stores
// in the register image; they read nothing themselves.

#include "app/DeviceView.h"
#include "factory/CalibrationPageBase.h"

constexpr int TIMER_CALIBRATION_VIEW = 9051;
constexpr int CALIBRATION_VIEW_PERIOD_MS = 1000;
constexpr int CALIBRATION_VIEW_CHIPS_3500 = 54;
constexpr int CALIBRATION_VIEW_CHIPS_3600 = 72;
constexpr int CALIBRATION_VIEW_GRID_TOP = 160;  // pixels, after a resize

// The form inside a calibration view: controls, grid and timer of one family.
class CCalibrationViewForm : public CCalibrationPageBase {
    Q_OBJECT
public:
    CCalibrationViewForm(CalibrationModel model, QWidget* parent);

    QString m_strTemp2 = "25";  // 3500 only
    QString m_strIn = "0";      // 3600 only

    int Chips() const;
    int Columns() const;

    void SetupGrid() override;
    void RefreshGrid() override;
    // A step button of the view (hidden ones included).
    void OnStepButton(int control);
    // The grid keeps its left edge and fills from CALIBRATION_VIEW_GRID_TOP down.
    void PlaceGrid(int width, int height);

protected:
    void CreateControls() override;

private:
    void FillChip3500(int device, int chip);
    void FillChip3600(int device, int chip);
};

// Common part of the two views: hosts the form and lays it out.
class CCalibrationView : public CDeviceView {
    Q_OBJECT
public:
    ~CCalibrationView() override;
    // The form redraws its grid on a timer.
    bool RedrawsFromImage() const override { return true; }

    CCalibrationViewForm* m_form = nullptr;
    int m_bInitialised = 0;

protected:
    CCalibrationView(int viewKind, CalibrationModel model, QWidget* parent);
    void resizeEvent(QResizeEvent* event) override;
};

class CDlgCalibrationORVI3500 : public CCalibrationView {
    Q_OBJECT
public:
    explicit CDlgCalibrationORVI3500(QWidget* parent = nullptr);
};

class CDlgCalibrationORVI3600 : public CCalibrationView {
    Q_OBJECT
public:
    explicit CDlgCalibrationORVI3600(QWidget* parent = nullptr);
};
