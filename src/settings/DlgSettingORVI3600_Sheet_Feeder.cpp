/*
 * Shows the feeder records of the 3600 as a grid, one row each, and writes edits back to the
 * record. Data runs from the register image through RefreshFeederGrid into the cells;
 * RebuildChannelLists then swaps in channel lists that mark the channels taken elsewhere. It must
 * come second, because the refresh puts in plain lists. In the other direction OnGridEndEdit reads
 * the record, changes the edited field, stores it and rebuilds the lists when wiring or channels
 * changed. The wiring decides which channel cells are open, and a channel picked in the grid is
 * accepted only if no feeder holds it.
 */
#include "settings/DlgSettingORVI3600_Sheet_Feeder.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTableView>
#include <QItemSelectionModel>

#include <algorithm>
#include <map>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "comm/DeviceState.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"
#include "records/SettingField.h"
#include "app/SettingGrid.h"
#include "settings/DlgSettingORVI3100_Sheet_Feeder.h"
#include "settings/DlgSettingORVI3600_Sheet_Main.h"
#include "settings/FeederSettingRecords.h"
#include "settings/SettingBlock3600.h"
#include "records/SettingText.h"

namespace {

using namespace orvi;
using Rec = FeederSetting3600Record;


const char* const kHeader[CDlgSettingORVI3600_Sheet_Feeder::kCols] = {
    "Number", "Wire", "Type", "1st", "2nd", "Turn ratio", "Wire Length", "#1", "#2", "#3", "#1", "#2", "#3",
    "Rated Current(%)", "Starting A(ln)", "Trip Level(%)", "Trip Ig Level(A)", "Target Demand(KW)"};

QStringList ToList(const ChoiceList& list) {
    QStringList out;
    for (int i = 0; i < list.size(); ++i) out << QString::fromUtf8(list.Entry(i));
    return out;
}

// Choices are stored by position, so a text that is not in the list falls back to 0, the first
// entry. FindChannelChoice relies on this: there 0 is "None".
int IndexOf(const QStringList& list, const QString& text) {
    const int i = static_cast<int>(list.indexOf(text));
    return i < 0 ? 0 : i;
}

QString Fixed(double v, int decimals) {
    if (std::isnan(v)) v = 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return QString::fromLatin1(text);
}

double ParseReal(const QString& text) { return ParseRealText(text.toStdString()); }

// The wiring opens the channel cells it uses; the ones it does not use hold no channel.
constexpr int kChannelCols[] = {CDlgSettingORVI3600_Sheet_Feeder::COL_CH1, CDlgSettingORVI3600_Sheet_Feeder::COL_CH2,
                                CDlgSettingORVI3600_Sheet_Feeder::COL_CH3};
const SettingRowGate kChannelGate{kChannelCols, kFeederChannels3600};
constexpr int kWiring2Ct = 4;  // "3P3w(2CT)"

// On a meter wired "3P3W 2CT" feeder 1 set to 3P3w(2CT) is the meter's own feeder:
// its channels are 01-1 to 01-3 and neither they nor its wiring can be changed.
bool MetersOwnFeeder(int device, int feeder, int wiring) {
    // The wiring comes in as a parameter and is not read from the record, so that an edit can be
    // tested before it is stored.
    return feeder == 0 && wiring == kWiring2Ct &&
           ReadRegister(device, REG_3600_SETTING_CONFIG + s3600::WIRING_MODE) == 1;
}

}  // namespace

