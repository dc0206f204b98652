/*
 * Builds the modal dialog that edits one device's connection settings and carries the values
 * between the device's record and the controls. EditConnectionSettings picks the variant by the
 * record's type, loads the record into the dialog's value members, runs the dialog and writes the
 * record back only when it was accepted. The members pass into the controls at the first show, so
 * LoadRecord has to come before it. OnOK reads the controls back after its last check; until then
 * m_nComType is the one value that changes, at a click on a connection type.
 */
#include "app/DlgSingleComSetting.h"

#include <arpa/inet.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/DialogExchange.h"
#include "comm/Defs.h"
#include "platform/DialogLayer.h"
#include "platform/IniFile.h"
#include "platform/SerialPortName.h"

namespace {

// Checks the radio button at index, or none when index is outside the group.
template <size_t N>
void SetRadioIndex(QRadioButton* const (&radios)[N], int index) {
    // Qt refuses to uncheck the checked button of an exclusive group, so exclusivity is lifted
    // while the states are set. Without that, an index outside the group would leave the old
    // choice checked.
    QButtonGroup* group = radios[0]->group();
    if (group != nullptr) group->setExclusive(false);
    for (size_t i = 0; i < N; ++i) radios[i]->setChecked(static_cast<int>(i) == index);
    if (group != nullptr) group->setExclusive(true);
}

// Index of the checked radio button; -1 when none is checked.
template <size_t N>
int RadioIndex(QRadioButton* const (&radios)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (radios[i]->isChecked()) return static_cast<int>(i);
    return -1;
}

// An index outside the list clears the selection. Together with TakeListIndex this preserves
// unknown values: a baud index of 14 selects nothing in the 14-entry list (0..13), and OK leaves
// it at 14 unless the user picks an entry.
void SetListIndex(QComboBox* combo, int index) {
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

// A list without a selection leaves the value as it was.
void TakeListIndex(const QComboBox* combo, int& value) {
    // The null test covers the variants that were built without this list.
    if (combo != nullptr && combo->currentIndex() >= 0) value = combo->currentIndex();
}

bool IsDottedIpv4(const QString& text) {
    in_addr addr{};
    return ::inet_pton(AF_INET, text.toStdString().c_str(), &addr) == 1;
}

// Port number of a list entry "COMn": the leading letters C, O and M removed,
// the rest read as a number.
int PortNumberOfEntry(const QString& entry) {
    // For "COM12" the loop stops at i = 3 and "12" is parsed, giving 12. The match is
    // case-sensitive.
    int i = 0;
    while (i < entry.size() && (entry[i] == 'C' || entry[i] == 'O' || entry[i] == 'M')) ++i;
    return orvi::IniFile::ParseInt(entry.mid(i).toStdString());
}

}  // namespace

// The position in this list is what the record stores as nBaudIndex, so inserting or reordering
// entries would change the meaning of stored records. BAUD_DEFAULT, 9, counts from 0 and lands on
// "38400".
const QStringList& CDlgSingleComSetting::BaudTexts() {
    static const QStringList texts = {"110",   "300",   "600",   "1200",  "2400",   "4800",  "9600",
                                      "14400", "19200", "38400", "56000", "57600", "115200", "128000"};
    return texts;
}

CDlgSingleComSetting::CDlgSingleComSetting(QWidget* parent)
    : CDlgSingleComSetting(false, ViewModeRule::Cleared, parent) {}

// Only the Edited rule creates the view mode list. Cleared and Kept look the same on screen and
// differ in LoadRecord and StoreRecord. m_portFolder is first read when the port list is filled,
// so a caller can still replace it before showing the dialog.
CDlgSingleComSetting::CDlgSingleComSetting(bool modbusMode, ViewModeRule viewMode, QWidget* parent)
    : QDialog(parent), m_portFolder(orvi::ExecutableFolder()), m_bModbusMode(modbusMode), m_viewModeRule(viewMode) {
    setWindowTitle("COM SETTING");
    setModal(true);
    Build(modbusMode, viewMode == ViewModeRule::Edited);
}

// Creates every control once and leaves it empty of record values, because the constructor runs
// before LoadRecord. The running row number closes the gap when an optional list is left out.
void CDlgSingleComSetting::Build(bool modbusMode, bool viewMode) {
    auto* top = new QGridLayout;
    int row = 0;
    m_editId = new QLineEdit(this);
    m_editId->setObjectName("IDC_EDIT_MODBUS_ID");
    top->addWidget(new QLabel("ModBus ID", this), row, 0);
    top->addWidget(m_editId, row, 1);
    ++row;
    // Without this mode the pointer stays null, and the other methods take that as the sign that
    // the variant has no such list.
    if (modbusMode) {
        m_comboModbusMode = new QComboBox(this);
        m_comboModbusMode->setObjectName("IDC_COMBO_MODBUS_MODE");
        m_comboModbusMode->addItems({"Standard", "NonStandard"});
        top->addWidget(new QLabel("Modbus Mode", this), row, 0);
        top->addWidget(m_comboModbusMode, row, 1);
        ++row;
    }
    if (viewMode) {
        m_comboViewMode = new QComboBox(this);
        m_comboViewMode->setObjectName("IDC_COMBO_VIEW_MODE");
        // The entry position is the stored nViewMode: 0 for "Full", 1 for "Simple".
        m_comboViewMode->addItems({"Full", "Simple"});
        top->addWidget(new QLabel("View Mode", this), row, 0);
        top->addWidget(m_comboViewMode, row, 1);
        ++row;
    }
    m_editCycle = new QLineEdit(this);
    m_editCycle->setObjectName("IDC_EDIT_SCAN_PERIOD");
    top->addWidget(new QLabel("Scan Period", this), row, 0);
    top->addWidget(m_editCycle, row, 1);
    top->addWidget(new QLabel("sec", this), row, 2);
    ++row;
    m_editWait = new QLineEdit(this);
    m_editWait->setObjectName("IDC_EDIT_SCAN_DELAY");
    top->addWidget(new QLabel("Scan Delay", this), row, 0);
    top->addWidget(m_editWait, row, 1);
    top->addWidget(new QLabel("ms", this), row, 2);

    // Connection type.
    m_radioSerial = new QRadioButton("Serial", this);
    m_radioSerial->setObjectName("IDC_RADIO_SERIAL");
    m_radioLan = new QRadioButton("LAN", this);
    m_radioLan->setObjectName("IDC_RADIO_LAN");
    // SetRadioIndex finds this group through the first button and needs it to be able to uncheck
    // both.
    auto* typeGroup = new QButtonGroup(this);
    typeGroup->addButton(m_radioSerial);
    typeGroup->addButton(m_radioLan);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(m_radioSerial);
    typeRow->addWidget(m_radioLan);
    typeRow->addStretch();

    // Serial side.
    auto* serialBox = new QGroupBox("Serial", this);
    auto* serial = new QGridLayout(serialBox);
    m_comboPort = new QComboBox(serialBox);
    m_comboPort->setObjectName("IDC_COMBO_PORT");
    m_comboBaud = new QComboBox(serialBox);
    m_comboBaud->setObjectName("IDC_COMBO_BAUDRATE");
    m_comboBaud->addItems(BaudTexts());
    serial->addWidget(new QLabel("PORT", serialBox), 0, 0);
    serial->addWidget(m_comboPort, 0, 1);
    serial->addWidget(new QLabel("BOUDRATE", serialBox), 1, 0);
    serial->addWidget(m_comboBaud, 1, 1);
    // Fills radios from its first element with one button per text, without a bounds check, so the
    // array must be at least as long as the list. The text order fixes the stored value: for
    // parity 0 is "None", 1 "Even" and 2 "Odd".
    auto addRadioGroup = [&](const char* title, const std::initializer_list<const char*>& texts,
                             QRadioButton** radios, int column) {
        auto* box = new QGroupBox(title, serialBox);
        auto* layout = new QVBoxLayout(box);
        auto* group = new QButtonGroup(box);
        int i = 0;
        for (const char* text : texts) {
            radios[i] = new QRadioButton(text, box);
            // The user cannot change these buttons, but code can: ValuesToControls and OnDefault
            // set them, and OnOK reads them back like the other controls.
            radios[i]->setEnabled(false);  // shown, not applied to the port
            group->addButton(radios[i]);
            layout->addWidget(radios[i]);
            ++i;
        }
        serial->addWidget(box, 2, column);
    };
    addRadioGroup("Parity", {"None", "Even", "Odd"}, m_radioParity, 0);
    addRadioGroup("Data Bits", {"7 Bits", "8 Bits"}, m_radioDataBits, 1);
    addRadioGroup("Stop Bit(s)", {"1 Stop Bit", "2 Stop Bits"}, m_radioStopBits, 2);

    // LAN side.
    auto* lanBox = new QGroupBox("LAN", this);
    auto* lan = new QGridLayout(lanBox);
    m_editIp = new QLineEdit(lanBox);
    m_editIp->setObjectName("IDC_IPADDRESS");
    m_editTcpPort = new QLineEdit(lanBox);
    m_editTcpPort->setObjectName("IDC_EDIT_TCP_PORT");
    lan->addWidget(new QLabel("IP Address", lanBox), 0, 0);
    lan->addWidget(m_editIp, 0, 1);
    lan->addWidget(new QLabel("PORT", lanBox), 1, 0);
    lan->addWidget(m_editTcpPort, 1, 1);
    lan->setRowStretch(2, 1);

    auto* sides = new QHBoxLayout;
    sides->addWidget(serialBox, 3);
    sides->addWidget(lanBox, 2);

    // Buttons. Enter closes nothing, so none of them is a default button.
    m_btnDefault = new QPushButton("Default", this);
    m_btnDefault->setObjectName("IDC_BUTTON_DEFAULT");
    m_btnOk = new QPushButton("OK", this);
    m_btnOk->setObjectName("IDC_BUTTON_OK");
    m_btnCancel = new QPushButton("CANCEL", this);
    m_btnCancel->setObjectName("IDC_BUTTON_CANCEL");
    for (QPushButton* b : {m_btnDefault, m_btnOk, m_btnCancel}) {
        // Push buttons in a QDialog start out as auto-default, and such a button presses itself on
        // Enter while it has the focus, before keyPressEvent of the dialog could swallow the key.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnDefault);
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(typeRow);
    layout->addLayout(sides);
    layout->addLayout(buttons);

    // clicked is not emitted by setChecked, so filling the controls from the values does not run
    // OnSerial or OnLan.
    connect(m_radioSerial, &QRadioButton::clicked, this, &CDlgSingleComSetting::OnSerial);
    connect(m_radioLan, &QRadioButton::clicked, this, &CDlgSingleComSetting::OnLan);
    connect(m_btnDefault, &QPushButton::clicked, this, &CDlgSingleComSetting::OnDefault);
    connect(m_btnOk, &QPushButton::clicked, this, &CDlgSingleComSetting::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// ---- records ----

void CDlgSingleComSetting::LoadCommon(const DeviceRecord& r) {
    m_nId = r.nId;
    m_nComType = r.nComType;
    m_nComPort = r.nComPort;
    m_nBaudIndex = r.nBaudIndex;
    m_nDataBits = r.nDataBits;
    m_nParity = r.nParity;
    m_nStopBits = r.nStopBits;
    m_strIp = QString::fromStdString(r.strIp);
    m_nTcpPort = r.nTcpPort;
    m_nCommCycle = r.nCommCycle;
    m_nCommWait = r.nCommWait;
}

// Must mirror LoadCommon: a field added to one of them alone would be lost or overwritten with the
// member's old value. Record fields not assigned here or in StoreRecord, such as nType, keep their
// content.
void CDlgSingleComSetting::StoreCommon(DeviceRecord& r) const {
    r.nId = m_nId;
    r.nComType = m_nComType;
    r.nComPort = m_nComPort;
    r.nBaudIndex = m_nBaudIndex;
    r.nDataBits = m_nDataBits;
    r.nParity = m_nParity;
    r.nStopBits = m_nStopBits;
    r.strIp = m_strIp.toStdString();
    r.nTcpPort = m_nTcpPort;
    r.nCommCycle = m_nCommCycle;
    r.nCommWait = m_nCommWait;
}

// A mode the variant does not handle is not loaded, so its member stays at the initial 0.
void CDlgSingleComSetting::LoadRecord(const DeviceRecord& r) {
    LoadCommon(r);
    if (m_bModbusMode) m_nModbusMode = r.nModbusMode;
    if (m_viewModeRule != ViewModeRule::Cleared) m_nViewMode = r.nViewMode;
}

// Under Kept there is no list to alter m_nViewMode, so the loaded value goes back as it came: a
// record with view mode 1 returns with 1 from the 3600 variant and with 0 from the 3500 one.
void CDlgSingleComSetting::StoreRecord(DeviceRecord& r) const {
    StoreCommon(r);
    r.nModbusMode = m_bModbusMode ? m_nModbusMode : 0;
    r.nViewMode = m_viewModeRule == ViewModeRule::Cleared ? 0 : m_nViewMode;
}

CDlgSingleComSetting_3500::CDlgSingleComSetting_3500(QWidget* parent)
    : CDlgSingleComSetting(true, ViewModeRule::Cleared, parent) {}

CDlgSingleComSetting_3100::CDlgSingleComSetting_3100(QWidget* parent)
    : CDlgSingleComSetting(true, ViewModeRule::Edited, parent) {}

CDlgSingleComSetting_3600::CDlgSingleComSetting_3600(QWidget* parent)
    : CDlgSingleComSetting(true, ViewModeRule::Kept, parent) {}

// ---- dialog ----

void CDlgSingleComSetting::showEvent(QShowEvent* event) {
    // Only the first show fills the controls; showing the dialog again keeps what they hold.
    if (!m_bInitialized) OnInitDialog();
    QDialog::showEvent(event);
}

// Swallows Enter from both the main keys and the keypad. Other keys go on to QDialog, where Escape
// rejects the dialog.
void CDlgSingleComSetting::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Calling this again reloads the controls from the members and drops entries not yet confirmed.
void CDlgSingleComSetting::OnInitDialog() {
    m_bInitialized = true;
    ValuesToControls();
    FillPortList();
    EnableByComType();
}

void CDlgSingleComSetting::ValuesToControls() {
    m_editId->setText(orvi::IntText(m_nId));
    if (m_comboModbusMode != nullptr) SetListIndex(m_comboModbusMode, m_nModbusMode);
    if (m_comboViewMode != nullptr) SetListIndex(m_comboViewMode, m_nViewMode);
    m_editCycle->setText(orvi::IntText(m_nCommCycle));
    m_editWait->setText(orvi::IntText(m_nCommWait));
    QRadioButton* const types[2] = {m_radioSerial, m_radioLan};
    // The connection type serves directly as the index here: 0 checks "Serial", 1 checks "LAN",
    // and any other value checks neither.
    SetRadioIndex(types, m_nComType);
    SetListIndex(m_comboBaud, m_nBaudIndex);
    SetRadioIndex(m_radioParity, m_nParity);
    SetRadioIndex(m_radioDataBits, m_nDataBits);
    SetRadioIndex(m_radioStopBits, m_nStopBits);
    m_editIp->setText(m_strIp);
    m_editTcpPort->setText(orvi::IntText(m_nTcpPort));
}

// Offers the ports found in m_portFolder and preselects the record's own one. If that is not
// listed, the first entry stays selected: with COM1 and COM3 listed, a record holding 7 shows
// COM1.
void CDlgSingleComSetting::FillPortList() {
    m_comboPort->clear();
    for (const orvi::SerialPortInfo& port : orvi::ListSerialPorts(m_portFolder)) {
        if (port.nPort > MAX_LISTED_PORT) continue;
        m_comboPort->addItem(QString::fromStdString(port.strName));
    }
    if (m_comboPort->count() == 0) return;
    m_comboPort->setCurrentIndex(0);
    // MatchFixedString compares whole texts, so 1 does not match "COM10", and it ignores case.
    const int own = m_comboPort->findText(QStringLiteral("COM%1").arg(m_nComPort), Qt::MatchFixedString);
    if (own >= 0) m_comboPort->setCurrentIndex(own);
}

// Every type other than COM_SERIAL counts as LAN, the same test OnOK uses to choose its checks.
void CDlgSingleComSetting::EnableByComType() {
    const bool serial = m_nComType == COM_SERIAL;
    m_comboPort->setEnabled(serial);
    m_comboBaud->setEnabled(serial);
    m_editIp->setEnabled(!serial);
    m_editTcpPort->setEnabled(!serial);
}

void CDlgSingleComSetting::OnSerial() {
    // The type has to be set first, since EnableByComType reads the member and not the radio
    // buttons. Cancelling still leaves the record alone, as nothing is stored then.
    m_nComType = COM_SERIAL;
    EnableByComType();
}

void CDlgSingleComSetting::OnLan() {
    m_nComType = COM_TCP;
    EnableByComType();
}

// Changes the controls only; the members follow at OK, so Cancel undoes it. The radio indexes
// stand for "8 Bits", "None" and "1 Stop Bit", and 502 is the standard Modbus TCP port.
void CDlgSingleComSetting::OnDefault() {
    m_editId->setText(orvi::IntText(0));
    SetListIndex(m_comboBaud, BAUD_DEFAULT);
    SetRadioIndex(m_radioDataBits, 1);
    SetRadioIndex(m_radioParity, 0);
    SetRadioIndex(m_radioStopBits, 0);
    m_editIp->setText(QStringLiteral("127.0.0.1"));
    m_editTcpPort->setText(orvi::IntText(502));
    if (m_comboModbusMode != nullptr) m_comboModbusMode->setCurrentIndex(0);
    if (m_comboViewMode != nullptr) m_comboViewMode->setCurrentIndex(0);
}

// Parses into local copies first and assigns the members only after all checks have passed, so a
// refused entry leaves them as they were.
void CDlgSingleComSetting::OnOK() {
    int id = m_nId, cycle = m_nCommCycle, wait = m_nCommWait, tcpPort = m_nTcpPort;
    // Starts from the current type because neither radio button is checked when the record held an
    // unknown one; that value is then kept.
    int comType = m_nComType;
    if (m_radioSerial->isChecked()) comType = COM_SERIAL;
    if (m_radioLan->isChecked()) comType = COM_TCP;
    // On a serial connection the TCP port only has to be an integer, so 0 passes there but is
    // refused on the LAN. The address is not checked at all then, yet it is still stored.
    const bool lan = comType != COM_SERIAL;

    if (!orvi::ExchangeIntRange(m_editId, id, 0, 255, this)) return;
    if (!orvi::ExchangeInt(m_editCycle, cycle, this)) return;
    if (!orvi::ExchangeInt(m_editWait, wait, this)) return;
    // The IP address and the TCP port are checked where they are used.
    if (lan ? !orvi::ExchangeIntRange(m_editTcpPort, tcpPort, 1, 65535, this)
            : !orvi::ExchangeInt(m_editTcpPort, tcpPort, this))
        return;
    // The trimmed text is both tested and stored, so blanks around a pasted address do no harm.
    const QString ip = m_editIp->text().trimmed();
    if (lan && !IsDottedIpv4(ip)) {
        orvi::ShowMessage(QStringLiteral("Please enter a valid IP address."), this, orvi::MsgButtons::Ok,
                          orvi::APP_CAPTION, orvi::MsgIcon::Warning);
        m_editIp->setFocus();
        return;
    }

    // With an empty port list the fallback text gives port 1. This runs for LAN connections too.
    m_nComPort = PortNumberOfEntry(m_comboPort->count() > 0 ? m_comboPort->currentText() : QStringLiteral("COM1"));
    m_nId = id;
    m_nCommCycle = cycle;
    m_nCommWait = wait;
    m_nTcpPort = tcpPort;
    m_strIp = ip;
    m_nComType = comType;
    TakeListIndex(m_comboModbusMode, m_nModbusMode);
    TakeListIndex(m_comboViewMode, m_nViewMode);
    TakeListIndex(m_comboBaud, m_nBaudIndex);
    // An index of -1 means the stored value had no button, and it is then left unchanged.
    if (const int i = RadioIndex(m_radioParity); i >= 0) m_nParity = i;
    if (const int i = RadioIndex(m_radioDataBits); i >= 0) m_nDataBits = i;
    if (const int i = RadioIndex(m_radioStopBits); i >= 0) m_nStopBits = i;
    accept();
}

// ---- the variant of a type ----

std::unique_ptr<CDlgSingleComSetting> MakeComSettingDialog(int type, QWidget* parent) {
    // The returned pointer owns the dialog although it also has a Qt parent. Deleting it detaches
    // it from the parent, so it must go before the parent does.
    switch (type) {
    case DEV_3100: return std::make_unique<CDlgSingleComSetting_3100>(parent);
    case DEV_3500:
    case DEV_3512: return std::make_unique<CDlgSingleComSetting_3500>(parent);
    case DEV_3600: return std::make_unique<CDlgSingleComSetting_3600>(parent);
    default: return std::make_unique<CDlgSingleComSetting>(parent);
    }
}

bool EditConnectionSettings(DeviceRecord& record, QWidget* parent) {
    std::unique_ptr<CDlgSingleComSetting> dialog = MakeComSettingDialog(record.nType, parent);
    dialog->LoadRecord(record);
    // Cancel and Escape end here, before anything was written to the record.
    if (dialog->exec() != QDialog::Accepted) return false;
    dialog->StoreRecord(record);
    return true;
}
