#pragma once
// "COM SETTING": the connection settings of one device (unit id, scan period
// and delay, serial port and baud rate or IP address and TCP port, and for the
// meters the Modbus mode and the 3100's view mode). One dialog family; the
// variant is picked by the device type. The caller loads the dialog from the
// device's record, runs it and on OK stores it back; the running connection is
// not touched.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>

#include "comm/DeviceRecord.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CDlgSingleComSetting : public QDialog {
    Q_OBJECT
public:
    static constexpr int BAUD_DEFAULT = 9;  // 38400
    // Ports the list offers at most: COM0 .. COM99.
    static constexpr int MAX_LISTED_PORT = 99;

    // The dialog for the motor monitors and every type that has no variant of
    // its own.
    explicit CDlgSingleComSetting(QWidget* parent = nullptr);

    // Baud rates of the list, by index.
    static const QStringList& BaudTexts();

    // Dialog values, exchanged with the controls.
    int m_nId = 0;          // 1173 "ModBus ID"
    int m_nModbusMode = 0;  // 1060 "Modbus Mode" (variants)
    int m_nViewMode = 0;    // 1061 "View Mode" (3100)
    int m_nCommCycle = 0;   // 1174 "Scan Period"
    int m_nCommWait = 0;    // 1175 "Scan Delay"
    int m_nComType = 0;     // 1108/1109 "Serial" / "LAN"
    int m_nComPort = 0;     // 1058 port number of "COMn"
    int m_nBaudIndex = 0;   // 1059
    int m_nParity = 0;      // 1068..1070
    int m_nDataBits = 0;    // 1071, 1072
    int m_nStopBits = 0;    // 1073, 1074
    QString m_strIp;        // 1130
    int m_nTcpPort = 0;     // 1131

    // Folder whose "ports" links the port list shows (the program's folder).
    std::filesystem::path m_portFolder;

    // The record's fields this variant edits into the dialog values, and back.
    virtual void LoadRecord(const DeviceRecord& record);
    virtual void StoreRecord(DeviceRecord& record) const;

    bool HasModbusMode() const { return m_comboModbusMode != nullptr; }
    bool HasViewMode() const { return m_comboViewMode != nullptr; }

    // The values into the controls and the port list built (done when the
    // dialog is first shown).
    void OnInitDialog();
    // "Default" (1092): unit id 0, 38400 baud, 8 data bits, no parity, one
    // stop bit, 127.0.0.1:502, "Standard", "Full"; the connection type, the
    // port and the scan period and delay stay.
    void OnDefault();
    // "OK" (1095): the controls into the values and close with OK. An entry
    // that is no integer, a unit id outside 0..255 and, on the LAN, a TCP port
    // outside 1..65535 or an IP address that is not a dotted IPv4 address are
    // refused with a message; the dialog then stays open.
    void OnOK();
    // The radio buttons "Serial" and "LAN".
    void OnSerial();
    void OnLan();

    QLineEdit* m_editId = nullptr;
    QComboBox* m_comboModbusMode = nullptr;  // null in this dialog
    QComboBox* m_comboViewMode = nullptr;    // 3100 only
    QLineEdit* m_editCycle = nullptr;
    QLineEdit* m_editWait = nullptr;
    QRadioButton* m_radioSerial = nullptr;
    QRadioButton* m_radioLan = nullptr;
    QComboBox* m_comboPort = nullptr;
    QComboBox* m_comboBaud = nullptr;
    QRadioButton* m_radioParity[3] = {};
    QRadioButton* m_radioDataBits[2] = {};
    QRadioButton* m_radioStopBits[2] = {};
    QLineEdit* m_editIp = nullptr;
    QLineEdit* m_editTcpPort = nullptr;
    QPushButton* m_btnDefault = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;

protected:
    // What OK does with the record's view mode: sets it to 0, stores the one
    // chosen in the dialog, or writes back the one the record came with.
    enum class ViewModeRule { Cleared, Edited, Kept };
    CDlgSingleComSetting(bool modbusMode, ViewModeRule viewMode, QWidget* parent);

    // The fields every variant shares (all but the Modbus and view modes).
    void LoadCommon(const DeviceRecord& record);
    void StoreCommon(DeviceRecord& record) const;

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Build(bool modbusMode, bool viewMode);
    void FillPortList();
    void ValuesToControls();
    void EnableByComType();

    bool m_bInitialized = false;
    bool m_bModbusMode = false;
    ViewModeRule m_viewModeRule = ViewModeRule::Cleared;
};

// 3500 and 3512 meters: adds the Modbus mode; OK clears the view mode.
class CDlgSingleComSetting_3500 : public CDlgSingleComSetting {
    Q_OBJECT
public:
    explicit CDlgSingleComSetting_3500(QWidget* parent = nullptr);
};

// 3100 meters: adds the Modbus mode and the view mode.
class CDlgSingleComSetting_3100 : public CDlgSingleComSetting {
    Q_OBJECT
public:
    explicit CDlgSingleComSetting_3100(QWidget* parent = nullptr);
};

// 3600 meters: adds the Modbus mode; the view mode is carried through unchanged.
class CDlgSingleComSetting_3600 : public CDlgSingleComSetting {
    Q_OBJECT
public:
    explicit CDlgSingleComSetting_3600(QWidget* parent = nullptr);
};

// The variant for a device type.
std::unique_ptr<CDlgSingleComSetting> MakeComSettingDialog(int type, QWidget* parent);

// Runs the dialog of the record's type on the record; true when it was
// confirmed and the record now holds the new settings.
bool EditConnectionSettings(DeviceRecord& record, QWidget* parent);
