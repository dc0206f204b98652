/*
 * Shows the feeder records of the 3500 in a grid, one row per feeder, and puts each edit straight
 * back into the register image. Row r stands for record r - 1, and row 0 is the header. An edit
 * reads the whole record, changes it through EditColumn and writes it back, while a refresh draws
 * the rows from the image. Channels are shared between feeders, so an edit that can change their
 * use ends with all channel lists being rebuilt to mark the taken ones. The row and channel counts
 * are set by the constructor, and the code after it works from those two numbers.
 */
#include "settings/DlgSettingORVI3500_Sheet_Feeder.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTableView>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "comm/DeviceState.h"
#include "controls/ColGroup.h"
#include "platform/GridCtrl.h"
#include "records/SettingField.h"
#include "app/SettingGrid.h"
#include "settings/DlgSettingORVI3100_Sheet_Feeder.h"
#include "settings/FeederSettingRecords.h"
#include "settings/SettingBlock3500.h"
#include "records/SettingText.h"

namespace {

using namespace orvi;


// The values are grid column numbers, with the row number in column 0. The three CH and three DIR
// columns must stay consecutive, because the code reaches them as CH1 + k and DIR1 + k.
enum Col : int {
    WIRE = 1, TYPE = 2, FIRST = 3, SECOND = 4, TURN = 5, WIRE_LENGTH = 6, CH1 = 7, CH2 = 8, CH3 = 9,
    DIR1 = 10, DIR2 = 11, DIR3 = 12,
    // 3500 columns after the directions
    STARTING = 13, OC_LEVEL = 14, TARGET = 15, ALARM = 16, DO_ID = 17, DO_POINT = 18,
};

// Formats with a C format string, so 2.4 with "%.3f" gives "2.400". Output past 63 characters is
// cut off.
QString Fmt(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return QString::fromLatin1(text);
}

QString IntStr(long long value) { return QString::fromStdString(IntText(value)); }

std::string Std(const QString& s) { return s.toStdString(); }

const char kFirstTip[] =
    "1.When using one CT\n   - Apply the primary rated value of the CT\n   Ex) When using a 50A/100mA CT, apply 50A\n\n"
    "2.When using two CTs\n   Ex) When using a 300A/5A CT and a 50A/100mA CT\n        Apply (300A/5A) * 50A = 3000A";
const char kChannelTip[] = ";  ";
const char kOcTip3500[] =
    "Over current setting \n Ex) If CT 1st = 100A and OC level = 50(%), then \n      OC level is set to 50A (50% of 100A)";

}  // namespace

// The standard page has as many channels to choose from as it has feeders.
CDlgSettingORVI3500_Sheet_Feeder::CDlgSettingORVI3500_Sheet_Feeder(QWidget* parent)
    : CDlgSettingORVI3500_Sheet_Feeder(FEEDER_3500_SETTING_COUNT, FEEDER_3500_SETTING_COUNT, parent) {}

CDlgSettingORVI3500_Sheet_Feeder::CDlgSettingORVI3500_Sheet_Feeder(int feeders, int channels, QWidget* parent)
    : CSettingPage(parent), m_nFeeders(feeders), m_nChannels(channels) {
    AddPageTimer(TIMER_SETTING_3500_FEEDER, 1000);
    m_grid = NewSettingGrid(this, "IDC_GRID_FEEDER");
    m_grid->setGeometry(0, 0, 800, 480);
    StretchWithView(m_grid);
    m_grid->View()->horizontalHeader()->installEventFilter(this);
    connect(m_grid, &CGridCtrl::endLabelEdit, this, [this](int r, int c) { OnGridEndEdit(r, c); });
    // Rows outside the feeder range, the header among them, get an empty answer. For the others
    // the column alone decides which number format applies.
    CheckTypedCells(m_grid, this, [this](int r, int c) -> CellField {
        if (r <= 0 || r > m_nFeeders) return {};
        return {TypedColumnField(c), {}};
    });
    // Two separate ranges are followed: the single feeder count register and the records of the
    // feeders shown. The second length depends on m_nFeeders, so the array cannot be a
    // compile-time constant.
    const ImageBlock shown[] = {{REG_3500_SETTING_MAIN + s3500::FEEDER_COUNT, 1},
                                {REG_3500_FEEDER_SETTINGS, m_nFeeders * FEEDER_3500_SETTING_REGS}};
    // The order matters: RefreshFeederGrid fills the channel cells with the plain list, and
    // RebuildChannelLists then replaces it with lists that mark the used channels.
    FollowImage(m_grid, shown, [this] {
        RefreshFeederGrid();
        RebuildChannelLists();
    });
    // One entry more than there are channels, so a channel number can be used directly as index.
    // Entry 0 stands for no channel, here and in m_channelList.
    m_used.assign(static_cast<size_t>(m_nChannels) + 1, false);
    for (int c = 0; c <= m_nChannels; ++c)
        m_channelList.push_back(QString::fromStdString(FeederChannelText(c, m_nChannels)));
}

