/*
 * Edits a motor's nameplate and bearing data in one grid and its alarm limits in another. Two
 * constant tables tie each grid row to a register offset, and drawing, checking of typed cells and
 * writing all work from them. The draw methods keep the registers they showed in m_wMotor and
 * m_wAlarm; a write compares each cell with the text of that copy to find what the user changed.
 * Bearing manufacturers and numbers come from shared lists, which OnTimer turns into choice cells
 * once they are loaded. An alarm write requires an earlier alarm read.
 */
#include "motor/DlgSettingSheetMotorAndAlarm.h"

#include <QPushButton>

#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "motor/MotorSetupRows.h"
#include "motor/MotorValueRange.h"
#include "platform/DeviceText.h"
#include "platform/DialogLayer.h"
#include "platform/Formatting.h"
#include "platform/GridCtrl.h"
#include "app/SettingGrid.h"
#include "records/SettingField.h"
#include "records/SettingText.h"
#include "controls/CtlColor.h"

// The position of a name in this list selects its numbers in g_saBearingNum, so the two must keep
// the same order.
QStringList g_saBearingMfg;
QStringList g_saBearingNum[BEARING_MFG_LISTS];
// OnTimer waits for the value 1, copies the lists once and stops looking. It must therefore become
// 1 only after both lists are complete.
int g_bBearingTableLoaded = 0;

