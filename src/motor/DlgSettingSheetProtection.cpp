/*
 * Edits the motor's protection settings in two grids and sends the device its commands. DrawGrids
 * decodes the register image into m_Blocks, takes the firmware number that selects the duration
 * registers and ratio rows, then fills and greys the cells. An accepted edit goes into the image
 * at once, except in the ratio rows at the end of the basic grid, which stay in their cells until
 * OnWrite. OnWrite merges the edited cells into a new copy of the image and queues it. OnRead only
 * queues requests; the timer notices the answers and redraws.
 */
#include "motor/DlgSettingSheetProtection.h"

#include <QPushButton>
#include <utility>

#include "app/MainFrameAccess.h"
#include "comm/DeviceState.h"
#include "comm/KnownRegisters.h"
#include "comm/Queues.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"
#include "app/SettingGrid.h"
#include "controls/CtlColor.h"
#include "motor/MotorSetupRows.h"
#include "records/RecordConverters.h"

namespace {

const QColor& FIXED_AMBER = MOTOR_FIXED_AMBER;
const QColor& NAME_BLUE = MOTOR_NAME_BLUE;
const QColor ENABLE_GREEN(34, 177, 76);
const QColor DISABLE_YELLOW(255, 255, 0);
const QColor ROW_OFF_GREY(128, 128, 128);
constexpr int kFirmwareRegister = REG_MOTOR_STATUS + 59;  // of the status record

QStringList ChoiceOptions(const ProtectionRow& row) {
    QStringList list;
    for (const char* text : row.field.choices->texts) list << QString::fromLatin1(text);
    return list;
}

std::string CellText(const CGridCtrl* grid, int row) { return grid->GetItemText(row, 1).toStdString(); }

}  // namespace


CMotorPage* CreateProtectionSetupPage(QWidget* parent) { return new CDlgSettingSheetProtection(parent); }

CDlgSettingSheetProtection::CDlgSettingSheetProtection(QWidget* parent) : CMotorPage(parent) {
    setObjectName("CDlgSettingSheetProtection");
    WhitePageCtlColor(this);
    m_gridBasic = MakeNamedGrid(this, "IDC_GRID_BASIC");
    m_gridProtect = MakeNamedGrid(this, "IDC_GRID_PROTECT");

    struct ButtonDef {
        QPushButton** member;
        const char* caption;
        const char* name;
        void (CDlgSettingSheetProtection::*slot)();
    };
    // Each entry holds the address of a button member, so the loop below can create, connect and
    // store the eight buttons alike.
    const ButtonDef buttons[] = {
        {&m_btnTestRelay, "TEST RELAY", "IDC_BTN_1160", &CDlgSettingSheetProtection::OnTestRelay},
        {&m_btnReboot, "REBOOT DEVICE", "IDC_BTN_1204", &CDlgSettingSheetProtection::OnReboot},
        {&m_btnResetRelay, "RESET RELAY", "IDC_BTN_1163", &CDlgSettingSheetProtection::OnResetRelay},
        {&m_btnTimeSet, "TIMESET", "IDC_BTN_1164", &CDlgSettingSheetProtection::OnTimeSet},
        {&m_btnWrite, "WRITE CONFIG", "IDC_BTN_1161", &CDlgSettingSheetProtection::OnWrite},
        {&m_btnRead, "READ CONFIG", "IDC_BTN_1162", &CDlgSettingSheetProtection::OnRead},
        {&m_btnClearEnergy, "CLEAR ENERGY", "IDC_BTN_1165", &CDlgSettingSheetProtection::OnClearEnergy},
        {&m_btnClearRunHour, "CLEAR RunHour", "IDC_BTN_1166", &CDlgSettingSheetProtection::OnClearRunHour},
    };
    for (const ButtonDef& b : buttons) {
        QPushButton* button = MakeNamedButton(this, b.caption, b.name);
        button->resize(70, 32);
        connect(button, &QPushButton::clicked, this, b.slot);
        *b.member = button;
    }
    // Both grids share one handler; the lambda adds which grid the row belongs to, since the same
    // row number means a different setting in each.
    connect(m_gridBasic, &CGridCtrl::endLabelEdit, this,
            [this](int row, int col) { OnEndLabelEdit(m_gridBasic, row, col); });
    connect(m_gridProtect, &CGridCtrl::endLabelEdit, this,
            [this](int row, int col) { OnEndLabelEdit(m_gridProtect, row, col); });
    for (CGridCtrl* grid : {m_gridBasic, m_gridProtect}) {
        const ProtectionGrid which = grid == m_gridBasic ? ProtectionGrid::Basic : ProtectionGrid::Protect;
        // m_bTenths is read at each check, not captured, so the range tested follows the firmware
        // found by the last DrawGrids.
        orvi::CheckTypedCells(grid, this, [this, which](int r, int c) -> orvi::CellField {
            const ProtectionRow* def = c == 1 ? ProtectionRowAt(which, r) : nullptr;
            if (def == nullptr) return {};
            // A duration is checked against the register the firmware keeps it in.
            const bool tenths = m_bTenths && def->tenths.offset >= 0;
            // A negative tenths offset marks a row without such a register; it is checked against
            // its plain field whatever the firmware.
            return {tenths ? &def->tenths : &def->field, def->name, def->unit != nullptr ? def->unit : ""};
        });
    }

    m_timer.setInterval(PROTECTION_PERIOD_MS);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(TIMER_PROTECTION); });
}

