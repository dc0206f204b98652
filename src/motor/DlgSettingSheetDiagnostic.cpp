/*
 * Shows a motor monitor's diagnostic parameters and lets the user change them. OnInitDialog
 * prepares the grids, registers DrawGrids as the routine that redraws them and starts the periodic
 * timer. DrawGrids copies the register image into m_Diagnostic and fills the four grids from that
 * one copy, which OnValueDblClk later takes as the base of a write. Edits follow one path: prompt,
 * range check of what was changed, conversion by WireWords, queueing, and only then the update of
 * the register image. The buttons switch the grids, open the commissioning dialog or queue coil
 * writes.
 */
#include "motor/DlgSettingSheetDiagnostic.h"

#include <QPushButton>
#include <QStringList>
#include <QTableView>

#include "app/DlgCommision.h"
#include "app/DlgLoginAdmin.h"
#include "app/DlgTZR_ConfigWrite.h"
#include "app/MainFrameAccess.h"
#include "app/SecuritySettings.h"
#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "platform/DialogLayer.h"
#include "motor/MotorValueRange.h"
#include "platform/GridCtrl.h"
#include "records/SettingText.h"
#include "controls/CtlColor.h"
#include "platform/Formatting.h"

namespace {

const QColor& FIXED_AMBER = MOTOR_FIXED_AMBER;
const QColor& NAME_BLUE = MOTOR_NAME_BLUE;

// The confirmed coil commands: control, question, caption, coil.
struct CoilCommand {
    int control;
    const char* text;
    const char* caption;
    int coil;
};
// OnConfirmedCommand looks up a clicked button here by control id. The ids must match those given
// to the buttons in the constructor: a button with neither a case in the constructor's switch nor
// an entry here does nothing when clicked.
const CoilCommand kCoilCommands[] = {
    {1140, "Are you sure want to ClearLearn?", "ClearLearn", 19},
    {1204, "Are you sure want to Reboot?", "Reboot", 20},
    {1142, "Are you sure want to Update?", "Update", 14},
    {1143, "Are you sure want to ResetTofactory?", "ResetTofactory", 18},
    {1147, "Are you sure want to GoIdle?", "GoIdle", 25},
    {1148, "Are you sure want to Check?", "Check", 26},
    {1149, "Are you sure want to Resume?", "Resume", 28},
    {1151, "Are you sure want to Set LineTypeDedault?", "LineTypeDedault", 30},
    {1205, "Are you sure want to Set LineInvDedault?", "LineInvDedault", 31},
    {1152, "Are you sure want to Set InvLoad1?", "InvLoad1", 32},
    {1153, "Are you sure want to Set InvLoad2?", "InvLoad2", 33},
    {1154, "Are you sure want to Set PhaseOrdering?", "PhaseOrder", 34},
};

QString CText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

CMotorPage* CreateDiagnosisSetupPage(QWidget* parent) { return new CDlgSettingSheetDiagnostic(parent); }

CGridCtrl* CDlgSettingSheetDiagnostic::MakeGrid(const char* name) {
    auto* grid = new CGridCtrl(this);
    grid->setObjectName(name);
    // The view counts cells without the fixed ones, so the fixed counts are added to get grid
    // coordinates. With one fixed row, the first value row arrives as 0 and reaches OnValueDblClk
    // as 1.
    connect(grid->View(), &QAbstractItemView::doubleClicked, this, [this, grid](const QModelIndex& index) {
        OnValueDblClk(grid, index.row() + grid->GetFixedRowCount(), index.column() + grid->GetFixedColumnCount());
    });
    return grid;
}

CDlgSettingSheetDiagnostic::CDlgSettingSheetDiagnostic(QWidget* parent) : CMotorPage(parent) {
    setObjectName("CDlgSettingSheetDiagnostic");
    WhitePageCtlColor(this);
    m_gridThresholds = MakeGrid("IDC_GRID_1128");
    m_gridSignal = MakeGrid("IDC_GRID_1130");
    m_gridLoadSensor = MakeGrid("IDC_GRID_1129");
    m_gridSummary = MakeGrid("IDC_GRID_1131");

    struct ButtonDef {
        // Address of the page's button member, so that the loop below can create the button and
        // store it in one pass.
        QPushButton** member;
        const char* caption;
        int control;
    };
    const ButtonDef buttons[] = {
        {&m_btnDetailMode, "DETAIL MODE", 1150},   {&m_btnClearLearn, "CLEAR LEARN", 1140},
        {&m_btnReboot, "REBOOT", 1204},            {&m_btnResetFactory, "RESET FACTORY", 1143},
        {&m_btnGetSetting, "GET SETTING", 1146},   {&m_btnCommission, "Commision", 1145},
        {&m_btnGoIdle, "GO IDLE", 1147},           {&m_btnCheck, "CHECK", 1148},
        {&m_btnResume, "RESUME", 1149},            {&m_btnUpdate, "UPDATE", 1142},
        {&m_btnLineDefault, "SET LINE DEFAULT", 1151}, {&m_btnInvDefault, "SET INV DEFAULT", 1205},
        {&m_btnInvLoad1, "SET INV LOAD 1", 1152},  {&m_btnInvLoad2, "SET INV LOAD 2", 1153},
        {&m_btnPhaseOrder, "PHASE ORDER", 1154},
    };
    for (const ButtonDef& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.caption), this);
        button->setObjectName(QStringLiteral("IDC_BTN_%1").arg(b.control));
        button->resize(70, 32);
        // Copied by value, because the buttons array is gone once the constructor returns while
        // the click handler lives on with the button.
        const int control = b.control;
        connect(button, &QPushButton::clicked, this, [this, control] {
            switch (control) {
            case 1150: OnDetailMode(); break;
            case 1146: OnGetSetting(); break;
            case 1145: OnCommission(); break;
            // The remaining twelve ids are commands that ask for a yes before anything is queued.
            default: OnConfirmedCommand(control); break;
            }
        });
        *b.member = button;
    }

    m_timer.setInterval(DIAGNOSIS_PERIOD_MS);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(TIMER_DIAGNOSIS); });
    // Single shot, so one GET SETTING leads to one delayed read, while m_timer keeps repeating.
    m_reread.setSingleShot(true);
    m_reread.setInterval(DIAGNOSIS_REREAD_MS);
    connect(&m_reread, &QTimer::timeout, this, [this] { OnTimer(TIMER_DIAGNOSIS_REREAD); });
}