namespace {

using orvi::SettingField;
using orvi::SettingKind;

// A row of the grids is a setting field of its block; heading and manufacturer rows
// have no register (offset -1).
using Row = SettingField;
// The negative offset makes the typed-cell check, DrawMotorGrid and WriteChangedCells pass over
// the row, so its text never reaches a register.
constexpr SettingField NoRegister(const char* label) {
    return {label, -1, SettingKind::Integer16};
}
// A register holding 1234 stands for 12.34.
constexpr SettingField Hundredths(const char* label, int offset) {
    return {label, offset, SettingKind::Scaled16, nullptr, 100, 2};
}
// A register holding 1234 stands for 123.4.
constexpr SettingField Tenths(const char* label, int offset) {
    return {label, offset, SettingKind::Scaled16, nullptr, 10, 1};
}
constexpr SettingField Whole(const char* label, int offset) {
    return {label, offset, SettingKind::Integer16};
}
// A bearing number: a device text of up to 15 characters and its terminating zero.
constexpr SettingField BearingNumber(const char* label, int offset) {
    // The length is in bytes, two for each register. The number at offset 5 fills offsets 5 to 12,
    // and BPFI follows at 13.
    return {label, offset, SettingKind::Text, nullptr, 1, 0, 2 * BEARING_NUMBER_REGISTERS};
}

// m_gridMotor rows 1..22, offsets from register 350.
const Row kMotorRows[] = {
    NoRegister("Drive Bearing"),
    NoRegister("Bearing MFG"),
    BearingNumber("Bearing NUM", 5),
    Hundredths("BPFI", 13),
    Hundredths("BPFO", 14),
    Hundredths("BSF", 15),
    Hundredths("FTF", 16),
    NoRegister("Anti Drive Bearing"),
    NoRegister("Bearing MFG"),
    BearingNumber("Bearing NUM", 17),
    Hundredths("BPFI", 25),
    Hundredths("BPFO", 26),
    Hundredths("BSF", 27),
    Hundredths("FTF", 28),
    Hundredths("Motor Kw", 0),
    Tenths("Motor V", 1),
    Tenths("Motor A", 2),
    Whole("Motor RPM", 3),
    Whole("Motor Pole", 4),
    Tenths("Motor Efficiency", 29),
    Whole("Motor Stator slot", 30),
    Whole("Motor rotor slot", 31),
};
constexpr int kMotorRowCount = sizeof(kMotorRows) / sizeof(kMotorRows[0]);  // 22

// m_gridAlarm rows 1..27, registers 400..426.
const Row kAlarmRows[] = {
    Hundredths("Stator Electrical Fault alarm Level", 0),
    Whole("Stator Electrical Fault alarm count", 1),
    Hundredths("Stator Electrical Fault Warning Level", 2),
    Whole("Stator Electrical Fault Warning count", 3),
    Hundredths("Mechanical Fault Alarm Level", 4),
    Whole("Mechanical Fault Alarm Count", 5),
    Hundredths("Mechanical Fault Warning Level", 6),
    Whole("Mechanical Fault Warning Count", 7),
    Whole("Bearing Fault Alarm Count", 8),
    Whole("Bearing Fault Warning Count", 9),
    Hundredths("V Unbalance Alarm Level", 10),
    Whole("V Unbalance Alarm Count", 11),
    Hundredths("I Unbalance Alarm Level", 12),
    Whole("I Unbalance Alarm Count", 13),
    Hundredths("V THD Alarm Level", 14),
    Whole("V THD Alarm Count", 15),
    Hundredths("I THD Alarm Level", 16),
    Whole("I THD Alarm Count", 17),
    Hundredths("V High Alarm Level", 18),
    Whole("V High Alarm Count", 19),
    Hundredths("V Low Alarm Level", 20),
    Whole("V Low Alarm Count", 21),
    Hundredths("I High Alarm Level", 22),
    Whole("I High Alarm Count", 23),
    Hundredths("I Low Alarm Level", 24),
    Whole("I Low Alarm Count", 25),
    Hundredths("MinCurrent", 26),
};
constexpr int kAlarmRowCount = sizeof(kAlarmRows) / sizeof(kAlarmRows[0]);  // 27

// Grid rows, which count from 1 because of the header, so the table index is one lower: row 3 is
// kMotorRows[2], the number at offset 5, and row 10 is kMotorRows[9], the number at offset 17. A
// row inserted above them in the table shifts these constants too.
constexpr int kDriveMfgRow = 2, kDriveNumRow = 3, kAntiMfgRow = 9, kAntiNumRow = 10;

QString CellText(const Row& row, std::span<const uint16_t> block) {
    return QString::fromStdString(orvi::FormatSetting(block, row));
}

// A changed cell's text into its registers of block, which holds what was read.
void PutCell(const Row& row, int first, const std::string& text, const std::string& originalBytes,
             std::span<uint16_t> block, MotorWriteDraft& draft) {
    if (row.kind != SettingKind::Text) {
        // Numbers that do not fit their register are refused, never wrapped.
        draft.Put(block, first, row, text);
        return;
    }
    // The bytes read before are passed along with the new text; no result means that a character
    // has no form the device can store.
    const std::optional<std::string> bytes = orvi::DeviceTextForWrite(originalBytes, text);
    if (!bytes) {
        draft.Refuse(std::string("Out of range: ") + row.label + " (a character the device cannot store)");
        return;
    }
    // At most 15 bytes, so the terminating zero stays inside the field.
    if (bytes->size() > static_cast<size_t>(row.length - 1)) {
        // With a length of 16 bytes the limit is 15, and a text that is too long is refused as a
        // whole, not cut.
        draft.Refuse(std::string("Out of range: ") + row.label + " (at most 15 characters)");
        return;
    }
    orvi::SetRecordText(block, row.offset, row.length, *bytes);
    // Text goes into the block without draft.Put, so the draft has to be told separately that this
    // field was typed.
    draft.MarkTyped(first, row);
}

// The last manufacturer equal to text, or fallback when none is.
int FindManufacturer(const QString& text, int fallback) {
    int found = fallback;
    for (int i = 0; i < g_saBearingMfg.size(); ++i)
        if (g_saBearingMfg[i] == text) found = i;
    return found;
}

// The Read and Write blocks of the page: the nameplate block and the alarm block.
constexpr orvi::SettingRequest kMotorRead{CMD_READ_HOLDING, REG_MOTOR_NAMEPLATE, MOTOR_NAMEPLATE_REGISTERS,
                                          EVT_NONE, MOTOR_NAMEPLATE_TAG};
constexpr orvi::SettingRequest kAlarmRead{CMD_READ_HOLDING, REG_MOTOR_ALARM, MOTOR_ALARM_REGISTERS, EVT_NONE,
                                          MOTOR_ALARM_TAG};
}  // namespace