// Gives a grid its labels, units and read-only columns. ProtectionRowAt is used without a null
// test here and in FillGrid, so both tables must describe each row from 1 to PROTECTION_GRID_ROWS
// - 1.
void CDlgSettingSheetProtection::SetupGrid(CGridCtrl* grid, ProtectionGrid which) {
    grid->SetFontSize(MainFrameFontSize() + 2);
    SetupMotorGrid(grid, {PROTECTION_GRID_ROWS, false, FIXED_AMBER, true, 32},
                   {{"Name", 50}, {"Value", 120}, {"Unit", 80}});
    grid->BeginUpdate();
    for (int r = 1; r < PROTECTION_GRID_ROWS; ++r) {
        const ProtectionRow* row = ProtectionRowAt(which, r);
        grid->SetItemState(r, 0, grid->GetItemState(r, 0) | GVIS_READONLY);
        grid->SetItemState(r, 2, grid->GetItemState(r, 2) | GVIS_READONLY);
        grid->SetItemBkColour(r, 0, NAME_BLUE);
        grid->SetItemFormat(r, 1, grid->GetItemFormat(r, 1) | DT_CENTER);
        grid->SetItemText(r, 0, QString::fromLatin1(row->name));
        grid->SetItemText(r, 2, QString::fromLatin1(row->unit));
    }
    // A sample text for AutoSize to measure, as the values are not known yet; FillGrid overwrites
    // it.
    grid->SetItemText(1, 1, QStringLiteral("AlerMode #3   "));
    grid->EndUpdate();
    grid->AutoSize();
    grid->Refresh();
}

void CDlgSettingSheetProtection::OnInitDialog() {
    SetupGrid(m_gridBasic, ProtectionGrid::Basic);
    SetupGrid(m_gridProtect, ProtectionGrid::Protect);
    // DrawGrids does nothing while this is 0, so it is set before DrawGrids is registered with the
    // watch.
    m_bInitialised = 1;
    // The firmware number decides which duration registers the grids show.
    WatchImagePart({{m_gridBasic, m_gridProtect},
                    {{kFirmwareRegister, 1},
                     {REG_MOTOR_PROTECTION + 1, MOTOR_PROTECTION_REGISTERS - 1},
                     {REG_MOTOR_INDIVIDUAL_RATIO, MOTOR_INDIVIDUAL_RATIO_REGISTERS}},
                    [this] { DrawGrids(); }});
    m_timer.start();
}