CDlgSettingORVI3600_Sheet_Feeder::CDlgSettingORVI3600_Sheet_Feeder(QWidget* parent) : CSettingPage(parent) {
    AddPageTimer(TIMER_SETTING_3600_FEEDER, 1000);
    m_Grid = NewSettingGrid(this, "IDC_GRID_FEEDER");
    m_Grid->setGeometry(0, 0, 900, 500);
    StretchWithView(m_Grid);
    connect(m_Grid, &CGridCtrl::endLabelEdit, this, [this](int r, int c) { OnGridEndEdit(r, c); });
    CheckTypedCells(m_Grid, this, [](int r, int c) -> CellField {
        if (r < 1 || r > kFeeders) return {};
        // The CT primary is kept as a whole number of amperes up to 65535; the other
        // numbers are singles.
        static constexpr SettingField kWhole{"", -1, SettingKind::Integer16};
        static constexpr SettingField kAmperes{"", -1, SettingKind::Scaled16, nullptr, 1, 0};
        static constexpr SettingField kSingle{"", -1, SettingKind::Float, nullptr, 1, 2};
        switch (c) {
            case COL_FIRST: return {&kAmperes, {}};
            case COL_TURN: return {&kWhole, {}};
            case COL_RATED: case COL_STARTING: case COL_TRIP_LEVEL: case COL_TRIP_IG: case COL_TARGET_DEMAND:
                return {&kSingle, {}};
            default: return {};
        }
    });
    m_Grid->View()->installEventFilter(this);
    // The configuration block is followed along with the feeder records because the wiring mode,
    // which decides whether feeder 1 is locked, is addressed from its start.
    static constexpr ImageBlock kShown[] = {{REG_3600_SETTING_CONFIG, 40},
                                            {REG_3600_FEEDER_SETTINGS, FEEDER_3600_SETTING_COUNT * FEEDER_3600_SETTING_REGS}};
    FollowImage(m_Grid, kShown, [this] {
        RefreshFeederGrid();
        RebuildChannelLists();
    });
}

bool CDlgSettingORVI3600_Sheet_Feeder::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_Grid->View() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_C && (key->modifiers() & Qt::ControlModifier)) {
            CopySelectedCells();
            return true;
        }
    }
    return CSettingPage::eventFilter(watched, event);
}

// Returns the copied text, rows on lines and columns split by tabs. The nested maps give grid
// order whatever order the selection came in. Unselected cells leave no gap: with columns 3 and 5
// picked in one row, a single tab stands between the two texts. An empty selection leaves the
// clipboard untouched.
QString CDlgSettingORVI3600_Sheet_Feeder::CopySelectedCells() const {
    const QItemSelectionModel* selection = m_Grid->View()->selectionModel();
    if (selection == nullptr) return {};
    std::map<int, std::map<int, QString>> cells;  // grid row, grid column
    for (const QModelIndex& index : selection->selectedIndexes()) {
        const int row = index.row() + m_Grid->GetFixedRowCount();
        const int col = index.column() + m_Grid->GetFixedColumnCount();
        cells[row][col] = m_Grid->GetItemText(row, col);
    }
    QStringList lines;
    for (const auto& [row, cols] : cells) {
        QStringList texts;
        for (const auto& [col, text] : cols) texts << text;
        lines << texts.join(QLatin1Char('\t'));
    }
    const QString text = lines.join(QLatin1Char('\n'));
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
    return text;
}

CDlgSettingORVI3600_Sheet_Feeder::~CDlgSettingORVI3600_Sheet_Feeder() = default;

// The position in this list is the channel number kept in the record: 0 is "None" and m-k stands
// at (m - 1) * 3 + k, so "02-1" is 4 and "24-3" is 72. The order must not change, and marked
// copies must keep it.
const QStringList& CDlgSettingORVI3600_Sheet_Feeder::PlainChannelList() {
    static const QStringList list = [] {
        QStringList l{QStringLiteral("None")};
        char text[16];
        for (int m = 1; m <= 24; ++m)
            for (int k = 1; k <= 3; ++k) {
                std::snprintf(text, sizeof text, "%02d-%d", m, k);
                l << QString::fromLatin1(text);
            }
        return l;
    }();
    return list;
}

