/*
 * Edits the device list in a grid, on a private copy of the records that is written back only by
 * OK. Yes/no choices and picked files go into the copy at once, while names, types and storage
 * cycles stay in the grid until OnOK reads them. Grid row r stands for record r - 1, row 0 being
 * the heading, and m_origins runs parallel to the records so that the caller can tell where each
 * device came from. OnOK checks all names first, then fills the records, and only then replaces
 * the list.
 */
#include "app/DlgOrviComSetting.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/AppGlobals.h"
#include "app/DeviceList.h"
#include "app/DeviceView.h"
#include "comm/Defs.h"
#include "platform/DeviceText.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"
#include "platform/IniFile.h"
#include "platform/FileNames.h"

namespace {

const char* const HEADINGS[CDlgOrviComSetting::COLUMNS] = {
    "Num",       "Device Name",      "DeviceType",        "Default setting File", "File Read",
    "Historical Trend", "Storage Cycle Min", "Storage Cycle Sec", "Log File Save"};
const int WIDTHS[CDlgOrviComSetting::COLUMNS] = {50, 170, 110, 250, 70, 120, 100, 100, 120};
// The grid draws a cell's text 3 px in from each side, inside the cell's
// 1 px edge lines.
constexpr int HEADING_PADDING = 2 * 3 + 2;

const QStringList& YesNo() {
    static const QStringList options = {"N", "Y"};
    return options;
}

bool IsMeterType(int type) { return type >= DEV_3500 && type <= DEV_3600; }

// Index of a yes/no choice ("N" 0, "Y" 1); a value other than 0 or 1 shows "N".
int YesNoIndex(int value) { return value == 1 ? 1 : 0; }

QString Num(int value) { return QString::number(value); }

// A device name as the grid shows it.
QString ShownName(const std::string& bytes) { return QString::fromStdString(orvi::DeviceTextToUtf8(bytes)); }

}  // namespace

const QStringList& CDlgOrviComSetting::TypeNames() {
    // The position in this list is the type number: "Hask TZR" is type 2. FillRow shows a type by
    // this index and TypeOfName reads it back, so changing the order changes the meaning of stored
    // types.
    static const QStringList names = {"reserve1", "reserve2", "Hask TZR", "reserve3", "reserve4", "reserve5"};
    return names;
}

int CDlgOrviComSetting::TypeOfName(const QString& name) {
    const int type = static_cast<int>(TypeNames().indexOf(name));
    return type < 0 ? DEV_5000 : type;
}

CDlgOrviComSetting::CDlgOrviComSetting(CDeviceList& devices, QWidget* parent)
    : QDialog(parent), m_devices(devices), m_records(devices.m_Device.begin(), devices.m_Device.end()) {
    setWindowTitle("Device Add/Remove");
    setModal(true);
    // The count is forced into 0..MAX_DEVICE because it bounds the row loops and the record index.
    m_nCount = std::clamp(devices.m_nDeviceCount, 0, MAX_DEVICE);
    // Slots without a device keep -1. With three devices the origins start as 0, 1, 2, -1, -1 and
    // so on.
    m_origins.assign(MAX_DEVICE, -1);
    for (int i = 0; i < m_nCount; ++i) m_origins[static_cast<size_t>(i)] = i;

    m_Grid = new CGridCtrl(this);
    m_Grid->setObjectName("IDC_GRID_DEVICE");
    m_btnAdd = new QPushButton("ADD", this);
    m_btnDelete = new QPushButton("DELETE", this);
    m_btnOk = new QPushButton("OK", this);
    m_btnCancel = new QPushButton("CANCEL", this);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter, which also ends
    // a cell edit, could then press one of them.
    for (QPushButton* b : {m_btnAdd, m_btnDelete, m_btnOk, m_btnCancel}) b->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnAdd);
    buttons->addWidget(m_btnDelete);
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_Grid, 1);
    layout->addLayout(buttons);
    resize(1140, 250);  // 760 x 154 dialog units

    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    connect(m_btnAdd, &QPushButton::clicked, this, &CDlgOrviComSetting::OnAdd);
    connect(m_btnDelete, &QPushButton::clicked, this, &CDlgOrviComSetting::OnDelete);
    connect(m_btnOk, &QPushButton::clicked, this, &CDlgOrviComSetting::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_Grid, &CGridCtrl::cellClicked, this, &CDlgOrviComSetting::OnGridClick);
    connect(m_Grid, &CGridCtrl::endLabelEdit, this, &CDlgOrviComSetting::OnGridEndEdit);

    // The columns and the heading row must exist before FillRows adds the device rows.
    SetupGrid();
    FillRows();
}

