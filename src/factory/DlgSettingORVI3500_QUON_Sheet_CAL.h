#pragma once
// The "Calibration  " page of the factory view of the 3500 and 3512: reference
// edits, the calibration step buttons, WRITE of the reference values, the MAC tail
// and serial number, and a live grid of every feeder's first phase group painted
// against the tolerance bands around the reference.
//
// The page queues its writes on the device's request queue (EVT_QUIET, tag 0) and
// reads the register image on its timer; it never waits for an answer.

#include <QString>
#include <QTimer>
#include <QWidget>
#include <map>

#include "factory/CalibrationCommands.h"

class CGridCtrl;
class QLineEdit;
class QPushButton;

constexpr int TIMER_CALIBRATION_3500 = 9451;
constexpr int CALIBRATION_3500_PERIOD_MS = 1000;
constexpr int CALIBRATION_FEEDERS = 54;
constexpr int CALIBRATION_REPLY_TAG = 18;
constexpr int IDC_CAL_WRITE = 1161;
constexpr int IDC_CAL_REPORT = 1237;
constexpr int IDC_CAL_SETTING = 1238;

class CDlgSettingORVI3500_QUON_Sheet_CAL : public QWidget {
    Q_OBJECT
public:
    explicit CDlgSettingORVI3500_QUON_Sheet_CAL(QWidget* parent = nullptr);
    ~CDlgSettingORVI3500_QUON_Sheet_CAL() override;

    int m_nDevice = 0;
    int m_bInitialised = 0;

    CGridCtrl* m_gridCalibration = nullptr;  // control 1169

    // Edit texts (exchanged with the edits by UpdateData).
    QString m_strStartNumber = "0";
    QString m_strEndNumber = "0";
    QString m_strVolt = "220";
    QString m_strCurrent = "5.0";
    QString m_strPhase = "0";
    QString m_strErrorRate = "0.5";
    QString m_strTemp1 = "25";
    QString m_strTemp2 = "25";
    QString m_strMacAddress = "0.0.0.0";
    QString m_strSerialNumber;

    // Builds the controls, starts timer 9451, sets up the grid and reads the MAC
    // tail and serial number. The host calls it once after setting m_nDevice.
    void OnInitDialog();
    void OnTimer(int id);
    void SetupGrid();
    void RefreshGrid();
    void ReadMacSerial();
    void OnWrite();
    void OnSetting();
    // The calibration test report of the page's grid (REPORT, control 1237).
    void OnReport();
    // A calibration step button (control id of CalibrationCommandRegisters).
    void OnCalibrationStep(int control);

    // true: edits -> members; false: members -> edits.
    void UpdateData(bool saveAndValidate);

    // The bands of the last refresh.
    const CalibrationBands& Bands() const { return m_bands; }

    QPushButton* Button(int control) const;
    QLineEdit* Edit(int control) const;
    bool IsTimerRunning() const { return m_timer.isActive(); }
    int TimerInterval() const { return m_timer.interval(); }

private:
    void CreateControls();
    QLineEdit* AddEdit(int control, const char* label, int x, int y, bool digitsOnly);
    QPushButton* AddButton(int control, const QString& caption, int x, int y, int w, int h);

    std::map<int, QLineEdit*> m_edits;
    std::map<int, QPushButton*> m_buttons;
    CalibrationBands m_bands{};
    QTimer m_timer;
};