void CDlgSettingORVI3600_Sheet_Feeder::OnInitDialog() {
    BuildFeederGrid();
    RefreshFeederGrid();
    RebuildChannelLists();
    CSettingPage::OnInitDialog();
}

void CDlgSettingORVI3600_Sheet_Feeder::BuildFeederGrid() {
    // Widths for the automatic sizing; the refresh overwrites these texts.
    static const QString kPlaceholder[kCols] = {
        "", "1P2w R/1P3w RN/3P3w RS      ", "Rogowski Coil   ", "00000.00", "100mA  ", "10   ", "100m   ",
        "24-3(used)   ", "24-3(used)   ", "24-3(used)   ", " +  ", " +  ", " +  ", "000.00", "000.000", "000.00",
        "000.00", "000.00"};
    static constexpr SettingColGroup kGroups[] = {{2, 5, "CT"}, {7, 3, "CH"}, {10, 3, "Direction"}};
    SetUpFeederGrid(m_Grid, kRows, {kHeader, kPlaceholder});
    FinishFeederGrid(m_Grid, kGroups);
    m_Grid->Refresh();
}

// Turns a cell into a drop-down showing the entry at index; an index outside the list shows the
// first entry, while the record keeps its value. It also clears the read-only flag, so a caller
// that needs the cell locked must lock it afterwards.
void CDlgSettingORVI3600_Sheet_Feeder::SetComboCell(int row, int col, const QStringList& list, int index) {
    CGridCtrl* g = m_Grid;
    g->SetCellType(row, col, GridCellType::Text);
    g->SetItemState(row, col, g->GetItemState(row, col) & ~GVIS_READONLY);
    if (!g->SetCellType(row, col, GridCellType::Combo) || list.isEmpty()) return;
    if (index < 0 || index >= list.size()) index = 0;
    g->SetItemText(row, col, list[index]);
    g->SetItemOptions(row, col, list);
    g->SetItemComboStyle(row, col, CBS_DROPDOWN);
}

// Swaps the list without touching the lock: the state is saved first because SetComboCell clears
// read-only, and a channel closed by the wiring would otherwise open again at each rebuild.
void CDlgSettingORVI3600_Sheet_Feeder::SetChannelCell(int row, int col, const QStringList& list, int index) {
    const unsigned state = m_Grid->GetItemState(row, col);
    SetComboCell(row, col, list, index);
    m_Grid->SetItemState(row, col, state);
}

void CDlgSettingORVI3600_Sheet_Feeder::ApplyChannelStates(int feeder, int wiring) {
    CGridCtrl* g = m_Grid;
    const int row = feeder + 1;
    if (MetersOwnFeeder(ClampDeviceIndex(m_nDevice), feeder, wiring)) {
        // Wiring 0 is passed instead of the real one so that the gate closes the three channel
        // cells. The Wire cell is then locked separately, as the gate covers only the channel
        // columns.
        ApplySettingRowGate(g, row, kChannelGate, 0, EnableGridCell, DisableGridCell);
        g->SetItemState(row, COL_WIRE, g->GetItemState(row, COL_WIRE) | GVIS_READONLY);
        return;
    }
    ApplySettingRowGate(g, row, kChannelGate, wiring, EnableGridCell, DisableGridCell);
    // Feeder 1's Wire cell keeps the state it has.
    if (wiring == kWiring2Ct && feeder != 0) EnableGridCell(g, row, COL_WIRE);
}