// ---- grid ----

void CDlgOrviComSetting::SetupGrid() {
    m_Grid->setFont(m_btnOk->font());
    m_Grid->BeginUpdate();
    m_Grid->SetGridBkColor(Qt::white);
    m_Grid->SetTextBkColor(Qt::white);
    m_Grid->SetListMode(false);
    m_Grid->SetColumnCount(COLUMNS);
    m_Grid->SetRowCount(1);
    m_Grid->SetFixedRowCount(1);
    m_Grid->SetFixedColumnCount(1);
    // A column is at least as wide as its heading in the grid's font; the
    // grid scrolls sideways when the columns outgrow the dialog.
    const QFontMetrics fm(m_Grid->font());
    for (int c = 0; c < COLUMNS; ++c) {
        m_Grid->SetItemText(0, c, HEADINGS[c]);
        m_Grid->SetItemFormat(0, c, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // For example, a heading 130 px wide over a column of 120 px gives max(120, 130 + 8) = 138
        // px.
        m_Grid->SetColumnWidth(c, std::max(WIDTHS[c], fm.horizontalAdvance(QString::fromLatin1(HEADINGS[c])) +
                                                          HEADING_PADDING));
    }
    m_Grid->SetRowHeight(0, ROW_HEIGHT);
    m_Grid->EndUpdate();
}

// Disabling sets all three look bits and a grey background; enabling clears the same three, the
// read-only bit included. Other state bits are kept. A cell that must stay read-only while enabled
// therefore needs that bit set again afterwards, as ShowFileCells does.
void CDlgOrviComSetting::SetCellEnabled(int row, int col, bool enabled) {
    const unsigned look = GVIS_READONLY | GVIS_FIXEDROW | GVIS_FIXEDCOL;
    const unsigned state = m_Grid->GetItemState(row, col);
    m_Grid->SetItemState(row, col, enabled ? state & ~look : state | look);
    m_Grid->SetItemBkColour(row, col, enabled ? QColor(Qt::white) : DISABLED_BK);
}

void CDlgOrviComSetting::SetComboCell(int row, int col, const QStringList& options, int index) {
    m_Grid->SetCellType(row, col, GridCellType::Combo);
    m_Grid->SetItemOptions(row, col, options);
    m_Grid->SetItemComboStyle(row, col, CBS_DROPDOWNLIST);
    // An index outside the options falls back to the first one, so a record with type 9 is shown
    // as "reserve1".
    m_Grid->SetItemText(row, col, options.value(index >= 0 && index < options.size() ? index : 0));
}

// Shows the setting file and its read flag for a meter, and blanks and disables both cells for
// other types. Only the grid changes: the record keeps its file, so going back to a meter type
// before OK shows it again.
void CDlgOrviComSetting::ShowFileCells(int row, bool meter) {
    const DeviceRecord& r = RecordOfRow(row);
    if (meter) {
        m_Grid->SetItemText(row, COL_FILE, QString::fromStdString(r.strCsvFile));
        SetComboCell(row, COL_FILE_READ, YesNo(), YesNoIndex(r.nFileRead));
    } else {
        m_Grid->SetItemText(row, COL_FILE, QString());
        SetComboCell(row, COL_FILE_READ, YesNo(), 0);
        // SetComboCell leaves "N" in the cell; a device that is no meter shows nothing there.
        m_Grid->SetItemText(row, COL_FILE_READ, QString());
    }
    SetCellEnabled(row, COL_FILE, meter);
    SetCellEnabled(row, COL_FILE_READ, meter);
    // The file is picked with the file dialog, never typed.
    m_Grid->SetItemState(row, COL_FILE, m_Grid->GetItemState(row, COL_FILE) | GVIS_READONLY);
}

// The cycle shown comes from the record, not from the cells. Values typed into these two cells
// reach the record only in OnOK.
void CDlgOrviComSetting::ShowCycleCells(int row, bool trend) {
    const DeviceRecord& r = RecordOfRow(row);
    m_Grid->SetItemText(row, COL_TREND_MIN, trend ? Num(r.nTrendMin) : QString());
    m_Grid->SetItemText(row, COL_TREND_SEC, trend ? Num(r.nTrendSec) : QString());
    SetCellEnabled(row, COL_TREND_MIN, trend);
    SetCellEnabled(row, COL_TREND_SEC, trend);
}

void CDlgOrviComSetting::FillRow(int row) {
    const DeviceRecord& r = RecordOfRow(row);
    m_Grid->SetRowHeight(row, ROW_HEIGHT);
    m_Grid->SetItemText(row, COL_NUM, Num(row));
    m_Grid->SetItemText(row, COL_NAME, ShownName(r.strName));
    SetCellEnabled(row, COL_NAME, true);
    SetComboCell(row, COL_TYPE, TypeNames(), r.nType);
    SetCellEnabled(row, COL_TYPE, true);
    ShowFileCells(row, IsMeterType(r.nType));
    SetComboCell(row, COL_TREND, YesNo(), YesNoIndex(r.nTrend));
    SetCellEnabled(row, COL_TREND, true);
    ShowCycleCells(row, r.nTrend == 1);
    SetComboCell(row, COL_FILE_SAVE, YesNo(), YesNoIndex(r.nFileSave));
    SetCellEnabled(row, COL_FILE_SAVE, true);
}

void CDlgOrviComSetting::FillRows() {
    m_Grid->BeginUpdate();
    // One row more than there are devices, for the heading.
    m_Grid->SetRowCount(m_nCount + 1);
    for (int row = 1; row <= m_nCount; ++row) FillRow(row);
    m_Grid->EndUpdate();
}

// Copies the cells themselves instead of refilling the row from its record, because edited names,
// types and cycles exist only in the grid until OK. The number column is copied too, so the caller
// has to renumber.
void CDlgOrviComSetting::MoveRowCells(int from, int to) {
    for (int c = 0; c < COLUMNS; ++c) {
        const GridCellType type = m_Grid->GetCellType(from, c);
        m_Grid->SetCellType(to, c, type);
        if (type == GridCellType::Combo) {
            m_Grid->SetItemOptions(to, c, m_Grid->GetItemOptions(from, c));
            m_Grid->SetItemComboStyle(to, c, m_Grid->GetItemComboStyle(from, c));
        }
        m_Grid->SetItemText(to, c, m_Grid->GetItemText(from, c));
        m_Grid->SetItemState(to, c, m_Grid->GetItemState(from, c));
        m_Grid->SetItemBkColour(to, c, m_Grid->GetItemBkColour(from, c));
        m_Grid->SetItemFgColour(to, c, m_Grid->GetItemFgColour(from, c));
    }
}

// ---- buttons ----

void CDlgOrviComSetting::OnAdd() {
    // At the limit there is no free record behind the last row.
    if (m_nCount >= MAX_DEVICE) return;
    const int row = m_nCount + 1;
    DeviceRecord& r = RecordOfRow(row);
    m_Grid->BeginUpdate();
    m_Grid->SetRowCount(row + 1);
    m_Grid->SetRowHeight(row, ROW_HEIGHT);
    m_Grid->SetItemText(row, COL_NUM, Num(row));
    // The slot behind the last device can still hold a name from the list, which is then offered
    // again. With an empty name, row 4 becomes "Device_4".
    m_Grid->SetItemText(row, COL_NAME,
                        r.strName.empty() ? QStringLiteral("Device_%1").arg(row) : ShownName(r.strName));
    SetCellEnabled(row, COL_NAME, true);
    r.nType = DEV_3500;
    SetComboCell(row, COL_TYPE, TypeNames(), DEV_3500);
    SetCellEnabled(row, COL_TYPE, true);
    // Cleared before ShowFileCells, which takes the cell contents from the record.
    r.strCsvFile.clear();
    r.nFileRead = 0;
    ShowFileCells(row, true);
    // Negative values become 0; YesNoIndex would show them as "N" anyway, but the record goes into
    // the list with OK.
    if (r.nTrend < 0) r.nTrend = 0;
    if (r.nFileSave < 0) r.nFileSave = 0;
    SetComboCell(row, COL_TREND, YesNo(), YesNoIndex(r.nTrend));
    SetCellEnabled(row, COL_TREND, true);
    ShowCycleCells(row, false);
    SetComboCell(row, COL_FILE_SAVE, YesNo(), YesNoIndex(r.nFileSave));
    SetCellEnabled(row, COL_FILE_SAVE, true);
    m_Grid->EndUpdate();
    ++m_nCount;
}

void CDlgOrviComSetting::OnDelete() {
    const int row = m_nSelectRow;
    // Row 0 is the heading and also the value before any click. The selection is not moved by a
    // removal, so it can lie past the last row afterwards, and then nothing is deleted.
    if (row < 1 || row > m_nCount) return;
    // The device's record goes; the following ones move up with their rows,
    // and the freed last slot starts over with the defaults.
    const auto first = m_records.begin() + (row - 1);
    // Removing row 2 of A, B, C, D rotates from index 1: A, C, D, then the unused slots, with B at
    // the very end, where the fresh record replaces it. The vector keeps its full size, which the
    // copy in OnOK relies on.
    std::rotate(first, first + 1, m_records.end());
    DeviceRecord fresh;
    fresh.nComPort = MAX_DEVICE - 1;
    m_records.back() = fresh;
    const auto origin = m_origins.begin() + (row - 1);
    // The origins make the same move as the records, otherwise a device would carry the origin of
    // its neighbour.
    std::rotate(origin, origin + 1, m_origins.end());
    m_origins.back() = -1;

    m_Grid->BeginUpdate();
    // Runs upwards so that each row is read before it is overwritten, and uses the old count,
    // which still includes the last row.
    for (int r = row; r < m_nCount; ++r) MoveRowCells(r + 1, r);
    --m_nCount;
    m_Grid->SetRowCount(m_nCount + 1);
    // The moved rows brought their old numbers with them.
    for (int r = 1; r <= m_nCount; ++r) m_Grid->SetItemText(r, COL_NUM, Num(r));
    m_Grid->EndUpdate();
}

void CDlgOrviComSetting::OnOK() {
    // A name nobody touched goes back byte for byte, whatever it holds; only a
    // typed name is checked, and it is stored as CP949.
    std::vector<std::string> names(static_cast<size_t>(m_nCount));
    // First pass: every name is checked and converted, and no record is touched. One refused name
    // therefore leaves both the copy and the list as they were and the dialog open.
    for (int row = 1; row <= m_nCount; ++row) {
        const QString name = m_Grid->GetItemText(row, COL_NAME);
        const std::string& original = RecordOfRow(row).strName;
        const std::string shown = name.toStdString();
        QString problem;
        std::optional<std::string> bytes = orvi::DeviceTextForWrite(original, shown);
        // Compared in decoded form, as the grid shows it, so stored bytes that would fail the name
        // check still pass if the user left them alone.
        const bool typed = shown != orvi::DeviceTextToUtf8(original);
        if (!bytes)
            problem = QStringLiteral("Device %1: the name \"%2\" cannot be stored: it holds characters the Korean "
                                     "code page (CP949) cannot hold.");
        else if (typed && !name.isEmpty() && !orvi::IsSafeWaveName(shown))
            problem = QStringLiteral("Device %1: the name \"%2\" cannot be used. A device name must not contain "
                                     "\"/\", \"\\\" or control characters, nor be \".\" or \"..\".");
        if (!problem.isEmpty()) {
            orvi::ShowMessage(problem.arg(row).arg(name), this);
            // The refused row becomes the selected one, so DELETE would now act on it.
            m_nSelectRow = row;
            return;
        }
        names[static_cast<size_t>(row - 1)] = std::move(*bytes);
    }
    // Second pass: all names are good, so the values that live only in the grid can go into the
    // records.
    for (int row = 1; row <= m_nCount; ++row) {
        DeviceRecord& r = RecordOfRow(row);
        r.strName = std::move(names[static_cast<size_t>(row - 1)]);
        r.nTrendMin = orvi::IniFile::ParseInt(m_Grid->GetItemText(row, COL_TREND_MIN).toStdString());
        r.nTrendSec = orvi::IniFile::ParseInt(m_Grid->GetItemText(row, COL_TREND_SEC).toStdString());
        r.nType = TypeOfName(m_Grid->GetItemText(row, COL_TYPE));
        // These two types keep no setting file, so one left over from an earlier type is dropped
        // here.
        if (r.nType == DEV_5000 || r.nType == DEV_5200) {
            r.strCsvFile.clear();
            r.nFileRead = 0;
        }
        // A device whose type changed is another device: nothing of the old one stays with it.
        int& origin = m_origins[static_cast<size_t>(row - 1)];
        // The origin indexes the list as it was at opening, not the current row: if row 3 came
        // from index 3 after a removal, its type is compared with m_Device[3].
        if (origin >= 0 && m_devices.m_Device[static_cast<size_t>(origin)].nType != r.nType) origin = -1;
    }
    // Must come after the loop above, which still needs the old types in the list.
    std::copy(m_records.begin(), m_records.end(), m_devices.m_Device.begin());
    m_devices.m_nDeviceCount = m_nCount;
    accept();
}

// ---- grid notifications ----

void CDlgOrviComSetting::OnGridClick(int row, int col) {
    // Any click moves the selection, even one on the heading; OnDelete turns row 0 away.
    m_nSelectRow = row;
    if (col != COL_FILE || row < 1 || row > m_nCount) return;
    // The type is read from the cell, so a type chosen a moment ago counts although the record
    // does not have it yet.
    if (!IsMeterType(TypeOfName(m_Grid->GetItemText(row, COL_TYPE)))) return;
    const std::optional<QString> path = orvi::AskFileInCurrentFolder(false, "DB Open", "csv", true, this);
    // Cancel or an empty path leaves both the cell and the record alone.
    if (!path || path->isEmpty()) return;
    m_Grid->SetItemText(row, COL_FILE, *path);
    RecordOfRow(row).strCsvFile = path->toStdString();
}

void CDlgOrviComSetting::OnGridEndEdit(int row, int col) {
    if (row < 1 || row > m_nCount) return;
    DeviceRecord& r = RecordOfRow(row);
    const QString text = m_Grid->GetItemText(row, col);
    // Text that is neither "N" nor "Y" gives indexOf = -1 and counts as 0. The value is worked out
    // for every column but used only by the yes/no ones.
    const int choice = std::max(0, static_cast<int>(YesNo().indexOf(text)));
    switch (col) {
    case COL_TYPE: {
        const int type = static_cast<int>(TypeNames().indexOf(text));
        // Only the file cells follow the new type here; OnOK takes the type itself from the grid.
        if (type >= 0) ShowFileCells(row, IsMeterType(type));
        break;
    }
    case COL_FILE_READ: r.nFileRead = choice; break;
    case COL_TREND:
        r.nTrend = choice;
        ShowCycleCells(row, choice == 1);
        break;
    case COL_FILE_SAVE: r.nFileSave = choice; break;
    // Names and storage cycles need nothing here, since OnOK reads them from their cells.
    default: break;
    }
}