CDlgSettingORVI3500_Sheet_Feeder::~CDlgSettingORVI3500_Sheet_Feeder() = default;

// A negative device number counts as device 0 before the upper end is clamped, so the page can be
// drawn before a device is chosen.
int CDlgSettingORVI3500_Sheet_Feeder::Device() const { return ClampDeviceIndex(m_nDevice < 0 ? 0 : m_nDevice); }

void CDlgSettingORVI3500_Sheet_Feeder::OnInitDialog() {
    BuildFeederGrid();
    RefreshFeederGrid();
    RebuildChannelLists();
    CSettingPage::OnInitDialog();
    m_nTick = 0;
}

void CDlgSettingORVI3500_Sheet_Feeder::OnTimer(int id) {
    if (id != TIMER_SETTING_3500_FEEDER) return;
    const int device = Device();
    if (TakeReplyTag(device, m_nTag)) ShowImage();
    // Tooltips are placed from the header's current geometry when they show, so
    // the periodic re-placement has nothing to do beyond counting.
    if (++m_nTick > 5) m_nTick = 0;
}

void CDlgSettingORVI3500_Sheet_Feeder::FinishGridLayout() {
    static constexpr SettingColGroup kGroups[] = {{2, 5, "CT"}, {7, 3, "CH"}, {10, 3, "CT Direction"}};
    FinishFeederGrid(m_grid, kGroups, 30);
}

void CDlgSettingORVI3500_Sheet_Feeder::BuildFeederGrid() {
    static const char* const kHeader[] = {"Number", "Wire", "Type", "1st", "2nd", "Turn", "WireLength", "#1", "#2",
                                          "#3", "#1", "#2", "#3", "Starting A(In)", "OC Level(%)",
                                          "Target Demand(KW)", "Demand Alarm", "Demand Ext. DO ID",
                                          "Demand Ext. Do Point"};
    // Sample texts for the column widths, in the same order as kHeader. A column added to one
    // array has to be added at the same place in the other.
    const QString sizing[] = {QString(), "1P2w R/1P3w RN/3P3w RS   ", QString(22, QLatin1Char(' ')), QString(15, QLatin1Char(' ')),
                              QString(18, QLatin1Char(' ')), QString(7, QLatin1Char(' ')), QString(6, QLatin1Char(' ')), QString(14, QLatin1Char(' ')),
                              QString(14, QLatin1Char(' ')), QString(14, QLatin1Char(' ')), " ", " ", " ", "Starting A", "OC Level",
                              "Target Demand(KW)", "1:Internal DO use    ", "Demand Ext. DO ID",
                              "Demand Ext. Do Point"};
    SetUpFeederGrid(m_grid, m_nFeeders + 1, {kHeader, sizing});
    CentreCells(m_grid);
    FinishGridLayout();
}

// An empty result means the column has no tip, and eventFilter then hides a tip that is still
// showing.
QString CDlgSettingORVI3500_Sheet_Feeder::HeaderTooltip(int col) const {
    switch (col) {
        case FIRST: return QString::fromLatin1(kFirstTip);
        case CH1: case CH2: case CH3: return QString::fromLatin1(kChannelTip);
        case OC_LEVEL: return QString::fromLatin1(kOcTip3500);
        default: return {};
    }
}