void CDlgSettingORVI3600_Sheet_Feeder::RefreshFeederGrid() {
    const int device = ClampDeviceIndex(m_nDevice);
    static const QStringList wiring = ToList(choices::kFeederWiring3600);
    static const QStringList ctType = ToList(choices::kFeederCtType3600);
    static const QStringList second = ToList(choices::kFeederCtSecondary3600);
    static const QStringList wireLength = ToList(choices::kFeederWireLength);
    static const QStringList direction = ToList(choices::kFeederDirection);
    static const QStringList turns = ToList(choices::kFeederTurns);
    CGridCtrl* g = m_Grid;
    g->BeginUpdate();
    for (int i = 0; i < kFeeders; ++i) {
        const Rec rec = ReadFeederSetting3600(device, i);
        const int row = i + 1;
        g->SetItemText(row, COL_FIRST, Fixed(rec.Float(Rec::CT_PRIMARY), 2));
        g->SetItemText(row, COL_RATED, Fixed(rec.Float(Rec::RATED_CURRENT), 2));
        g->SetItemText(row, COL_STARTING, Fixed(rec.Float(Rec::STARTING_CURRENT), 3));
        g->SetItemText(row, COL_TRIP_LEVEL, Fixed(rec.Float(Rec::TRIP_LEVEL), 2));
        g->SetItemText(row, COL_TRIP_IG, Fixed(rec.Float(Rec::TRIP_IG_LEVEL), 2));
        g->SetItemText(row, COL_TARGET_DEMAND, Fixed(rec.Float(Rec::TARGET_DEMAND), 2));
        SetComboCell(row, COL_WIRE, wiring, rec.Word(Rec::WIRING));
        SetComboCell(row, COL_TYPE, ctType, rec.Word(Rec::CT_TYPE));
        SetComboCell(row, COL_SECOND, second, rec.Word(Rec::CT_SECONDARY));
        SetComboCell(row, COL_WIRE_LENGTH, wireLength, rec.Word(Rec::WIRE_LENGTH));
        for (int k = 0; k < 3; ++k) {
            SetComboCell(row, COL_DIR1 + k, direction, rec.Word(Rec::DIRECTION + k));
            SetComboCell(row, COL_CH1 + k, PlainChannelList(), rec.Word(Rec::CHANNEL + k));
        }
        // The record holds the ratio itself, not a list position, so it is looked up by its text;
        // a ratio the list does not offer shows as the first entry.
        SetComboCell(row, COL_TURN, turns, IndexOf(turns, QString::number(rec.Word(Rec::TURN_RATIO))));
        // Last in the row, since SetComboCell has just made the list cells editable and the locks
        // of the wiring must go on top.
        ApplyChannelStates(i, rec.Word(Rec::WIRING));
    }
    g->EndUpdate();
    g->Refresh();
}

// One flag per channel number, taken from the stored records and not from the cells. Index 0 is
// set by empty channel fields and means nothing; ChannelChoices starts at 1. Numbers above
// kChannels are skipped, as they would write past the array.
std::array<bool, CDlgSettingORVI3600_Sheet_Feeder::kChannels + 1> CDlgSettingORVI3600_Sheet_Feeder::ChannelsInUse()
    const {
    std::array<bool, kChannels + 1> used{};
    const int device = ClampDeviceIndex(m_nDevice);
    for (int i = 0; i < kFeeders; ++i) {
        const Rec rec = ReadFeederSetting3600(device, i);
        for (int k = 0; k < 3; ++k) {
            const int n = rec.Word(Rec::CHANNEL + k);
            if (n <= kChannels) used[static_cast<size_t>(n)] = true;
        }
    }
    return used;
}

// Marks taken channels but leaves v, the cell's own channel, plain, so its shown text is still one
// from the plain list. Entries are renamed in place, never removed, and positions stay channel
// numbers. With v = 4 and channels 1 and 4 in use, the list has "01-1(used)" and a plain "02-1".
QStringList CDlgSettingORVI3600_Sheet_Feeder::ChannelChoices(const std::array<bool, kChannels + 1>& used,
                                                             int v) const {
    QStringList list = PlainChannelList();
    for (int n = 1; n <= kChannels; ++n)
        if (used[static_cast<size_t>(n)] && n != v) list[n] += QStringLiteral("(used)");
    return list;
}

QStringList CDlgSettingORVI3600_Sheet_Feeder::BuildChannelChoices(int v) const {
    return ChannelChoices(ChannelsInUse(), v);
}