// Builds a header row plus one row for each entry of DiagnosisRows, so grid row r belongs to
// rows[r - 1]; FillGrid and OnValueDblClk rely on the same shift. The texts put into the value
// column are placeholders that stay until DrawGrids first runs with a valid device.
void CDlgSettingSheetDiagnostic::SetupGrid(CGridCtrl* grid, DiagGrid which) {
    const std::span<const DiagnosisRow> rows = DiagnosisRows(which);
    const int rowCount = static_cast<int>(rows.size()) + 1;
    grid->SetFontSize(MainFrameFontSize() + 2);
    grid->SetGridBkColor(Qt::white);
    grid->SetRowCount(rowCount);
    grid->SetColumnCount(2);
    grid->SetFixedRowCount(1);
    grid->SetListMode(false);
    grid->SetFixedBkColor(FIXED_AMBER);
    grid->BeginUpdate();
    const bool narrowHeader = which == DiagGrid::Thresholds || which == DiagGrid::Signal;
    grid->SetItemText(0, 0, "Name");
    grid->SetItemText(0, 1, narrowHeader ? "   Value   " : "    Value       ");
    for (int c = 0; c < 2; ++c) grid->SetItemFormat(0, c, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    for (int r = 0; r < rowCount; ++r) {
        grid->SetRowHeight(r, 30);
        // Read-only keeps the cells from being edited in place; values change through the prompt
        // of OnValueDblClk, which checks and queues them.
        for (int c = 0; c < 2; ++c) grid->SetItemState(r, c, grid->GetItemState(r, c) | GVIS_READONLY);
        // The header gets a height and a state but has no entry in rows, so r = 0 must not reach
        // the index r - 1.
        if (r == 0) continue;
        const DiagnosisRow& row = rows[static_cast<size_t>(r - 1)];
        grid->SetItemBkColour(r, 0, NAME_BLUE);
        grid->SetItemFormat(r, 1, grid->GetItemFormat(r, 1) | DT_CENTER);
        grid->SetItemText(r, 0, QString::fromLatin1(row.label));
        // In the detail grids the last row holds 00000.00 while AutoSize runs, a wide text for the
        // value column to be fitted to. The 0.0 written after AutoSize replaces it.
        if (which == DiagGrid::Summary) grid->SetItemText(r, 1, row.integer ? "0" : "0.000");
        else grid->SetItemText(r, 1, r == rowCount - 1 ? "00000.00" : "0.0");
    }
    grid->EndUpdate();
    grid->AutoSize();
    if (which != DiagGrid::Summary) grid->SetItemText(rowCount - 1, 1, "0.0");
    grid->Refresh();
}

void CDlgSettingSheetDiagnostic::OnInitDialog() {
    SetupGrid(m_gridThresholds, DiagGrid::Thresholds);
    SetupGrid(m_gridSignal, DiagGrid::Signal);
    SetupGrid(m_gridLoadSensor, DiagGrid::LoadSensor);
    SetupGrid(m_gridSummary, DiagGrid::Summary);
    // DrawGrids returns at once until this is set, so it comes before the registration of the
    // watch that calls DrawGrids.
    m_bInitialised = 1;
    ShowMode();
    const orvi::SettingRequest read = DiagnosisReadRequest();
    // The index this returns is not kept: RefreshGrids asks for part 0. A part registered ahead of
    // this one would make that number wrong.
    WatchImagePart({{m_gridThresholds, m_gridSignal, m_gridLoadSensor, m_gridSummary},
                    {{read.start, read.count}},
                    [this] { DrawGrids(); }});
    m_timer.start();
}

// Shows either the three detail grids or the summary grid, never both. The caption names the mode
// a click leads to, not the current one.
void CDlgSettingSheetDiagnostic::ShowMode() {
    const bool detail = m_bDetailMode != 0;
    m_gridThresholds->setVisible(detail);
    m_gridSignal->setVisible(detail);
    m_gridLoadSensor->setVisible(detail);
    m_gridSummary->setVisible(!detail);
    m_btnDetailMode->setText(detail ? "BASIC MODE" : "DETAIL MODE");
}

// Places the detail grids side by side, each as wide as its two columns plus 5. With w1 = 200 and
// w2 = 150, and the first grid at x = 0, the second runs from 205 to 360 and the third starts at
// 360. The summary grid may overlap the first, since ShowMode hides one or the other.
void CDlgSettingSheetDiagnostic::LayoutControls(int height, int /*width*/) {
    auto widthOf = [](const CGridCtrl* grid) { return grid->GetColumnWidth(0) + grid->GetColumnWidth(1); };
    const int w1 = widthOf(m_gridThresholds), w2 = widthOf(m_gridSignal), w3 = widthOf(m_gridLoadSensor),
              w4 = widthOf(m_gridSummary);
    const int h = height - 100;
    m_gridThresholds->setGeometry(m_gridThresholds->x(), 0, w1 + 5 - m_gridThresholds->x(), h);
    m_gridSignal->setGeometry(w1 + 5, 0, w2 + 5, h);
    m_gridLoadSensor->setGeometry(w1 + w2 + 10, 0, w3 + 5, h);
    m_gridSummary->setGeometry(m_gridSummary->x(), 0, w4 + 5 - m_gridSummary->x(), h);
    ShowMode();
    // Two button rows use the 100 pixels kept free below the grids: at height 600 the grids end at
    // 500 and the rows start at 526 and 563.
    const int y1 = height - 74, y2 = height - 37;
    PlaceButtonsFromLeft({{m_btnDetailMode, 10, y1, 70}, {m_btnClearLearn, 90, y1, 70}, {m_btnReboot, 170, y1, 70},
                          {m_btnResetFactory, 250, y1, 70}, {m_btnGetSetting, 330, y1, 70},
                          {m_btnCommission, 410, y1, 84}, {m_btnGoIdle, 520, y1, 70}, {m_btnCheck, 600, y1, 70},
                          {m_btnResume, 680, y1, 70}, {m_btnUpdate, 760, y1, 70}});
    PlaceButtonsFromLeft({{m_btnLineDefault, 10, y2, 70}, {m_btnInvDefault, 90, y2, 70},
                          {m_btnInvLoad1, 170, y2, 70}, {m_btnInvLoad2, 250, y2, 70},
                          {m_btnPhaseOrder, 330, y2, 70}});
}

void CDlgSettingSheetDiagnostic::OnTimer(int id) {
    if (!ValidDevice()) return;
    if (id == TIMER_DIAGNOSIS) {
        if (TakeTag(DIAGNOSIS_TAG)) RefreshGrids();
    } else if (id == TIMER_DIAGNOSIS_REREAD) {
        // The timer is single shot, but OnTimer is public and can be called with this id while the
        // countdown still runs. Stopping it then prevents a second read.
        m_reread.stop();
        QueueFromTimer(DiagnosisReadRequest());
    }
}

void CDlgSettingSheetDiagnostic::FillGrid(CGridCtrl* grid, DiagGrid which) {
    const std::span<const DiagnosisRow> rows = DiagnosisRows(which);
    for (size_t i = 0; i < rows.size(); ++i)
        grid->SetItemText(static_cast<int>(i) + 1, 1, CText(orvi::FormatSetting(m_Diagnostic, rows[i].Field())));
    grid->Refresh();
}

void CDlgSettingSheetDiagnostic::RefreshGrids() { DrawImagePart(0); }

// Takes one copy of the registers for all four grids, so a parameter shown both in the summary and
// in a detail grid reads the same. Without a valid device the grids keep their last texts.
void CDlgSettingSheetDiagnostic::DrawGrids() {
    if (!ValidDevice() || !m_bInitialised) return;
    m_Diagnostic = CopyBlock<MOTOR_DIAGNOSTIC_REGISTERS>(m_nDevice, REG_MOTOR_DIAGNOSTIC);
    FillGrid(m_gridThresholds, DiagGrid::Thresholds);
    FillGrid(m_gridSignal, DiagGrid::Signal);
    FillGrid(m_gridLoadSensor, DiagGrid::LoadSensor);
    FillGrid(m_gridSummary, DiagGrid::Summary);
}

// A grid that matches none of the three tests counts as Thresholds, so a new grid needs its own
// line here or its double clicks would edit threshold rows.
DiagGrid CDlgSettingSheetDiagnostic::WhichGrid(const CGridCtrl* grid) const {
    if (grid == m_gridSignal) return DiagGrid::Signal;
    if (grid == m_gridLoadSensor) return DiagGrid::LoadSensor;
    if (grid == m_gridSummary) return DiagGrid::Summary;
    return DiagGrid::Thresholds;
}

void CDlgSettingSheetDiagnostic::OnValueDblClk(CGridCtrl* grid, int row, int col) {
    const std::span<const DiagnosisRow> rows = DiagnosisRows(WhichGrid(grid));
    // Lets through the value column of parameter rows only; the header and the names do nothing.
    // After this test row - 1 is a valid index into rows.
    if (col != 1 || row < 1 || row > static_cast<int>(rows.size())) return;
    const DiagnosisRow& def = rows[static_cast<size_t>(row - 1)];

    orvi::PromptRequest request;
    request.title = "Diagnosis Setup";
    request.label = grid->GetItemText(row, 0);
    request.initial = grid->GetItemText(row, 1);
    // Runs the value dialog for Prompt. Label and value are captured by copy, so the function does
    // not depend on request staying alive; an empty result stands for a cancelled dialog.
    request.dialog = [label = request.label, value = request.initial](QWidget* owner) -> std::optional<QString> {
        CDlgTZR_ConfigWrite dlg(owner);
        dlg.m_strLabel = label;
        dlg.m_strValue = value;
        if (dlg.exec() != QDialog::Accepted) return std::nullopt;
        return dlg.m_strValue;
    };
    const std::optional<QString> entry = orvi::Dialogs().Prompt(request, this);
    if (!entry) return;
    const orvi::SettingField field = def.Field();
    // A value taken as shown goes back as read, however the cell rounds it.
    const bool changed = MotorWriteDraft::Changed(entry->toStdString(), request.initial.toStdString());
    // Only a typed value is checked. One accepted unchanged skips the check and the parsing below
    // but is still queued, with the registers as they were read.
    const std::string refused = changed ? motor::FieldRangeError(field, "", entry->toStdString()) : std::string();
    if (!refused.empty()) {
        orvi::ShowMessage(QString::fromStdString(refused), this);
        return;
    }
    grid->SetItemText(row, 1, *entry);
    grid->Refresh();

    // The edit goes into a copy, so m_Diagnostic remains what DrawGrids last read.
    MotorDiagnosticSettingBlock block = m_Diagnostic;
    if (changed) orvi::ParseSetting(block, field, entry->toStdString());
    // A parameter takes two registers. field.offset counts from the start of the block, while
    // def.reg is the register address used for the write and for the image.
    const std::span<const uint16_t> regs = std::span(block).subspan(static_cast<size_t>(field.offset), 2);
    const std::vector<uint16_t> wire = WireWords(regs);
    // The request gets a pointer to the words of wire, so wire has to outlive this call. If the
    // queue does not take the write, the image stays untouched.
    if (!Queue(DiagnosisWriteRequest(def.reg, wire.data()))) return;
    if (def.StoresImage() && ValidDevice()) {
        // The image takes regs and not wire, because it holds words in the same form as the block
        // copied from it.
        StoreRegisters(m_nDevice, def.reg, regs.data(), 2);
    }
}

// Edits seven nameplate and connection values together. The register image is copied afresh first,
// so the dialog starts from its present content and not from the last redraw.
void CDlgSettingSheetDiagnostic::OnCommission() {
    if (!ValidDevice()) return;
    m_Diagnostic = CopyBlock<MOTOR_DIAGNOSTIC_REGISTERS>(m_nDevice, REG_MOTOR_DIAGNOSTIC);
    const CommissioningValues now = CommissioningOf(SwapMotorDiagnosticSettingRecord(m_Diagnostic));

    // The dialog's answer: the six texts and the connection index, one a line.
    orvi::PromptRequest request;
    request.title = "Commision";
    request.label = "Voltage\nCurrent\nFrequnecy\nSpeed\nVT Ratio\nCT Ratio\nMotor Connection";
    // The order here is a contract: the label lines, the dialog's fields, names, reals and the
    // part numbers below all count the values the same way. Speed is cut to a whole number, so
    // 1749.8 is shown as 1749.
    const QStringList initial = {CText(orvi::FormatFixed(now.voltage, 1)),
                                 CText(orvi::FormatFixed(now.current, 1)),
                                 CText(orvi::FormatFixed(now.frequency, 1)),
                                 CText(orvi::IntText(TruncateToInt(now.speed))),
                                 CText(orvi::FormatFixed(now.vtRatio, 1)),
                                 CText(orvi::FormatFixed(now.ctRatio, 1)),
                                 QString::number(now.connection)};
    request.initial = initial.join('\n');
    request.dialog = [initial](QWidget* owner) -> std::optional<QString> {
        CDlgCommision dlg(owner);
        dlg.m_strVoltage = initial[0];
        dlg.m_strCurrent = initial[1];
        dlg.m_strFrequency = initial[2];
        dlg.m_strSpeed = initial[3];
        dlg.m_strVtRatio = initial[4];
        dlg.m_strCtRatio = initial[5];
        dlg.m_nConnection = initial[6].toInt();
        if (dlg.exec() != QDialog::Accepted) return std::nullopt;
        return QStringList{dlg.m_strVoltage, dlg.m_strCurrent, dlg.m_strFrequency, dlg.m_strSpeed,
                           dlg.m_strVtRatio, dlg.m_strCtRatio, QString::number(dlg.m_nConnection)}
            .join('\n');
    };
    const std::optional<QString> entry = orvi::Dialogs().Prompt(request, this);
    if (!entry) return;
    const QStringList parts = entry->split('\n');
    // An answer with fewer than seven lines gives empty texts for the missing ones instead of an
    // index past the end.
    auto part = [&parts](int i) { return i < parts.size() ? parts[i].toStdString() : std::string(); };
    // A value taken as shown goes back as read, however the dialog rounds it.
    CommissioningValues values = now;
    // Pointers into values, so each accepted text replaces its own number and the others keep what
    // was read. A speed of 1749.8 shown as 1749 and left alone is written back as 1749.8.
    float* reals[] = {&values.voltage, &values.current, &values.frequency,
                      &values.speed,   &values.vtRatio, &values.ctRatio};
    const char* names[] = {"Voltage", "Current", "Frequnecy", "Speed", "VT Ratio", "CT Ratio"};
    QStringList refused;
    // Runs through all six texts before deciding, so one message can list every refused value. A
    // single refusal stops the whole write.
    for (int i = 0; i < 6; ++i) {
        if (!MotorWriteDraft::Changed(part(i), initial[i].toStdString())) continue;
        const std::string error = motor::RangeError(names[i], "", motor::ValueRange::Single(), part(i));
        if (!error.empty()) refused << QString::fromStdString(error);
        else *reals[i] = static_cast<float>(orvi::ParseRealText(part(i)));
    }
    if (!refused.isEmpty()) {
        orvi::ShowMessage(refused.join('\n'), this);
        return;
    }
    // Only 1 gives connection 1; another number, such as 2, becomes 0.
    if (MotorWriteDraft::Changed(part(6), initial[6].toStdString()))
        values.connection = orvi::ParseIntText(part(6)) == 1 ? 1 : 0;

    const std::array<uint16_t, 14> regs = CommissioningRegisters(values);
    const std::vector<uint16_t> wire = WireWords(regs);
    if (!Queue(CommissioningWriteRequest(wire.data()))) return;
    // Registers 270 to 283 of the image change only once the write is queued, again with the words
    // before WireWords.
    StoreRegisters(m_nDevice, 270, regs.data(), 14);
}

// Asks for the password in both directions, on entering the detail grids and on leaving them. The
// entry is turned to upper case first, so the case typed makes no difference, and either the Admin
// or the Diagnosis password will do.
void CDlgSettingSheetDiagnostic::OnDetailMode() {
    const std::optional<QString> entry = CDlgLoginAdmin::Ask(this);
    if (!entry) return;
    const std::string password = entry->toUpper().toStdString();
    const CSecuritySettings& security = SecuritySettings();
    if (!security.Matches(PasswordSetting::Admin, password) && !security.Matches(PasswordSetting::Diagnosis, password)) {
        orvi::ShowMessage("Password Fail", this);
        return;
    }
    m_bDetailMode = m_bDetailMode ? 0 : 1;
    ShowMode();
    RefreshGrids();
}

// Queues coil 11 and, three seconds later, a read of the diagnostic block. Starting a running
// timer restarts it, so two clicks one second apart give two coil writes but one read, three
// seconds after the second click.
void CDlgSettingSheetDiagnostic::OnGetSetting() {
    Queue(CoilRequest(11, EVT_NONE, DIAGNOSIS_TAG));
    m_reread.start();
}

// Ends at the first entry with this id, whether the answer was yes or no; an unknown id queues
// nothing.
void CDlgSettingSheetDiagnostic::OnConfirmedCommand(int control) {
    for (const CoilCommand& c : kCoilCommands) {
        if (c.control != control) continue;
        if (orvi::AskYesNo(QString::fromLatin1(c.text), QString::fromLatin1(c.caption), this))
            Queue(CoilRequest(c.coil, EVT_CONTROL, 0));
        return;
    }
}
