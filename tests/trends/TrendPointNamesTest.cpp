// The point names of the trend columns and the groups the point selection offers.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "comm/Defs.h"
#include "trends/TrendPointNames.h"

namespace {

using orvi::TrendPointNames;

// Spot-checks chosen columns of the five tables rather than whole tables. Columns count from 0
// here while the stored data columns count from 1, so column 99 stands for Data100.
TEST(TrendPointNames, ColumnsCarryTheirNames) {
    const struct {
        const orvi::TrendPointTable* table;
        int column;  // 0 = Data01
        const char* name;
    } cases[] = {
        {&TrendPointNames::Motor, 0, "Volt A"},          {&TrendPointNames::Motor, 6, "Curr G"},
        {&TrendPointNames::Motor, 9, "runningHour"},     {&TrendPointNames::Motor, 19, "Spare"},
        {&TrendPointNames::Motor, 23, "TZR Moter"},      {&TrendPointNames::Motor, 37, "SignalFrequency"},
        {&TrendPointNames::Motor, 47, "thd_buf[13]"},    {&TrendPointNames::Motor, 52, "totalMechanicalFlt"},
        {&TrendPointNames::Motor, 60, "harmonsel index"}, {&TrendPointNames::Motor, 99, "OnLine"},
        {&TrendPointNames::Input3500, 0, "operation Heartbit"}, {&TrendPointNames::Input3500, 3, "Spare"},
        {&TrendPointNames::Input3500, 10, "Di 1"},       {&TrendPointNames::Input3500, 22, "T Sag"},
        {&TrendPointNames::Input3500, 73, "T V Unbal12"}, {&TrendPointNames::Input3500, 99, "OnLine"},
        {&TrendPointNames::Feeder3500, 7, "Tot THD Ave"}, {&TrendPointNames::Feeder3500, 29, "R THD"},
        {&TrendPointNames::Feeder3500, 40, "S V"},       {&TrendPointNames::Feeder3500, 88, "KVAh last Month"},
        {&TrendPointNames::Feeder3500, 99, "Spare"},     {&TrendPointNames::Input3100, 2, "Frequency"},
        {&TrendPointNames::Input3100, 3, "Spare"},       {&TrendPointNames::Input3100, 10, "Interrupt"},
        {&TrendPointNames::Input3100, 11, "Spare"},      {&TrendPointNames::Input3100, 35, "S V"},
        {&TrendPointNames::Input3100, 77, "Tot MaxPower"}, {&TrendPointNames::Input3100, 90, "KVAh last Month"},
        {&TrendPointNames::Feeder3100, 0, "R V"},        {&TrendPointNames::Feeder3100, 48, "T THD"},
        {&TrendPointNames::Feeder3100, 67, "Tot LeakageCur"}, {&TrendPointNames::Feeder3100, 99, "OnLine"},
    };
    // The entries are C strings, so EXPECT_STREQ is needed to compare text; EXPECT_EQ would
    // compare addresses. A failure prints the column but not which table it came from.
    for (const auto& c : cases) EXPECT_STREQ((*c.table)[static_cast<size_t>(c.column)], c.name) << c.column;
}

// Feeder 0 picks the input table of a meter and the nonzero feeders tried here pick its feeder
// table, while the motor types give Motor for feeder 0 and feeder 7 alike. Comparing addresses
// requires For to return the shared table itself, not a copy.
TEST(TrendPointNames, TablesByTypeAndFeeder) {
    EXPECT_EQ(TrendPointNames::For(DEV_5000, 0), &TrendPointNames::Motor);
    EXPECT_EQ(TrendPointNames::For(DEV_5200, 7), &TrendPointNames::Motor);
    EXPECT_EQ(TrendPointNames::For(DEV_3512, 0), &TrendPointNames::Input3500);
    EXPECT_EQ(TrendPointNames::For(DEV_3500, 54), &TrendPointNames::Feeder3500);
    EXPECT_EQ(TrendPointNames::For(DEV_3100, 0), &TrendPointNames::Input3100);
    EXPECT_EQ(TrendPointNames::For(DEV_3100, 99), &TrendPointNames::Feeder3100);
    // A type without a point table yields null, so a caller has to test the pointer before using
    // it.
    EXPECT_EQ(TrendPointNames::For(DEV_3600, 0), nullptr);
    EXPECT_EQ(TrendPointNames::For(-1, 0), nullptr);
}

// FindColumn returns a 0-based column, or -1 when no name matches, so 0 is a valid hit and must
// not be read as a miss.
TEST(TrendPointNames, LookupIgnoresCaseAndSpareIsNeverOffered) {
    EXPECT_EQ(TrendPointNames::FindColumn(TrendPointNames::Feeder3100, "R V"), 0);
    EXPECT_EQ(TrendPointNames::FindColumn(TrendPointNames::Input3100, "frequency"), 2);
    EXPECT_EQ(TrendPointNames::FindColumn(TrendPointNames::Motor, "ONLINE"), 99);
    EXPECT_EQ(TrendPointNames::FindColumn(TrendPointNames::Motor, "no such point"), -1);
    EXPECT_TRUE(TrendPointNames::IsSpare("SPARE"));
    // The whole name has to match; merely starting with "Spare" does not hide a point.
    EXPECT_FALSE(TrendPointNames::IsSpare("Spare 1"));
    for (const auto* table : {&TrendPointNames::Motor, &TrendPointNames::Input3500, &TrendPointNames::Feeder3500,
                              &TrendPointNames::Input3100, &TrendPointNames::Feeder3100}) {
        const auto offered = TrendPointNames::Offered(*table);
        // The count catches a named point that gets lost, and the check after it catches a Spare
        // slipping in instead.
        const auto named = std::count_if(table->begin(), table->end(), [](const char* n) { return !TrendPointNames::IsSpare(n); });
        EXPECT_EQ(static_cast<long>(offered.size()), named);
        EXPECT_EQ(std::count(offered.begin(), offered.end(), "Spare"), 0);
    }
    const auto feeder3500 = TrendPointNames::Offered(TrendPointNames::Feeder3500);
    // The last named column of this table is 88, so the list ends there. Once a Spare is skipped,
    // a position in the offered list no longer equals the column number.
    EXPECT_EQ(feeder3500.back(), "KVAh last Month") << "Data100 of a 3500 feeder is not offered";
    EXPECT_EQ(TrendPointNames::Offered(TrendPointNames::Feeder3100).back(), "OnLine");
}

TEST(TrendPointNames, GroupsPerType) {
    const struct {
        int type;
        const char* heading;
        // Counts the Input row too: 55 rows are Input plus feeders 1 to 54, and 100 rows are Input
        // plus feeders 1 to 99.
        size_t rows;
        const char* last;
    } cases[] = {
        {DEV_5000, "Name", 1, ""},          {DEV_5200, "Name", 1, ""},
        {DEV_3500, "Feeder", 55, "#54 Feeder"}, {DEV_3512, "Feeder", 55, "#54 Feeder"},
        {DEV_3100, "Feeder", 100, "#99 Feeder"}, {DEV_3600, "Feeder", 73, "#72 Feeder"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(orvi::TrendGroupHeading(c.type), c.heading) << c.type;
        const auto rows = orvi::TrendGroupRows(c.type);
        // ASSERT stops the test on a wrong count, because back() on an empty list would be
        // undefined behaviour.
        ASSERT_EQ(rows.size(), c.rows) << c.type;
        EXPECT_EQ(rows.back(), c.last);
        // The single-row types hold just an empty text, so there is no Input row to look for.
        if (c.rows > 1) {
            EXPECT_EQ(rows[0], "Input");
        }
    }
    EXPECT_EQ(orvi::TrendPointsForGroupRow(DEV_3512, 2), orvi::TrendPointsForGroupRow(DEV_3500, 2));
    // Row numbers passed here start at 1: row 0 gives no points, row 1 gives the input points and
    // row 4 gives feeder points. In the list from TrendGroupRows, Input sits at index 0.
    EXPECT_EQ(orvi::TrendPointsForGroupRow(DEV_3100, 1).front(), "Temp 1");
    EXPECT_EQ(orvi::TrendPointsForGroupRow(DEV_3100, 4).front(), "R V");
    EXPECT_TRUE(orvi::TrendPointsForGroupRow(DEV_3600, 1).empty());
    EXPECT_TRUE(orvi::TrendPointsForGroupRow(DEV_3100, 0).empty());
}

}  // namespace