void CDlgSettingSheetProtection::LayoutControls(int height, int /*width*/) {
    auto columnSum = [](const CGridCtrl* grid) {
        int w = 0;
        for (int c = 0; c < grid->GetColumnCount(); ++c) w += grid->GetColumnWidth(c);
        return w;
    };
    const int left = m_gridBasic->x();
    // This is the x where the basic grid ends and the other begins, not a width. With left 10 and
    // columns adding up to 250 it is 255: the basic grid gets width 245 and the protection grid
    // starts at 255.
    const int basicRight = columnSum(m_gridBasic) + 5;
    m_gridBasic->setGeometry(left, 0, basicRight - left, height - 50);
    m_gridProtect->setGeometry(basicRight, 0, columnSum(m_gridProtect) + 5, height - 50);
    const int y = height - 40;
    // Steps of 80 leave a gap of 10 between buttons 70 wide, inside the strip of 50 kept free
    // below the grids.
    PlaceButtonsFromLeft({{m_btnTestRelay, 10, y, 70},
                          {m_btnReboot, 90, y, 70},
                          {m_btnResetRelay, 170, y, 70},
                          {m_btnTimeSet, 250, y, 70},
                          {m_btnWrite, 330, y, 70},
                          {m_btnRead, 410, y, 70},
                          {m_btnClearEnergy, 490, y, 70},
                          {m_btnClearRunHour, 570, y, 70}});
}

void CDlgSettingSheetProtection::OnTimer(int id) {
    if (id != TIMER_PROTECTION || !ValidDevice()) return;
    // Both tags are looked at before drawing, so a tick that finds both redraws once.
    bool redraw = false;
    if (TakeTag(PROTECTION_TAG)) {
        // A mark that no read of this page asked for comes from the setting file,
        // which fills the ratio block too.
        if (!m_bReadPending) m_bRatioRead = true;
        // Cleared only after the test above; the other way round, an answer to the page's own read
        // would be taken for a setting file and set m_bRatioRead.
        m_bReadPending = false;
        redraw = true;
    }
    if (TakeTag(PROTECTION_RATIO_TAG)) {
        m_bRatioRead = true;
        redraw = true;
    }
    if (redraw) Refresh();
}

// Changes only the state and colour of the value cell. The text of a greyed row stays, and OnWrite
// still compares it like that of any other row.
void CDlgSettingSheetProtection::SetRowEnabled(CGridCtrl* grid, int row, bool on) {
    const unsigned state = grid->GetItemState(row, 1);
    if (on) {
        grid->SetItemState(row, 1, state & ~GVIS_READONLY);
        grid->SetItemBkColour(row, 1, Qt::white);
    } else {
        grid->SetItemState(row, 1, state | GVIS_READONLY | GVIS_FIXEDROW | GVIS_FIXEDCOL);
        grid->SetItemBkColour(row, 1, ROW_OFF_GREY);
    }
}

// Reads the cell's text, so the text must be set first; anything but exactly "Enable" is painted
// yellow.
void CDlgSettingSheetProtection::ColourEnableCell(CGridCtrl* grid, int row) {
    grid->SetItemBkColour(row, 1, grid->GetItemText(row, 1) == "Enable" ? ENABLE_GREEN : DISABLE_YELLOW);
}