void CDlgSettingORVI3600_Sheet_Feeder::RebuildChannelLists() {
    const int device = ClampDeviceIndex(m_nDevice);
    // The in-use flags do not change during the pass: take them once.
    const auto used = ChannelsInUse();
    for (int i = 0; i < kFeeders; ++i) {
        const Rec rec = ReadFeederSetting3600(device, i);
        for (int k = 0; k < 3; ++k) {
            const int v = rec.Word(Rec::CHANNEL + k);
            if (v > kChannels) {
                m_Grid->Refresh();
                return;
            }
            SetChannelCell(i + 1, COL_CH1 + k, ChannelChoices(used, v), v);
        }
    }
    m_Grid->Refresh();
}

// Returns 1 for free and -1 for taken, so compare the result and do not use it as a truth value:
// both are nonzero. Channel 0 counts as taken once a field is empty, which is why
// FindChannelChoice sorts it out first.
int CDlgSettingORVI3600_Sheet_Feeder::IsFeederChannelFree(int n) const {
    const int device = ClampDeviceIndex(m_nDevice);
    for (int i = 0; i < kFeeders; ++i) {
        const Rec rec = ReadFeederSetting3600(device, i);
        for (int k = 0; k < 3; ++k)
            if (rec.Word(Rec::CHANNEL + k) == n) return -1;
    }
    return 1;
}

// Turns a picked text into a channel number, or 0 for no channel. An entry marked as used is not
// in the plain list: "01-1(used)" is not found, gives 0, and the caller sets the cell to "None".
int CDlgSettingORVI3600_Sheet_Feeder::FindChannelChoice(const QString& text) const {
    const int index = IndexOf(PlainChannelList(), text);
    if (index == 0 || IsFeederChannelFree(index) == -1) return 0;
    return index;
}

void CDlgSettingORVI3600_Sheet_Feeder::OnTimer(int id) {
    if (id != TIMER_SETTING_3600_FEEDER) return;
    const int device = ClampDeviceIndex(m_nDevice);
    if (TakeReplyTag(device, TAG_3600_FEEDER)) ShowImage();
}