// Picks the tip from the column under the mouse, so it stays right after columns are resized.
// Tooltip events of the header end here with true, and all others go on to the base class. A
// position outside the columns gives index -1, which has no tip.
bool CDlgSettingORVI3500_Sheet_Feeder::eventFilter(QObject* watched, QEvent* event) {
    auto* header = m_grid->View()->horizontalHeader();
    if (watched == header && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = HeaderTooltip(header->logicalIndexAt(help->pos()));
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, header, QRect(), 20000);
        return true;
    }
    return CSettingPage::eventFilter(watched, event);
}

// The leading :: is needed to reach the free function shared with the 3100 feeder page, because
// inside the class this method hides it.
void CDlgSettingORVI3500_Sheet_Feeder::DisableGridCell(int row, int col) { ::DisableGridCell(m_grid, row, col); }

void CDlgSettingORVI3500_Sheet_Feeder::EnableGridCell(int row, int col) { ::EnableGridCell(m_grid, row, col); }

// Turns a cell into a drop-down in two steps. It first becomes a plain text cell with the
// placeholder, which stays if the list is empty or the change to a combo fails. Then it gets the
// chosen entry and the options. The read-only flag is cleared on the way, so a caller that wants
// the cell closed has to set the flag afterwards.
void CDlgSettingORVI3500_Sheet_Feeder::SetComboCell(int row, int col, const std::vector<QString>& list, int index,
                                                    const QString& placeholder) {
    CGridCtrl* g = m_grid;
    g->SetCellType(row, col, GridCellType::Text);
    g->SetItemText(row, col, placeholder);
    g->SetItemState(row, col, g->GetItemState(row, col) & ~GVIS_READONLY);
    g->Refresh();
    if (!g->SetCellType(row, col, GridCellType::Combo) || list.empty()) return;
    // An index outside the list selects entry 0: with 3 entries, both -1 and 7 show the first one.
    if (index < 0 || index >= static_cast<int>(list.size())) index = 0;
    g->SetItemText(row, col, list[static_cast<size_t>(index)]);
    g->SetItemOptions(row, col, QStringList(list.begin(), list.end()));
    g->SetItemComboStyle(row, col, CBS_DROPDOWN);
}

void CDlgSettingORVI3500_Sheet_Feeder::SetListCell(int row, int col, const ChoiceList& list, int index,
                                                   const char* placeholder) {
    std::vector<QString> texts;
    for (int i = 0; i < list.size(); ++i) texts.push_back(QString::fromUtf8(list.Entry(i)));
    SetComboCell(row, col, texts, index, QString::fromLatin1(placeholder));
}

// A text that is not in the list counts as index 0, so an edit never stores a negative index.
int CDlgSettingORVI3500_Sheet_Feeder::ListIndex(const QString& text, const ChoiceList& list) const {
    const int index = list.Find(Std(text));
    return index < 0 ? 0 : index;
}

// Returns 1 when no feeder record in the image uses the channel and -1 as soon as one does. The
// answer is not a bool, so callers have to compare it with 1.
int CDlgSettingORVI3500_Sheet_Feeder::IsFeederChannelFree(int channel) const {
    const int device = Device();
    for (int f = 0; f < FEEDER_3500_SETTING_COUNT; ++f) {
        const FeederSetting3500Record rec = ReadFeederSetting3500(device, f);
        for (uint16_t ch : rec.channel)
            if (ch == channel) return -1;
    }
    return 1;
}

// Turns a cell text into a channel number, with 0 for no channel. An entry marked "(used)" matches
// nothing in the unmarked m_channelList, so picking one gives 0, just like picking a channel that
// is taken.
int CDlgSettingORVI3500_Sheet_Feeder::FindChannelChoice(const QString& text) const {
    for (int c = 1; c <= m_nChannels; ++c)
        if (m_channelList[static_cast<size_t>(c)] == text) return IsFeederChannelFree(c) == 1 ? c : 0;
    return 0;
}