// Chooses between the common ratios and the individual ones, separately for PT and CT. With new
// enough firmware, PT on "Enable" and CT on "Disable", the common PT ratio is greyed and the
// individual PT rows open, while the common CT ratio stays open and the individual CT rows are
// greyed. Older firmware counts as both switched off.
void CDlgSettingSheetProtection::ApplyRatioRule() {
    const bool individual = m_nFirmwareVersion >= FIRMWARE_INDIVIDUAL_RATIO;
    const bool usePt = individual && m_gridBasic->GetItemText(kBasicRowUsePt, 1) == "Enable";
    const bool useCt = individual && m_gridBasic->GetItemText(kBasicRowUseCt, 1) == "Enable";
    SetRowEnabled(m_gridBasic, kBasicRowPtRatio, !usePt);
    SetRowEnabled(m_gridBasic, kBasicRowCtRatio, !useCt);
    // The loops rely on the row order: PT switch, its rows, CT switch, its rows up to the end.
    // They start one past each switch, so the switches themselves are not touched.
    for (int r = kBasicRowUsePt + 1; r < kBasicRowUseCt; ++r) SetRowEnabled(m_gridBasic, r, usePt);
    for (int r = kBasicRowUseCt + 1; r < PROTECTION_GRID_ROWS; ++r) SetRowEnabled(m_gridBasic, r, useCt);
}

// Opens or greys the rows that depend on a switch of the protection grid, going by the switch's
// present text; a row without dependants changes nothing.
void CDlgSettingSheetProtection::ApplyDependants(int switchRow) {
    const bool on = m_gridProtect->GetItemText(switchRow, 1) == "Enable";
    for (int r : ProtectDependants(switchRow)) SetRowEnabled(m_gridProtect, r, on);
}

// Shows m_Blocks, with durations read as m_bTenths says, so DrawGrids must set both before calling
// this.
void CDlgSettingSheetProtection::FillGrid(CGridCtrl* grid, ProtectionGrid which) {
    for (int r = 1; r < PROTECTION_GRID_ROWS; ++r) {
        const ProtectionRow& row = *ProtectionRowAt(which, r);
        const QString text = QString::fromStdString(ProtectionValueText(row, m_Blocks, m_bTenths));
        if (row.field.choices != nullptr) {
            // A choice cell is made anew: a plain cell, then a drop-down with free text.
            grid->SetCellType(r, 1, GridCellType::Text);
            grid->SetCellType(r, 1, GridCellType::Combo);
            grid->SetItemText(r, 1, text);
            grid->SetItemOptions(r, 1, ChoiceOptions(row));
            grid->SetItemComboStyle(r, 1, CBS_DROPDOWN);
            // Comes after SetItemText because the colour is chosen from the cell's text.
            if (IsEnableRow(row)) ColourEnableCell(grid, r);
        } else {
            grid->SetItemText(r, 1, text);
        }
    }
}

void CDlgSettingSheetProtection::Refresh() { DrawImagePart(0); }

void CDlgSettingSheetProtection::DrawGrids() {
    if (!ValidDevice() || !m_bInitialised) return;
    // Kept as the values on show: OnWrite later tells edited cells from untouched ones by
    // comparing with it.
    m_Blocks = ImageBlocks();
    const MotorStatusRecord status = ReadRecord(SwapMotorStatusRecord, m_nDevice, REG_MOTOR_STATUS);
    m_nFirmwareVersion = MotorFirmwareNumber(status.firmwareVersion);
    m_bTenths = DurationsInTenths(status.firmwareVersion);

    m_gridBasic->BeginUpdate();
    FillGrid(m_gridBasic, ProtectionGrid::Basic);
    // Needs the switch texts FillGrid has just written; run earlier, it would grey rows by the
    // previous values.
    ApplyRatioRule();
    m_gridBasic->EndUpdate();

    m_gridProtect->BeginUpdate();
    FillGrid(m_gridProtect, ProtectionGrid::Protect);
    // A second pass after the filling, so that each switch already shows its new value when its
    // dependants are opened or greyed.
    for (int r = 1; r < PROTECTION_GRID_ROWS; ++r)
        if (!ProtectDependants(r).empty()) ApplyDependants(r);
    m_gridProtect->EndUpdate();

    m_gridBasic->Refresh();
    m_gridProtect->Refresh();
}

