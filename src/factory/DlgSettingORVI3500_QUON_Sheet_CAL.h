#pragma once
// The "Calibration  " page of the factory view of the 3500 and 3512: reference
// edits, the calibration step buttons, WRITE of the reference values, the MAC tail
// and serial number, and a live grid of every feeder's first phase group painted
// against the tolerance bands around the reference.

#include "factory/CalibrationPageBase.h"

class CDlgSettingORVI3500_QUON_Sheet_CAL : public CCalibrationPageBase {
    Q_OBJECT
public:
    explicit CDlgSettingORVI3500_QUON_Sheet_CAL(QWidget* parent = nullptr);

    QString m_strTemp2 = "25";
    QString m_strMacAddress = "0.0.0.0";
    QString m_strSerialNumber;

    void RefreshGrid() override;
    void ReadMacSerial();
    void OnSetting();

protected:
    void CreateControls() override;
    // The MAC tail and serial number are read once the grid is set up.
    void AfterSetup() override { ReadMacSerial(); }
    // And again when a read of the page's tag is answered.
    void OnReply() override { ReadMacSerial(); }
};