// Marks the channels found in all shown records, then builds this cell's list from them. If
// channels 3 and 5 are taken and the cell itself holds 5, the list has "(used)" after channel 3
// but not after 5. Entry 0 is never marked, as any number of feeders may have no channel.
void CDlgSettingORVI3500_Sheet_Feeder::BuildChannelChoices(int row, int col, int ownChannel) {
    const int device = Device();
    std::fill(m_used.begin(), m_used.end(), false);
    for (int f = 0; f < m_nFeeders; ++f) {
        const FeederSetting3500Record rec = ReadFeederSetting3500(device, f);
        for (uint16_t ch : rec.channel)
            if (ch <= m_nChannels) m_used[ch] = true;  // numbers past the list mark nothing
    }
    std::vector<QString> list{m_channelList[0]};
    for (int c = 1; c <= m_nChannels; ++c) {
        QString text = m_channelList[static_cast<size_t>(c)];
        if (m_used[static_cast<size_t>(c)] && c != ownChannel) text += QStringLiteral("(used)");
        list.push_back(text);
    }
    SetComboCell(row, col, list, ownChannel, m_nFeeders == FEEDER_3500_SETTING_COUNT ? "1" : "0");
    m_grid->Refresh();
}

// Each cell's list depends on the channels of all feeders, so one change means redoing every row.
// BuildChannelChoices reads all records again for each of the three cells in a row, so the work
// grows with the square of the feeder count.
void CDlgSettingORVI3500_Sheet_Feeder::RebuildChannelLists() {
    const int device = Device();
    for (int f = 0; f < m_nFeeders; ++f) {
        const FeederSetting3500Record rec = ReadFeederSetting3500(device, f);
        for (int k = 0; k < 3; ++k) {
            if (rec.channel[k] > m_nChannels) return;  // a channel past the list ends the rebuild
            BuildChannelChoices(f + 1, CH1 + k, rec.channel[k]);
        }
    }
}

// Sets cell states from the wiring and leaves the record as it is, unlike ApplyWiringEdit. The two
// switches group the wirings alike, so a new wiring index has to be added to both.
void CDlgSettingORVI3500_Sheet_Feeder::ApplyWiringRefresh(int row, const FeederSetting3500Record& rec) {
    // Feeder 1 is a special case when its wiring is 4 and the voltage type is 1. The voltage type
    // comes from the settings cache, not from the image.
    const bool feederOneLocked =
        row == 1 && rec.wiring == 4 && SettingCache3500Entry(Device())[s3500::VOLTAGE_TYPE] == 1;
    switch (rec.wiring) {
        case 1: case 2: case 3: case 6: case 9: case 10: case 11:
            EnableGridCell(row, CH1), DisableGridCell(row, CH2), DisableGridCell(row, CH3);
            break;
        case 4: case 8:
            if (feederOneLocked) {
                DisableGridCell(row, CH1), DisableGridCell(row, CH2), DisableGridCell(row, CH3);
            } else {
                EnableGridCell(row, CH1), DisableGridCell(row, CH2), EnableGridCell(row, CH3);
            }
            break;
        case 5: case 7:
            EnableGridCell(row, CH1), EnableGridCell(row, CH2), EnableGridCell(row, CH3);
            break;
        default:
            DisableGridCell(row, CH1), DisableGridCell(row, CH2), DisableGridCell(row, CH3);
            break;
    }
}

