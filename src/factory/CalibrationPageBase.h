#pragma once
// What the calibration pages of the 3100 and 3600 share: the reference edits and
// their exchange with the members, the step buttons of the meter family, the grid
// control 1169, the page timer and the painting of a cell against its band.
//
// A page queues its writes on the device's request queue (EVT_QUIET, tag 0) and
// reads the register image on its timer; it never waits for an answer.

#include <QString>
#include <QTimer>
#include <QWidget>
#include <map>
#include <span>
#include <vector>

#include "factory/CalibrationCommands.h"

class CGridCtrl;
class QLineEdit;
class QPushButton;

class CCalibrationPageBase : public QWidget {
    Q_OBJECT
public:
    ~CCalibrationPageBase() override;

    int m_nDevice = 0;
    int m_bInitialised = 0;
    CGridCtrl* m_gridCalibration = nullptr;  // control 1169

    // Reference edits shared by the families.
    QString m_strStartNumber = "0";
    QString m_strEndNumber = "0";
    QString m_strVolt = "220";
    QString m_strCurrent = "5.0";
    QString m_strPhase = "0";
    QString m_strErrorRate = "0.5";
    QString m_strTemp1 = "25";

    // Builds the controls, starts the timer, sets up the grid. The host calls it
    // once after setting m_nDevice.
    void OnInitDialog();
    virtual void OnTimer(int id) = 0;
    virtual void SetupGrid() = 0;
    virtual void RefreshGrid() = 0;
    virtual void OnWrite() = 0;
    // The calibration test report of the page's grid (REPORT, control 1237).
    void OnReport();
    // A calibration step button (control id of CalibrationCommandRegisters).
    void OnCalibrationStep(int control);

    // true: edits -> members; false: members -> edits.
    void UpdateData(bool saveAndValidate);

    const CalibrationBands& Bands() const { return m_bands; }
    QPushButton* Button(int control) const;
    QLineEdit* Edit(int control) const;
    bool IsTimerRunning() const { return m_timer.isActive(); }
    int TimerInterval() const { return m_timer.interval(); }
    int TimerId() const { return m_nTimerId; }

protected:
    struct Place {
        int control, x, y, w, h;
    };

    CCalibrationPageBase(CalibrationModel model, int timerId, QWidget* parent);

    virtual void CreateControls() = 0;
    QLineEdit* AddEdit(int control, const char* label, int x, int y, QString* member, bool digitsOnly,
                       bool readOnly = false);
    QPushButton* AddButton(int control, const QString& caption, int x, int y, int w, int h);
    // The step buttons at their places, captioned for the family.
    void AddStepButtons(std::span<const Place> places);
    void AddWriteAndReport(const Place& write, const Place& report);
    void CreateGrid(int widthDlu);

    void ComputeBands();
    // Paints the cell white when its displayed text is inside the band, amber outside.
    void PaintAgainstBand(int row, int col, const float band[2]);
    // "---" on amber in the data cells of rows 1..rows, columns 1..cols.
    void ShowOffline(int rows, int cols);

    CalibrationModel m_model;
    int m_nTimerId;
    CalibrationBands m_bands{};
    QTimer m_timer;

private:
    std::map<int, QLineEdit*> m_edits;
    std::map<int, QPushButton*> m_buttons;
    std::vector<std::pair<QLineEdit*, QString*>> m_bindings;
};

// Dialog units of the page templates to pixels (MS Shell Dlg 8).
constexpr int CalDluX(int x) { return x * 3 / 2; }
constexpr int CalDluY(int y) { return y * 13 / 8; }