// The blocks of the image as the page works on them: each float that reads as a NaN
// becomes 0 (the decoding of the protection record).
ProtectionBlocks CDlgSettingSheetProtection::ImageBlocks() const {
    return ProtectionBlocksOf(ReadMotorProtectionSetting(m_nDevice), ReadIndividualRatio(m_nDevice));
}

void CDlgSettingSheetProtection::OnRead() {
    // Pending is set only if the requests were queued. Otherwise the next mark from a setting file
    // would pass for this page's answer and m_bRatioRead would not be set.
    if (Queue(ProtectionReadRequests(m_nFirmwareVersion))) m_bReadPending = true;
}

void CDlgSettingSheetProtection::OnWrite() {
    if (!ValidDevice()) return;
    // The blocks start as read; only the rows whose text is no longer the one the page
    // showed (an edit stored into the image shows as the image) are put into them.
    ProtectionBlocks blocks = ImageBlocks();
    MotorWriteDraft draft;
    // Puts the edited rows first..end-1 of one grid into blocks. A refused row does not stop the
    // loop, so the draft gathers the refusals of all rows.
    auto apply = [&](ProtectionGrid which, const CGridCtrl* grid, int first, int end) {
        for (int r = first; r < end; ++r) {
            const ProtectionRow& row = *ProtectionRowAt(which, r);
            const std::string text = CellText(grid, r);
            const bool shown = !MotorWriteDraft::Changed(text, ProtectionValueText(row, m_Blocks, m_bTenths));
            // Two reasons to skip a row. Drawn as 10 and still 10 while the image moved to 12:
            // untouched, so 12 is kept. Drawn as 10, edited to 12 and stored by OnEndLabelEdit:
            // blocks already holds 12. An edited ratio row passes both tests, because its edit is
            // not in the image.
            if (shown || !MotorWriteDraft::Changed(text, ProtectionValueText(row, blocks, m_bTenths))) continue;
            std::string error;
            std::vector<std::pair<int, int>> typed;
            if (!ApplyProtectionText(row, text, blocks, &error, m_bTenths, &typed)) draft.Refuse(error);
            // The register ranges a typed row covers are handed to the draft as start and count.
            for (const auto& [start, count] : typed) draft.Typed().Add(start, count);
        }
    };
    // The basic grid is taken in two parts, so the ratio rows enter the draft last, after the
    // protection rows.
    apply(ProtectionGrid::Basic, m_gridBasic, 1, kBasicRowUsePt);
    apply(ProtectionGrid::Protect, m_gridProtect, 1, PROTECTION_GRID_ROWS);
    apply(ProtectionGrid::Basic, m_gridBasic, kBasicRowUsePt, PROTECTION_GRID_ROWS);
    const bool hasRatio = m_nFirmwareVersion >= FIRMWARE_INDIVIDUAL_RATIO;
    // The ratios count as read only when the image holds them from the device or from
    // a file that carries them; a file without ratio lines leaves them unread.
    const bool ratioRead =
        RegistersKnown(m_nDevice, REG_MOTOR_INDIVIDUAL_RATIO, MOTOR_INDIVIDUAL_RATIO_REGISTERS);
    const ProtectionWire wire = ProtectionWireWords(blocks);
    orvi::SettingRequestPlan plan;
    plan.Add(ProtectionWriteRequests(wire, m_nFirmwareVersion, ratioRead));
    // The read joins the same plan as the write, so one press both sends the protection settings
    // and fetches the ratios. Firmware without individual ratios gets neither this read nor the
    // message below.
    if (hasRatio && !ratioRead) plan.Add(ProtectionRatioReadRequest());
    // The message below says the ratios are being read, which holds only if the plan was queued.
    if (!QueueWrite(std::move(plan), draft)) return;
    if (hasRatio && !ratioRead)
        orvi::ShowMessage("The individual PT/CT ratios were never read from the device, so they were not written. "
                          "They are being read now: check them and press WRITE CONFIG again.",
                          this);
}