// Applies a newly chosen wiring to the cells and to the record passed in. The caller still has to
// write the record to the image, as OnGridEndEdit does.
void CDlgSettingORVI3500_Sheet_Feeder::ApplyWiringEdit(int row, FeederSetting3500Record& rec) {
    // Clears the record's channel along with the cell. If the number stayed in the record, the
    // channel would go on counting as used although the wiring no longer needs it.
    auto none = [&](int k) {
        rec.channel[k] = 0;
        SetComboCell(row, CH1 + k, m_channelList, 0, QStringLiteral("0"));
    };
    const bool feederOneLocked =
        row == 1 && rec.wiring == 4 && SettingCache3500Entry(Device())[s3500::VOLTAGE_TYPE] == 1;
    switch (rec.wiring) {
        case 1: case 2: case 3: case 6: case 9: case 10: case 11:
            EnableGridCell(row, CH1), DisableGridCell(row, CH2), DisableGridCell(row, CH3);
            none(1), none(2);
            break;
        case 4: case 8:
            if (feederOneLocked) {
                // Feeder 1 gets the fixed channels 1, 2 and 3 here, whatever it had before.
                for (int k = 0; k < 3; ++k) {
                    DisableGridCell(row, CH1 + k);
                    rec.channel[k] = static_cast<uint16_t>(k + 1);
                    SetComboCell(row, CH1 + k, m_channelList, k + 1, QStringLiteral("0"));
                    // Has to follow SetComboCell, which clears the read-only flag.
                    m_grid->SetItemState(row, CH1 + k, m_grid->GetItemState(row, CH1 + k) | GVIS_READONLY);
                }
            } else {
                EnableGridCell(row, CH1), DisableGridCell(row, CH2), EnableGridCell(row, CH3);
                none(1);
            }
            break;
        // All three channels are needed, so the ones already in the record are kept.
        case 5: case 7:
            EnableGridCell(row, CH1), EnableGridCell(row, CH2), EnableGridCell(row, CH3);
            break;
        default:
            for (int k = 0; k < 3; ++k) DisableGridCell(row, CH1 + k), none(k);
            break;
    }
}

void CDlgSettingORVI3500_Sheet_Feeder::RefreshFeederGrid() {
    const int device = Device();
    CGridCtrl* g = m_grid;
    g->BeginUpdate();
    for (int row = 1; row <= m_nFeeders; ++row) {
        const FeederSetting3500Record rec = ReadFeederSetting3500(device, row - 1);
        g->SetItemText(row, FIRST, IntStr(rec.ctPrimary));
        ApplyWiringRefresh(row, rec);
        // The record holds thousandths of an ampere, so 2500 shows as "2.500". For CT type 2 the
        // cell shows a fixed 2.4, and for type 3 the primary value in thousandths, so 300 gives
        // "0.300". The stored starting current is not used for these two.
        double starting = rec.startingCurrent / 1000.0;
        if (rec.ctType == 2) starting = 2.4;
        else if (rec.ctType == 3) starting = rec.ctPrimary / 1000.0;
        g->SetItemText(row, STARTING, Fmt("%.3f", starting));
        ShowCommonCells(row, rec, OC_LEVEL);
        // With CT type 2 the primary value is not the user's to set, so dashes replace the number
        // written at the top of the loop and the cell is closed.
        if (rec.ctType == 2) {
            g->SetItemText(row, FIRST, QStringLiteral(" ------ "));
            DisableGridCell(row, FIRST);
        }
    }
    g->EndUpdate();
    g->Refresh();
}

// Fills the cells from the record, taking the place of the last five columns from ocLevelCol. With
// 14 the target goes to 15, the alarm to 16 and the two DO cells to 17 and 18. The five must stay
// next to each other in this order.
void CDlgSettingORVI3500_Sheet_Feeder::ShowCommonCells(int row, const FeederSetting3500Record& rec, int ocLevelCol) {
    CGridCtrl* g = m_grid;
    const int target = ocLevelCol + 1, alarm = ocLevelCol + 2, doId = ocLevelCol + 3, doPoint = ocLevelCol + 4;
    g->SetItemText(row, ocLevelCol, Fmt("%.2f", rec.ocLevel));
    g->SetItemText(row, target, IntStr(rec.targetDemand));
    g->SetItemText(row, doId, IntStr(rec.demandDoId));
    g->SetItemText(row, doPoint, IntStr(rec.demandDoPoint));
    // A use beyond the list (3 and up) leaves the DO cells as they are.
    if (rec.demandAlarm == 2) EnableGridCell(row, doId), EnableGridCell(row, doPoint);
    else if (rec.demandAlarm < 2) DisableGridCell(row, doId), DisableGridCell(row, doPoint);
    // These are plain lists without marks for used channels, so RebuildChannelLists has to run
    // after a refresh.
    for (int k = 0; k < 3; ++k) SetComboCell(row, CH1 + k, m_channelList, rec.channel[k], QStringLiteral("0"));
    SetListCell(row, WIRE, choices::kFeederWiring3500, rec.wiring, "1");
    SetListCell(row, TYPE, choices::kFeederCtType3500, rec.ctType, "0");
    SetListCell(row, SECOND, choices::kFeederCtSecondary3500, rec.ctSecondary, "0");
    // The record holds the number of turns itself and not a list index, so it is looked up by its
    // text. A number missing from the list gives a negative index and shows the first entry.
    SetListCell(row, TURN, choices::kFeederTurns, choices::kFeederTurns.Find(IntText(rec.turns)), "1");
    SetListCell(row, WIRE_LENGTH, choices::kFeederWireLength, rec.wireLength, "0");
    for (int k = 0; k < 3; ++k) SetListCell(row, DIR1 + k, choices::kFeederDirection, rec.direction[k], "0");
    SetListCell(row, alarm, choices::kFeederDemandAlarm3500, rec.demandAlarm, "0:not used");
}

