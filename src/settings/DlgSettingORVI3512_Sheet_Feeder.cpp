/*
 * Fills and edits the feeder table of the 3512 by overriding the column-specific steps of the 3500
 * page and leaving the rest to it. A refresh reads the feeder records from the register image, has
 * the base class fill the shared cells and adds the rated and starting currents itself. An edit
 * arrives in EditColumn, which changes the record handed to it and passes wiring, channel and
 * other shared columns to the base. Headers, tooltips, typed-cell checks and edits depend on the
 * same Col numbers.
 */
#include "settings/DlgSettingORVI3512_Sheet_Feeder.h"

#include <cstdio>

#include "comm/DeviceState.h"
#include "platform/GridCtrl.h"
#include "app/SettingGrid.h"
#include "records/SettingText.h"

namespace {

using namespace orvi;


// Column 0 is the feeder number. DIR1 stands for three columns, 10 to 12, so the extra RATED
// column lands at 13 and those after it sit one place right of the 3500 layout, which
// TypedColumnField has to undo.
enum Col : int {
    WIRE = 1, TYPE = 2, FIRST = 3, SECOND = 4, TURN = 5, WIRE_LENGTH = 6, CH1 = 7, CH2 = 8, CH3 = 9,
    DIR1 = 10, RATED = 13, STARTING = 14, OC_LEVEL = 15, TARGET = 16, ALARM = 17, DO_ID = 18, DO_POINT = 19,
    COLS = 20,
};

QString Fmt(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return QString::fromLatin1(text);
}

QString IntStr(long long value) { return QString::fromStdString(IntText(value)); }

const char kFirstTip[] =
    "1.When using one CT\n   - Apply the primary rated value of the CT\n   Ex) When using a 50A/100mA CT, apply 50A\n\n"
    "2.When using two CTs\n   Ex) When using a 300A/5A CT and a 50A/100mA CT\n        Apply (300A/5A) * 50A = 3000A";
const char kRatedTip[] =
    "Rated current setting \n - Rated current = CT 1st * (%)  \n Ex) If CT 1st = 100(A), Rated Current(%) = 50(%), "
    "then\n      Rated current = 100(A) * 0.5(=50%) = 50(A)";
const char kStartingTip[] =
    "Starting current setting \n Ex) If Rated current = 50(A), Starting A = 0.01, then \n      Starting current = "
    "50(A) * 0.01 = 0.5(A)";
const char kOcTip[] =
    "Over current setting \n Ex) If Rated Current = 50(A), OC level = 50(%), then \n      Over current = 50(A) * "
    "0.5(=50%) = 25(A)";

}  // namespace

CDlgSettingORVI3512_Sheet_Feeder::CDlgSettingORVI3512_Sheet_Feeder(QWidget* parent)
    : CDlgSettingORVI3500_Sheet_Feeder(kFeeders, kChannels, parent) {}

void CDlgSettingORVI3512_Sheet_Feeder::BuildFeederGrid() {
    using namespace orvi;
    static const char* const kHeader[COLS] = {
        "Number", "Wire", "Type", "1st", "2nd", "Turn", "WireLength", "#1", "#2", "#3", "#1", "#2", "#3",
        "Rated Current(%)", "Starting A(In)", "OC Level(%)", "Target Demand(KW)", "Demand Alarm",
        "Demand Ext. DO ID", "Demand Ext. Do Point"};
    const QString sizing[COLS] = {
        QString(), QStringLiteral("1P2w T/1P3w SN/3P3w TR   "), QString(22, QLatin1Char(' ')), QString(15, QLatin1Char(' ')),
        QString(18, QLatin1Char(' ')), QString(7, QLatin1Char(' ')), QString(6, QLatin1Char(' ')), QString(6, QLatin1Char(' ')), QString(6, QLatin1Char(' ')), QString(6, QLatin1Char(' ')),
        QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" "), QStringLiteral("Rated Current"),
        QStringLiteral("Starting A"), QStringLiteral("OC Level"), QStringLiteral("Target Demand(KW)"),
        QStringLiteral("1:Internal DO use    "), QStringLiteral("Demand Ext. DO ID"),
        QStringLiteral("Demand Ext. Do Point")};
    SetUpFeederGrid(m_grid, kFeeders + 1, {kHeader, sizing});
    CentreCells(m_grid, 0);            // the headers
    CentreCells(m_grid, -1, OC_LEVEL);  // the cells up to OC Level
    FinishGridLayout();
}

QString CDlgSettingORVI3512_Sheet_Feeder::HeaderTooltip(int col) const {
    switch (col) {
        case FIRST: return QString::fromLatin1(kFirstTip);
        case CH1: case CH2: case CH3: return QStringLiteral(";  ");
        case RATED: return QString::fromLatin1(kRatedTip);
        case STARTING: return QString::fromLatin1(kStartingTip);
        case OC_LEVEL: return QString::fromLatin1(kOcTip);
        default: return {};
    }
}