void CDlgSettingORVI3600_Sheet_Feeder::OnGridEndEdit(int row, int col) {
    if (row < 1 || row > kFeeders) return;
    const int device = ClampDeviceIndex(m_nDevice);
    const int feeder = row - 1;
    CGridCtrl* g = m_Grid;
    const QString text = g->GetItemText(row, col);
    // The whole record is read here and written back at the end, so the fields this edit does not
    // touch keep their stored values.
    Rec rec = ReadFeederSetting3600(device, feeder);
    const QString none = QStringLiteral("None");

    switch (col) {
        case COL_WIRE: {
            const int w = IndexOf(ToList(choices::kFeederWiring3600), text);
            rec.SetWord(Rec::WIRING, static_cast<uint16_t>(w));
            // Closed channels are emptied so that an assignment the wiring no longer uses does not
            // keep a channel marked as used; channels the new wiring opens keep their numbers. For
            // the meter's own feeder the numbers become 1, 2 and 3, whatever stood there.
            for (int k = 0; k < 3; ++k) {
                if (MetersOwnFeeder(device, feeder, w))
                    rec.SetWord(Rec::CHANNEL + k, static_cast<uint16_t>(k + 1));
                else if (!kChannelGate.Opens(w, static_cast<size_t>(k)))
                    rec.SetWord(Rec::CHANNEL + k, 0);
            }
            // Only empty channels get their text here; the numbers set for the meter's own feeder
            // reach the cells through RebuildChannelLists below.
            for (int k = 0; k < 3; ++k)
                if (rec.Word(Rec::CHANNEL + k) == 0) g->SetItemText(row, COL_CH1 + k, none);
            ApplyChannelStates(feeder, w);
            break;
        }
        case COL_TYPE:
            rec.SetWord(Rec::CT_TYPE, static_cast<uint16_t>(IndexOf(ToList(choices::kFeederCtType3600), text)));
            break;
        case COL_SECOND:
            rec.SetWord(Rec::CT_SECONDARY,
                        static_cast<uint16_t>(IndexOf(ToList(choices::kFeederCtSecondary3600), text)));
            break;
        case COL_WIRE_LENGTH:
            rec.SetWord(Rec::WIRE_LENGTH, static_cast<uint16_t>(IndexOf(ToList(choices::kFeederWireLength), text)));
            break;
        case COL_DIR1: case COL_DIR2: case COL_DIR3:
            rec.SetWord(Rec::DIRECTION + (col - COL_DIR1),
                        static_cast<uint16_t>(IndexOf(ToList(choices::kFeederDirection), text)));
            break;
        case COL_FIRST: {
            const double whole = std::trunc(ParseReal(text));
            if (!(whole > 0) || !std::isfinite(whole)) {  // also a text that is no number
                g->SetItemText(row, col, QStringLiteral("0.00"));
                rec.SetFloat(Rec::CT_PRIMARY, 0);
            } else {
                // Only the low 16 bits are kept: 65535 stays, 70000 becomes 4464. The fmod brings
                // the value into range before the cast, because converting a double too large for
                // uint16_t is undefined. The fraction went with trunc, so 99.9 is stored as 99.
                const double low16 = std::fmod(whole, 65536.0);
                rec.SetFloat(Rec::CT_PRIMARY, static_cast<float>(static_cast<uint16_t>(low16)));
            }
            break;
        }
        case COL_TURN:
            rec.SetWord(Rec::TURN_RATIO, static_cast<uint16_t>(ParseIntText(text.toStdString())));
            break;
        case COL_CH1: case COL_CH2: case COL_CH3: {
            const int n = FindChannelChoice(text);
            if (n == 0) g->SetItemText(row, col, none);
            rec.SetWord(Rec::CHANNEL + (col - COL_CH1), static_cast<uint16_t>(n));
            break;
        }
        case COL_RATED:
            rec.SetFloat(Rec::RATED_CURRENT, static_cast<float>(ParseReal(text)));
            break;
        case COL_TRIP_IG:
            rec.SetFloat(Rec::TRIP_IG_LEVEL, static_cast<float>(ParseReal(text)));
            break;
        case COL_TARGET_DEMAND:
            rec.SetFloat(Rec::TARGET_DEMAND, static_cast<float>(ParseReal(text)));
            break;
        case COL_STARTING: {
            const double v = ParseReal(text);
            if (!(v > 0)) {
                g->SetItemText(row, col, QStringLiteral("0.000"));
                rec.SetFloat(Rec::STARTING_CURRENT, 0);
            } else {
                rec.SetFloat(Rec::STARTING_CURRENT, static_cast<float>(v));
            }
            break;
        }
        case COL_TRIP_LEVEL: {
            const double v = ParseReal(text);
            // Below 1 the level falls back to 80 percent, so 0.5 ends as 80.00. The negated test
            // also catches NaN, which a plain v < 1 would let through.
            if (!(v >= 1)) {
                g->SetItemText(row, col, QStringLiteral("80.00"));
                rec.SetFloat(Rec::TRIP_LEVEL, 80);
            } else {
                rec.SetFloat(Rec::TRIP_LEVEL, static_cast<float>(v));
            }
            break;
        }
        default:
            break;
    }
    // The record is stored before the lists are rebuilt, since the rebuild takes the in-use flags
    // from the stored records. Only wiring and channel edits can change those flags, so other
    // columns skip the rebuild.
    WriteFeederSetting3600(device, feeder, rec);
    if (col == COL_WIRE || (col >= COL_CH1 && col <= COL_CH3)) RebuildChannelLists();
    g->Refresh();
}