// Stores the typed amperes as thousandths, so "2.5" becomes 2500. Anything below one thousandth is
// stored as 0, and the cell is reset to "0.000" to match.
void CDlgSettingORVI3500_Sheet_Feeder::EditStartingCurrent(int row, int col, FeederSetting3500Record& rec,
                                                           const QString& text) {
    const int32_t v = ParseScaledText(Std(text), 1000.0);
    if (v < 1) {
        rec.startingCurrent = 0;
        m_grid->SetItemText(row, col, QStringLiteral("0.000"));
    } else {
        rec.startingCurrent = static_cast<uint16_t>(v);
    }
}

// Handles the columns up to the directions that EditColumn does not take itself. True means the
// edit can change which channels are in use, so the channel lists need a rebuild.
bool CDlgSettingORVI3500_Sheet_Feeder::EditSharedColumn(int row, int col, FeederSetting3500Record& rec,
                                                        const QString& text) {
    switch (col) {
        case WIRE:
            rec.wiring = static_cast<uint16_t>(ListIndex(text, choices::kFeederWiring3500));
            // The new wiring must already be in the record, because ApplyWiringEdit decides by it.
            ApplyWiringEdit(row, rec);
            return true;
        case SECOND: rec.ctSecondary = static_cast<uint16_t>(ListIndex(text, choices::kFeederCtSecondary3500)); break;
        case TURN: rec.turns = static_cast<uint16_t>(ParseIntText(Std(text))); break;
        case WIRE_LENGTH: rec.wireLength = static_cast<uint16_t>(ListIndex(text, choices::kFeederWireLength)); break;
        case CH1: case CH2: case CH3: {
            const int channel = FindChannelChoice(text);
            rec.channel[col - CH1] = static_cast<uint16_t>(channel);
            // When the pick is refused the cell still shows the chosen text, so it is set back to
            // the no-channel entry to agree with the record.
            if (channel == 0) SetComboCell(row, col, m_channelList, 0, QStringLiteral("0"));
            return true;
        }
        case DIR1: case DIR2: case DIR3:
            rec.direction[col - DIR1] = static_cast<uint16_t>(ListIndex(text, choices::kFeederDirection));
            break;
        default: break;
    }
    return false;
}