// Common path of the command buttons: coils 0, 1 and 2 are sent at the press, 5 and 6 only after
// the user confirms.
void CDlgSettingSheetProtection::PushCoil(int coil) {
    Queue(CoilRequest(coil, EVT_CONTROL, 0));
}

void CDlgSettingSheetProtection::OnTestRelay() { PushCoil(0); }
void CDlgSettingSheetProtection::OnReboot() { PushCoil(1); }
void CDlgSettingSheetProtection::OnResetRelay() { PushCoil(2); }

void CDlgSettingSheetProtection::OnTimeSet() {
    // The request names six registers from 132 but is given no words here, unlike a block write.
    Queue(orvi::SettingRequest{CMD_TIME_SET6, 132, 6, EVT_CONTROL});
}

void CDlgSettingSheetProtection::OnClearEnergy() {
    if (orvi::AskYesNo(QStringLiteral("Are you sure want to Clear Energy?"), QStringLiteral("Clear Energy"), this))
        PushCoil(5);
}

void CDlgSettingSheetProtection::OnClearRunHour() {
    if (orvi::AskYesNo(QStringLiteral("Are you sure want to Clear Run Hour?"), QStringLiteral("Clear Run Hour"),
                       this))
        PushCoil(6);
}

// Handles a finished edit in this order: check the text, put the old value back if refused,
// otherwise recolour and store. Row 0 and the name and unit columns are ignored.
void CDlgSettingSheetProtection::OnEndLabelEdit(CGridCtrl* grid, int row, int col) {
    if (!ValidDevice() || col != 1 || row < 1 || row >= PROTECTION_GRID_ROWS) return;
    const ProtectionGrid which = grid == m_gridBasic ? ProtectionGrid::Basic : ProtectionGrid::Protect;
    const ProtectionRow& def = *ProtectionRowAt(which, row);
    const std::string refused = ProtectionTextError(def, CellText(grid, row), m_bTenths);
    if (!refused.empty()) {
        // The cell shows again what it held; nothing is stored.
        const bool fromImage = !(which == ProtectionGrid::Basic && row >= kBasicRowUsePt);
        // Accepted edits outside the ratio rows are already in the image, so a cell changed from
        // 10 to 12 and then to a refused text shows 12 again. Ratio rows are not stored there and
        // fall back on m_Blocks, the values last drawn.
        const ProtectionBlocks shown = fromImage ? ImageBlocks() : m_Blocks;
        grid->SetItemText(row, 1, QString::fromStdString(ProtectionValueText(def, shown, m_bTenths)));
        grid->Refresh();
        orvi::ShowMessage(QString::fromStdString(refused), this);
        return;
    }
    if (which == ProtectionGrid::Basic && row >= kBasicRowUsePt) {
        // The ratio rows reach the device only through Write.
        if ((row == kBasicRowUsePt || row == kBasicRowUseCt) && m_nFirmwareVersion >= FIRMWARE_INDIVIDUAL_RATIO) {
            ColourEnableCell(grid, row);
            // Turning a ratio switch changes which rows may be edited, so the greying is redone at
            // once from the new text.
            ApplyRatioRule();
            grid->Refresh();
        }
        return;
    }
    // Starts from the present image, not from m_Blocks: the whole protection block is stored
    // below, and older values would undo earlier edits.
    ProtectionBlocks image = ImageBlocks();
    // No error text is asked for, since ProtectionTextError has already passed this text.
    ApplyProtectionText(def, CellText(grid, row), image, nullptr, m_bTenths);
    if (IsEnableRow(def)) {
        ColourEnableCell(grid, row);
        if (which == ProtectionGrid::Protect) ApplyDependants(row);
        grid->Refresh();
    }
    // Changes the register image only; the device gets the value when OnWrite queues the block.
    // m_Blocks stays as drawn, which is why OnWrite compares with both.
    StoreRegisters(m_nDevice, REG_MOTOR_PROTECTION, image.prot.data(), MOTOR_PROTECTION_REGISTERS);
}