CMotorPage* CreateMotorAndAlarmPage(QWidget* parent) { return new CDlgSettingSheetMotorAndAlarm(parent); }

CDlgSettingSheetMotorAndAlarm::CDlgSettingSheetMotorAndAlarm(QWidget* parent) : CMotorPage(parent) {
    setObjectName("CDlgSettingSheetMotorAndAlarm");
    WhitePageCtlColor(this);
    m_gridMotor = MakeNamedGrid(this, "IDC_GRID_1128");
    m_gridAlarm = MakeNamedGrid(this, "IDC_GRID_1129");
    m_btnMotorRead = MakeNamedButton(this, "MOTOR READ", "IDC_BTN_1132");
    m_btnMotorWrite = MakeNamedButton(this, "MOTOR WRITE", "IDC_BTN_1131");
    m_btnAlarmRead = MakeNamedButton(this, "ALARM READ", "IDC_BTN_1163");
    m_btnAlarmWrite = MakeNamedButton(this, "ALARM WRITE", "IDC_BTN_1162");
    connect(m_btnMotorRead, &QPushButton::clicked, this, &CDlgSettingSheetMotorAndAlarm::OnMotorRead);
    connect(m_btnAlarmRead, &QPushButton::clicked, this, &CDlgSettingSheetMotorAndAlarm::OnAlarmRead);
    connect(m_btnMotorWrite, &QPushButton::clicked, this, &CDlgSettingSheetMotorAndAlarm::OnMotorWrite);
    connect(m_btnAlarmWrite, &QPushButton::clicked, this, &CDlgSettingSheetMotorAndAlarm::OnAlarmWrite);
    connect(m_gridMotor, &CGridCtrl::endLabelEdit, this, &CDlgSettingSheetMotorAndAlarm::OnEndLabelEdit);
    // Tells the cell check which field a typed text must fit. The answer holds a pointer, so it
    // may only point to fields with static storage, such as the table rows and kBearingTyped. An
    // empty answer means the cell has no field to check against.
    orvi::CheckTypedCells(m_gridMotor, this, [](int r, int c) -> orvi::CellField {
        // A bearing number keeps room for its terminating zero.
        static constexpr SettingField kBearingTyped{"Bearing NUM", 0, SettingKind::Text, nullptr, 1, 0,
                                                    2 * BEARING_NUMBER_REGISTERS - 1};
        if (c != 1 || r < 1 || r > kMotorRowCount) return {};
        const Row& row = kMotorRows[r - 1];
        if (row.offset < 0) return {};  // the manufacturers' lists
        return {row.kind == SettingKind::Text ? &kBearingTyped : &row, row.label};
    });
    orvi::CheckTypedCells(m_gridAlarm, this, [](int r, int c) -> orvi::CellField {
        if (c != 1 || r < 1 || r > kAlarmRowCount) return {};
        return {&kAlarmRows[r - 1], kAlarmRows[r - 1].label};
    });
    // This timer only waits for the bearing lists and is stopped by OnTimer; m_tagTimer goes on
    // looking for read replies.
    m_timer.setInterval(BEARING_TABLE_PERIOD_MS);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(TIMER_BEARING_TABLE); });
    m_tagTimer.setInterval(MOTOR_ALARM_TAGS_PERIOD_MS);
    connect(&m_tagTimer, &QTimer::timeout, this, [this] { OnTimer(TIMER_MOTOR_ALARM_TAGS); });
}

void CDlgSettingSheetMotorAndAlarm::SetupGrid(CGridCtrl* grid, int rows) {
    SetupMotorGrid(grid, {rows, false, Qt::transparent, false, 32}, {{"Name", 50}, {"Value", 120}});
    grid->BeginUpdate();
    for (int r = 1; r < rows; ++r) grid->SetItemFormat(r, 1, grid->GetItemFormat(r, 1) | DT_CENTER);
    grid->EndUpdate();
}