void CDlgSettingORVI3512_Sheet_Feeder::RefreshFeederGrid() {
    const int device = Device();
    CGridCtrl* g = m_grid;
    g->BeginUpdate();
    for (int row = 1; row <= kFeeders; ++row) {
        const FeederSetting3500Record rec = ReadFeederSetting3500(device, row - 1);
        g->SetItemText(row, FIRST, IntStr(rec.ctPrimary));
        ApplyWiringRefresh(row, rec);
        g->SetItemText(row, RATED, Fmt("%.2f", rec.ratedCurrent));
        // The record counts the starting current in thousandths, so 500 shows as 0.500.
        g->SetItemText(row, STARTING, Fmt("%.3f", rec.startingCurrent / 1000.0));
        ShowCommonCells(row, rec, OC_LEVEL);
        // Written again after the two base-class calls, so that the cell ends up with the record's
        // primary current and open for editing whatever the wiring.
        g->SetItemText(row, FIRST, IntStr(rec.ctPrimary));
        EnableGridCell(row, FIRST);
    }
    g->EndUpdate();
    g->Refresh();
}

void CDlgSettingORVI3512_Sheet_Feeder::RebuildChannelLists() {
    const int device = Device();
    // Records count from 0 and grid rows from 1, hence f + 1 for the row. The list is built from
    // the stored channel, so an edit has to be in the record before this runs.
    for (int f = 0; f < kFeeders; ++f) {
        const FeederSetting3500Record rec = ReadFeederSetting3500(device, f);
        for (int k = 0; k < 3; ++k) BuildChannelChoices(f + 1, CH1 + k, rec.channel[k]);
    }
}

const orvi::SettingField* CDlgSettingORVI3512_Sheet_Feeder::TypedColumnField(int col) const {
    // The rated current is whole amperes like the OC level; the columns after it are
    // the 3500's, one further right.
    constexpr int kOcLevel3500 = 14;
    // Column 13 borrows the check of 3500 column 14. For the rest, 15 (OC Level) asks for 14 and
    // 16 for 15, while columns up to 12 are the same in both grids and go through unchanged.
    if (col == RATED) return CDlgSettingORVI3500_Sheet_Feeder::TypedColumnField(kOcLevel3500);
    return CDlgSettingORVI3500_Sheet_Feeder::TypedColumnField(col > RATED ? col - 1 : col);
}

// Puts one edited cell into rec, which belongs to the caller; storing the record is not done here.
// Only the default case passes on the base class's answer. A picked list text is stored as its
// index.
bool CDlgSettingORVI3512_Sheet_Feeder::EditColumn(int row, int col, FeederSetting3500Record& rec,
                                                  const QString& text) {
    const std::string s = text.toStdString();
    switch (col) {
        case WIRE:
            EditSharedColumn(row, col, rec, text);
            return false;  // the lists keep their marks until a channel edit or a refresh
        case TYPE:
            rec.ctType = static_cast<uint16_t>(ListIndex(text, choices::kFeederCtType3500));
            m_grid->SetItemText(row, FIRST, IntStr(rec.ctPrimary));
            EnableGridCell(row, FIRST);
            return false;
        case FIRST: rec.ctPrimary = static_cast<uint16_t>(ParseIntText(s)); return false;
        case RATED: rec.ratedCurrent = static_cast<uint16_t>(ParseScaledText(s, 1.0)); return false;
        case STARTING: EditStartingCurrent(row, col, rec, text); return false;
        case OC_LEVEL: rec.ocLevel = static_cast<uint16_t>(ParseScaledText(s, 1.0)); return false;
        case TARGET: rec.targetDemand = ParseInt32BitsText(s); return false;
        case ALARM:
            rec.demandAlarm = static_cast<uint16_t>(ListIndex(text, choices::kFeederDemandAlarm3500));
            // The external DO cells are open only while the alarm choice is 2; another choice
            // locks them at once, without waiting for a refresh. The ID and point in the record
            // stay as they are.
            if (rec.demandAlarm == 2) EnableGridCell(row, DO_ID), EnableGridCell(row, DO_POINT);
            else DisableGridCell(row, DO_ID), DisableGridCell(row, DO_POINT);
            return false;
        case DO_ID: rec.demandDoId = static_cast<uint16_t>(ParseIntText(s)); return false;
        case DO_POINT: rec.demandDoPoint = static_cast<uint16_t>(ParseIntText(s)); return false;
        default: return EditSharedColumn(row, col, rec, text);
    }
}
