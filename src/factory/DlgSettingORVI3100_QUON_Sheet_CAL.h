#pragma once
// The "Calibration " page of the factory view of the 3100: the reference edits and
// step buttons of the calibration pages, a live grid of the meter's three input
// phases and its 99 feeders against the tolerance bands, and read-only fields of the
// meter's temperature, digital inputs, frequency, firmware version and leakage
// current.

#include "factory/CalibrationPageBase.h"

class CDlgSettingORVI3100_QUON_Sheet_CAL : public CCalibrationPageBase {
    Q_OBJECT
public:
    explicit CDlgSettingORVI3100_QUON_Sheet_CAL(QWidget* parent = nullptr);

    QString m_strTemp2 = "25";
    // Read-only status fields.
    QString m_strTemp;
    QString m_strDi1, m_strDi2, m_strDi3, m_strDi4;
    QString m_strFreq;
    QString m_strVersion;
    QString m_strLeakCur;

    void RefreshGrid() override;

protected:
    void CreateControls() override;

private:
    void ShowStatusFields();
};