void CDlgSettingSheetMotorAndAlarm::OnInitDialog() {
    SetupGrid(m_gridMotor, kMotorRowCount + 1);
    SetupGrid(m_gridAlarm, kAlarmRowCount + 1);
    for (int r = 1; r <= kMotorRowCount; ++r)
        m_gridMotor->SetItemText(r, 0, kMotorRows[r - 1].label);
    for (int r = 1; r <= kAlarmRowCount; ++r)
        m_gridAlarm->SetItemText(r, 0, kAlarmRows[r - 1].label);
    // Stands in the manufacturer cells until OnTimer replaces it with a choice. These rows have no
    // register, so no redraw touches the text.
    m_gridMotor->SetItemText(kDriveMfgRow, 1, "DB Loading");
    m_gridMotor->SetItemText(kAntiMfgRow, 1, "DB Loading");
    m_bInitialised = 1;
    // Each grid is a part of its own with its own register range, so a redraw of one leaves texts
    // typed into the other alone. The indices are kept for FillMotorGrid and FillAlarmGrid.
    m_motorPart = WatchImagePart({{m_gridMotor}, {{kMotorRead.start, kMotorRead.count}}, [this] { DrawMotorGrid(); }});
    m_alarmPart = WatchImagePart({{m_gridAlarm}, {{kAlarmRead.start, kAlarmRead.count}}, [this] { DrawAlarmGrid(); }});
    m_timer.start();
    m_tagTimer.start();
}

void CDlgSettingSheetMotorAndAlarm::FillMotorGrid() { DrawImagePart(m_motorPart); }

void CDlgSettingSheetMotorAndAlarm::FillAlarmGrid() { DrawImagePart(m_alarmPart); }

// Refreshes m_wMotor and the cells in one go. They must stay in step, because WriteChangedCells
// treats a cell that differs from the text of m_wMotor as edited. Text typed but not yet written
// is overwritten here.
void CDlgSettingSheetMotorAndAlarm::DrawMotorGrid() {
    if (!ValidDevice()) return;
    CopyRegisters(m_nDevice, REG_MOTOR_NAMEPLATE, MOTOR_NAMEPLATE_REGISTERS, m_wMotor);
    m_gridMotor->BeginUpdate();
    for (int r = 1; r <= kMotorRowCount; ++r)
        if (kMotorRows[r - 1].offset >= 0) m_gridMotor->SetItemText(r, 1, CellText(kMotorRows[r - 1], m_wMotor));
    m_gridMotor->EndUpdate();
    m_gridMotor->Refresh();
}

void CDlgSettingSheetMotorAndAlarm::DrawAlarmGrid() {
    if (!ValidDevice()) return;
    // Copies only the registers that have rows; a write takes the full block from the image
    // instead.
    CopyRegisters(m_nDevice, REG_MOTOR_ALARM, MOTOR_ALARM_SHOWN_REGISTERS, m_wAlarm);
    m_gridAlarm->BeginUpdate();
    for (int r = 1; r <= kAlarmRowCount; ++r) m_gridAlarm->SetItemText(r, 1, CellText(kAlarmRows[r - 1], m_wAlarm));
    m_gridAlarm->EndUpdate();
    m_gridAlarm->Refresh();
}

// Gives the motor grid the left half and the alarm grid the right half, less 5 pixels. At width
// 1000 the alarm grid is 495 wide with columns of 346 and 149; the second column takes the
// remainder, so rounding leaves no gap. Columns are set only for a positive width.
void CDlgSettingSheetMotorAndAlarm::LayoutControls(int height, int width) {
    const int h = height - 50 < 0 ? 0 : height - 50;
    const int motorRight = width / 2;
    const int motorWidth = motorRight - m_gridMotor->x();
    m_gridMotor->setGeometry(m_gridMotor->x(), 0, motorWidth < 0 ? 0 : motorWidth, h);
    if (motorWidth > 0) {
        m_gridMotor->SetColumnWidth(0, motorWidth * 40 / 100);
        m_gridMotor->SetColumnWidth(1, motorWidth - motorWidth * 40 / 100);
    }
    PlaceButtonsFromRight({{m_btnMotorRead, motorRight - 144, height - 40, 64},
                           {m_btnMotorWrite, motorRight - 64, height - 40, 64}});

    const int alarmRight = width - 5;
    const int alarmWidth = alarmRight - width / 2;
    m_gridAlarm->setGeometry(width / 2, 0, alarmWidth < 0 ? 0 : alarmWidth, h);
    if (alarmWidth > 0) {
        m_gridAlarm->SetColumnWidth(0, alarmWidth * 70 / 100);
        m_gridAlarm->SetColumnWidth(1, alarmWidth - alarmWidth * 70 / 100);
    }
    PlaceButtonsFromRight({{m_btnAlarmRead, alarmRight - 144, height - 40, 64},
                           {m_btnAlarmWrite, alarmRight - 64, height - 40, 64}});
}

