#pragma once
// The "Calibration  " page of the factory view of the 3600: chip-number and float
// reference edits, the 3600's sixteen step buttons (each writes the guard word), and
// a live grid of eight float values of each of the 72 feeders against the tolerance
// bands. The 3600 keeps its floats low word first.

#include "factory/CalibrationPageBase.h"

class CDlgSettingORVI3600_QUON_Sheet_CAL : public CCalibrationPageBase {
    Q_OBJECT
public:
    explicit CDlgSettingORVI3600_QUON_Sheet_CAL(QWidget* parent = nullptr);

    QString m_strIn = "0";
    QString m_strAuxValue;  // read-only: the float at registers 4-5
    QString m_strDi;        // read-only: register 1 bit 0

    void RefreshGrid() override;

protected:
    void CreateControls() override;
};