// Changes one field of the record and brings the cells that depend on it into line. The result is
// passed up from EditSharedColumn, and the columns handled here give false because they leave the
// channels alone.
bool CDlgSettingORVI3500_Sheet_Feeder::EditColumn(int row, int col, FeederSetting3500Record& rec,
                                                  const QString& text) {
    CGridCtrl* g = m_grid;
    switch (col) {
        case TYPE:
            rec.ctType = static_cast<uint16_t>(ListIndex(text, choices::kFeederCtType3500));
            // Type 2 has fixed values: a primary of 3000 and a starting current of 2400, shown as
            // 2.4 A. Both cells are closed so that the text and the record cannot drift apart.
            if (rec.ctType == 2) {
                g->SetItemText(row, FIRST, QStringLiteral(" ------ "));
                DisableGridCell(row, FIRST);
                rec.ctPrimary = 3000;
                g->SetItemText(row, STARTING, QStringLiteral("2.4"));
                DisableGridCell(row, STARTING);
                rec.startingCurrent = 2400;
            } else if (rec.ctType == 3) {
                g->SetItemText(row, FIRST, IntStr(rec.ctPrimary));
                EnableGridCell(row, FIRST);
                g->SetItemText(row, STARTING, Fmt("%.3f", rec.ctPrimary * 0.001));
                DisableGridCell(row, STARTING);
                rec.startingCurrent = rec.ctPrimary;
            } else {
                // The other types open both cells and keep the record's numbers. After a change
                // away from type 2, the primary cell therefore shows the 3000 stored for that
                // type.
                g->SetItemText(row, FIRST, IntStr(rec.ctPrimary));
                EnableGridCell(row, STARTING);
                EnableGridCell(row, FIRST);
            }
            return false;
        case FIRST:
            rec.ctPrimary = static_cast<uint16_t>(ParseIntText(Std(text)));
            // Under type 3 the starting current follows the primary value, so it has to be worked
            // out again when the primary is edited.
            if (rec.ctType == 3) {
                g->SetItemText(row, STARTING, Fmt("%.3f", rec.ctPrimary * 0.001));
                DisableGridCell(row, STARTING);
                rec.startingCurrent = rec.ctPrimary;
            }
            return false;
        case STARTING: EditStartingCurrent(row, col, rec, text); return false;
        case OC_LEVEL: rec.ocLevel = static_cast<uint16_t>(ParseScaledText(Std(text), 1.0)); return false;
        case TARGET: rec.targetDemand = ParseInt32BitsText(Std(text)); return false;
        case ALARM:
            rec.demandAlarm = static_cast<uint16_t>(ListIndex(text, choices::kFeederDemandAlarm3500));
            // The two DO cells take input just for alarm use 2. Their stored numbers stay in the
            // record when they are closed.
            if (rec.demandAlarm == 2) EnableGridCell(row, DO_ID), EnableGridCell(row, DO_POINT);
            else DisableGridCell(row, DO_ID), DisableGridCell(row, DO_POINT);
            return false;
        case DO_ID: rec.demandDoId = static_cast<uint16_t>(ParseIntText(Std(text))); return false;
        case DO_POINT: rec.demandDoPoint = static_cast<uint16_t>(ParseIntText(Std(text))); return false;
        default: return EditSharedColumn(row, col, rec, text);
    }
}

// Tells the typed-text check how each number column is stored; columns picked from a list or
// handled elsewhere give null. The formats must agree with the parsing in EditColumn, for example
// the factor 1000 for the starting current. They describe a number format and no register, so the
// register is -1.
const SettingField* CDlgSettingORVI3500_Sheet_Feeder::TypedColumnField(int col) const {
    // The registers of the feeder record the columns' numbers go to.
    static constexpr SettingField kWhole{"", -1, SettingKind::Integer16};
    static constexpr SettingField kDemand{"", -1, SettingKind::Unsigned32};
    static constexpr SettingField kWholeAmperes{"", -1, SettingKind::Scaled16, nullptr, 1, 0};
    static constexpr SettingField kThousandths{"", -1, SettingKind::Scaled16, nullptr, 1000, 3};
    switch (col) {
        case FIRST: case TURN: case DO_ID: case DO_POINT: return &kWhole;
        case STARTING: return &kThousandths;
        case OC_LEVEL: return &kWholeAmperes;
        case TARGET: return &kDemand;
        default: return nullptr;
    }
}

// Starts from the record in the image, so the fields of other columns are written back unchanged.
// The record must be written before the rebuild, because RebuildChannelLists reads the channels
// from the image and would otherwise mark the old ones.
void CDlgSettingORVI3500_Sheet_Feeder::OnGridEndEdit(int row, int col) {
    if (row <= 0 || row > m_nFeeders) return;
    const int device = Device();
    FeederSetting3500Record rec = ReadFeederSetting3500(device, row - 1);
    const bool rebuild = EditColumn(row, col, rec, m_grid->GetItemText(row, col));
    WriteFeederSetting3500(device, row - 1, rec);
    m_grid->Refresh();
    if (rebuild) RebuildChannelLists();
}