void CDlgSettingSheetMotorAndAlarm::SetChoiceCell(int row, const QStringList& list) {
    // A choice needs at least one entry: without one the cell stays a text cell.
    if (list.isEmpty()) return;
    // It shows the first entry that does not begin with a number other than 0.
    QString text = list[0];
    // From "6205" and "NU205" this picks "NU205"; if every entry begins with a number other than
    // 0, the first entry stays chosen.
    for (const QString& entry : list)
        if (orvi::ParseIntText(entry.toStdString()) == 0) {
            text = entry;
            break;
        }
    MakeChoiceCell(m_gridMotor, row, 1, list, text);
}

// An index outside the lists leaves numbers empty, and SetChoiceCell then leaves the cell
// unchanged.
void CDlgSettingSheetMotorAndAlarm::FillNumbers(int mfgIndex, QStringList& numbers) {
    numbers.clear();
    if (mfgIndex >= 0 && mfgIndex < BEARING_MFG_LISTS) numbers = g_saBearingNum[mfgIndex];
}

void CDlgSettingSheetMotorAndAlarm::OnTimer(int id) {
    if (id == TIMER_MOTOR_ALARM_TAGS) {
        if (TakeTag(MOTOR_NAMEPLATE_TAG)) FillMotorGrid();
        if (TakeTag(MOTOR_ALARM_TAG)) {
            // Set only when the reply to an alarm read has come in; OnAlarmWrite refuses to write
            // before that.
            m_bAlarmRead = true;
            FillAlarmGrid();
        }
        return;
    }
    if (id != TIMER_BEARING_TABLE || g_bBearingTableLoaded != 1) return;
    // The lists are taken over once. Running this again would reset the manufacturers the user has
    // chosen.
    m_timer.stop();
    m_saDriveMfg = g_saBearingMfg;
    m_saAntiDriveMfg = g_saBearingMfg;
    m_gridMotor->BeginUpdate();
    SetChoiceCell(kDriveMfgRow, m_saDriveMfg);
    SetChoiceCell(kAntiMfgRow, m_saAntiDriveMfg);
    // Reads back the name that SetChoiceCell has just put into the cell, so the number list fits
    // the manufacturer on display.
    const int drive = FindManufacturer(m_gridMotor->GetItemText(kDriveMfgRow, 1), 0);
    FillNumbers(drive, m_saDriveNum);
    SetChoiceCell(kDriveNumRow, m_saDriveNum);
    // If the name is not found, the drive bearing's manufacturer serves for this one too.
    const int anti = FindManufacturer(m_gridMotor->GetItemText(kAntiMfgRow, 1), drive);
    FillNumbers(anti, m_saAntiDriveNum);
    SetChoiceCell(kAntiNumRow, m_saAntiDriveNum);
    // SetChoiceCell has put an entry of the list into the number cells. The numbers from the
    // registers go back in, or the page would show a number the device does not hold and MOTOR
    // WRITE would take it for an edit.
    m_gridMotor->SetItemText(kDriveNumRow, 1, CellText(kMotorRows[kDriveNumRow - 1], m_wMotor));
    m_gridMotor->SetItemText(kAntiNumRow, 1, CellText(kMotorRows[kAntiNumRow - 1], m_wMotor));
    m_gridMotor->EndUpdate();
    m_gridMotor->Refresh();
}

// Choosing a manufacturer swaps the list of the number cell belonging to the same bearing. Unlike
// in OnTimer, the number picked by SetChoiceCell stays in the cell, so the next MOTOR WRITE sends
// it if it differs from the number read.
void CDlgSettingSheetMotorAndAlarm::OnEndLabelEdit(int row, int col) {
    if (col != 1 || (row != kDriveMfgRow && row != kAntiMfgRow)) return;
    const int mfg = FindManufacturer(m_gridMotor->GetItemText(row, 1), 0);
    QStringList& numbers = row == kDriveMfgRow ? m_saDriveNum : m_saAntiDriveNum;
    FillNumbers(mfg, numbers);
    SetChoiceCell(row == kDriveMfgRow ? kDriveNumRow : kAntiNumRow, numbers);
    m_gridMotor->Refresh();
}

// Only queues the request; the grid is redrawn later, when OnTimer finds the reply's tag or the
// image watch sees the registers arrive.
void CDlgSettingSheetMotorAndAlarm::OnMotorRead() {
    Queue(kMotorRead);
}

void CDlgSettingSheetMotorAndAlarm::OnAlarmRead() {
    Queue(kAlarmRead);
}

void CDlgSettingSheetMotorAndAlarm::OnMotorWrite() {
    if (!ValidDevice()) return;
    WriteChangedCells(m_gridMotor, kMotorRows, kMotorRead, m_wMotor);
}

// Writes the whole block of read, not just the edited registers. For example, if register 543 is
// shown as 5.43 and the user types 5.50, that one register becomes 550 and the others go out as
// the image holds them.
void CDlgSettingSheetMotorAndAlarm::WriteChangedCells(const CGridCtrl* grid, std::span<const SettingField> rows,
                                                      const orvi::SettingRequest& read,
                                                      std::span<const uint16_t> shown) {
    // The block starts as read; only the cells whose text is no longer the one shown
    // for what was read are put into it, and only those are checked.
    std::vector<uint16_t> block(static_cast<size_t>(read.count), 0);
    // Taken from the image and not from shown, which may be shorter than the block and serves only
    // to detect edits.
    CopyRegisters(m_nDevice, read.start, read.count, block.data());
    MotorWriteDraft draft;
    for (int r = 1; r <= static_cast<int>(rows.size()); ++r) {
        const Row& row = rows[static_cast<size_t>(r - 1)];
        if (row.offset < 0) continue;
        const std::string text = grid->GetItemText(r, 1).toStdString();
        // Compares texts, not numbers: an untouched cell equals its own formatted register, so
        // rounding on display never alters a value.
        if (!MotorWriteDraft::Changed(text, orvi::FormatSetting(shown, row))) continue;
        const std::string original = row.kind == SettingKind::Text ? orvi::RecordText(shown, row.offset, row.length)
                                                                  : std::string();
        PutCell(row, read.start, text, original, block, draft);
    }
    // Converted after all cells are in place. The request below keeps a pointer to these words, so
    // wire must live until QueueWrite returns.
    const std::vector<uint16_t> wire = WireWords(block);
    // The draft goes along with the plan because it carries the refusals and the typed fields
    // collected by PutCell.
    QueueWrite(orvi::SettingRequestPlan().Add(
                   orvi::SettingRequest{CMD_WRITE_MULTI, read.start, read.count, EVT_CONTROL, 0, wire.data()}),
               draft);
}

// Until an alarm read has been answered, a press queues that read instead of a write. The message
// appears only if the read was queued, since it says that the settings are being read now.
void CDlgSettingSheetMotorAndAlarm::OnAlarmWrite() {
    if (!ValidDevice()) return;
    if (!m_bAlarmRead) {
        // Registers 418..459 are polled by nothing: what the grid shows of them was
        // never read from the device.
        if (Queue(kAlarmRead))
            orvi::ShowMessage("The alarm settings were never read from the device, so they were not written. "
                              "They are being read now: check them and press ALARM WRITE again.",
                              this);
        return;
    }
    WriteChangedCells(m_gridAlarm, kAlarmRows, kAlarmRead, m_wAlarm);
}
