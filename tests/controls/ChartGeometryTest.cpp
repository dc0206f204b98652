/*
 * Pins down the pixel geometry of the phasor and vector charts. Tables of inputs go to the single
 * helpers for scales, lengths, directions, arrow heads and labels, while ChartPhasorLayout and
 * ChartVectorLayout are tested as a whole, from measured values to finished arrows. Angles run
 * counter-clockwise from the right while y grows downwards, so 90 degrees ends at the top.
 * Non-finite measurements have to act as 0, and extreme ones must still give bounded coordinates.
 */
#include <gtest/gtest.h>

#include "controls/ChartGeometry.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// A 220-pixel chart with its client edge: 216 × 216, centre (108, 108), R = 108.
constexpr ChartRect kClient{0, 0, 216, 216};
constexpr ChartFrame kFrame{108, 108, 108};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Takes one value per slot for voltages, currents, current angles and voltage angles, the angles
// being 0 unless given. For kind 6 the first current angle carries a cosine instead.
ChartPhasorValues Values(int kind, std::array<float, 3> volt, std::array<float, 3> curr,
                         std::array<float, 3> angle = {0, 0, 0}, std::array<uint16_t, 3> voltAngle = {0, 0, 0}) {
    ChartPhasorValues v;
    v.kind = kind;
    for (int i = 0; i < 3; ++i) {
        v.volt[i] = volt[i];
        v.curr[i] = curr[i];
        v.currAngle[i] = angle[i];
        v.voltAngle[i] = voltAngle[i];
    }
    return v;
}

std::vector<int> LabelSlots(const std::vector<ChartVector>& vectors) {
    std::vector<int> slots;
    for (const ChartVector& v : vectors) slots.push_back(v.labelSlot);
    return slots;
}

// gtest's own templates cannot find an operator in this unnamed namespace, so the tests write
// EXPECT_TRUE(a == b) and not EXPECT_EQ for whole layouts.
bool operator==(const ChartLayout& a, const ChartLayout& b) {
    return a.drawn == b.drawn && a.voltages == b.voltages && a.reversePhase == b.reversePhase &&
           a.currents == b.currents;
}

}  // namespace

TEST(ChartGeometry, FrameAndGridFollowTheClientRectangle) {
    const ChartFrame f = ChartFrameOf({0, 0, 276, 276});
    EXPECT_EQ(f.cx, 138);
    EXPECT_EQ(f.cy, 138);
    EXPECT_EQ(f.r, 138);

    const ChartGrid grid = ChartGridOf(kClient);
    EXPECT_EQ(grid.outer, kClient);
    EXPECT_EQ(grid.inner[0], (ChartRect{36, 36, 180, 180}));
    EXPECT_EQ(grid.inner[1], (ChartRect{72, 72, 144, 144}));
    EXPECT_EQ(grid.inner[2], (ChartRect{108, 108, 108, 108}));  // shrunk to the centre
    EXPECT_EQ(grid.spokeTips[0], (ChartPoint{216, 108}));
    EXPECT_EQ(grid.spokeTips[3], (ChartPoint{108, 0}));  // 90 degrees points up
    // 30 degrees: x = 108 + 108 * cos 30 = 201.5, cut to 201, and y = 108 - 54 = 54.
    EXPECT_EQ(grid.spokeTips[1], (ChartPoint{201, 54}));
}

TEST(ChartGeometry, VoltageScaleSteps) {
    struct Case {
        float vmax;
        float scale;
    };
    // Steps of 300 up to 3000, rounded up: 300 stays, 300.5 becomes 600 and 601 becomes 900. Above
    // 3000 the value is its own scale. A maximum of 0 or a non-finite one gives 1, so there is
    // still something to divide by, while -5 falls in the first step.
    const Case cases[] = {
        {0, 1},        {1, 300},       {300, 300},     {300.5f, 600},  {601, 900},     {1200, 1200},
        {2999, 3000},  {3000, 3000},   {3000.5f, 3000.5f}, {3500, 3500}, {-5, 300},
        {kNaN, 1},     {kInf, 1},      {-kInf, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(ChartVoltageScale(c.vmax), c.scale) << "vmax " << c.vmax;
}

TEST(ChartGeometry, VoltageLengths) {
    EXPECT_EQ(ChartVoltageLength(220, 300, 108), 79);
    EXPECT_EQ(ChartVoltageLength(150, 300, 108), 54);
    EXPECT_EQ(ChartVoltageLength(0, 1, 108), 0);
    // A voltage equal to its scale reaches the circle on the status views' charts.
    EXPECT_EQ(ChartVoltageLength(300, 300, 108), 108);
    EXPECT_EQ(ChartVoltageLength(3500, 3500, 108), 108);
    EXPECT_EQ(ChartVoltageLength(900, 900, 138), 138);
    EXPECT_EQ(ChartVoltageLength(kNaN, 300, 108), 0);
    EXPECT_EQ(ChartVoltageLength(100, kNaN, 108), 0);
}

TEST(ChartGeometry, CurrentLengthsGiveTheFirstLargestSlotTheRadius) {
    struct Case {
        std::array<float, 3> curr;
        int r;
        std::array<int, 3> lengths;
    };
    // The largest current gets the full radius and the others their share of it, cut to whole
    // pixels: with 5 as the largest, 1 gives 1 / 5 * 108 = 21.6, so 21. All zeros must give zero
    // lengths and not a division by zero, and a NaN or infinite slot is passed over when the
    // largest is picked.
    const Case cases[] = {
        {{0, 0, 0}, 108, {0, 0, 0}},
        {{0, 3, 0}, 108, {0, 108, 0}},
        {{5, 2.5f, 1}, 108, {108, 54, 21}},
        // Two equal largest currents: only the first is set to R; the other one
        // goes through the formula, which is one pixel short at this radius.
        {{5, 5, 2}, 53, {53, 52, 21}},
        {{2, 5, 5}, 53, {21, 53, 52}},
        {{kNaN, 4, kInf}, 108, {0, 108, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChartCurrentLengths(c.curr.data(), c.r), c.lengths)
            << c.curr[0] << " " << c.curr[1] << " " << c.curr[2];
}

// Angles are cut to whole degrees before the rule of the kind applies, and the result is brought
// into 0 to 360. So -25.9 in kind 4 gives 25, and -0.5 in kind 2 counts as 0 and takes the 30 - a0
// branch.
TEST(ChartGeometry, SignRulesOfTheWiringKinds) {
    struct Case {
        int kind;
        int slot;
        float angle;
        double direction;
    };
    // The sign is judged before whole turns are taken off: in kind 7, 360 is above 0, so 360 + 30
    // = 390 gives 30, while reducing it to 0 first would give 0. For 1e9 the remainder is 280, and
    // 280 + 30 = 310. In kind 6 the value is limited to -1 to 1, so 1.5 gives 0 degrees and -7
    // gives 180; NaN counts as 0, whose arc cosine is 90.
    const Case cases[] = {
        // kinds 0, 3 and 4: the first slot takes the magnitude of its angle
        {0, 0, -40, 40}, {0, 0, 40, 40}, {0, 1, -40, 320}, {0, 2, 100, 100},
        {3, 0, -10, 10}, {3, 2, -10, 350}, {4, 0, -25.9f, 25},
        // kind 1: as measured
        {1, 0, -45, 315}, {1, 0, 90, 90},
        // kind 2: 30 - a0 (a0 >= 0) or -a0; 150 - a1; 90 - a2
        {2, 0, 0, 30}, {2, 0, -0.5f, 30}, {2, 0, 20, 10}, {2, 0, -20, 20}, {2, 1, 20, 130}, {2, 2, 100, 350},
        // kind 5: as kind 2 but a0 = 0 points at 0
        {5, 0, 0, 0}, {5, 0, 20, 10}, {5, 0, -20, 20}, {5, 1, 150, 0}, {5, 2, -30, 120},
        // kind 7: a0 + 30 (a0 > 0) or -a0; a1 + 270; a2 + 330
        {7, 0, -30, 30}, {7, 0, 30, 60}, {7, 0, 29.9f, 59}, {7, 1, 10, 280}, {7, 2, 40, 10},
        // kind 8: a0 + 360 (a0 > 0) or -a0; a1 + 120; a2 + 240
        {8, 0, 10, 10}, {8, 0, -10, 10}, {8, 1, 250, 10}, {8, 2, -240, 0},
        // whole turns keep the sign rule of the value as sent
        {7, 0, 360, 30}, {7, 0, 720, 30}, {7, 0, -360, 0}, {2, 0, 360, 30}, {7, 0, 1e9f, 310},
        // kind 6: the arc cosine of the first value
        {6, 0, 1, 0}, {6, 0, 0, 90}, {6, 0, 0.5f, 60}, {6, 0, -1, 180},
        {6, 0, 1.5f, 0}, {6, 0, -7, 180}, {6, 0, kNaN, 90},
        // non-finite angles count as 0
        {7, 0, kNaN, 0}, {2, 0, kInf, 30}, {8, 2, -kInf, 240},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ChartCurrentAngle(c.kind, c.slot, c.angle), c.direction, 1e-9)
            << "kind " << c.kind << " slot " << c.slot << " angle " << c.angle;
}

TEST(ChartGeometry, WholeTurnsOfTheSameSignNeverChangeADirection) {
    for (int kind = 0; kind < CHART_KIND_COUNT; ++kind) {
        // Kind 6 reads this value as a cosine, so a shift by 360 would mean something else.
        if (kind == 6) continue;
        for (int slot = 0; slot < 3; ++slot) {
            for (int a = -1000; a <= 1000; a += 7) {
                if (a == 0) continue;
                const double base = ChartCurrentAngle(kind, slot, static_cast<float>(a));
                ASSERT_GE(base, 0.0);
                ASSERT_LT(base, 360.0);
                for (int turns : {1, 5, 1000}) {
                    // Turns are added away from zero, which keeps the sign: for kind 7, slot 0, 1
                    // gives 31 and 361 gives 391 - 360 = 31. Even with 1000 turns the whole number
                    // is still exact in a float.
                    const float shifted = static_cast<float>(a + (a > 0 ? 360 : -360) * turns);
                    EXPECT_EQ(ChartCurrentAngle(kind, slot, shifted), base)
                        << "kind " << kind << " slot " << slot << " angle " << a << " turns " << turns;
                }
            }
        }
    }
}

TEST(ChartGeometry, EveryKindDrawsItsSlots) {
    struct Case {
        int kind;
        std::vector<int> voltages;
        std::vector<int> currents;
        bool reversePhase;
    };
    // Kind 3 leaves out the middle slot, and kinds 1 and 6 draw a single current; kind 6 sets it
    // against two voltage axes.
    const Case cases[] = {
        {0, {0, 1, 2}, {3, 4, 5}, false}, {1, {0}, {3}, false},          {2, {0, 1, 2}, {3, 4, 5}, false},
        {3, {0, 2}, {3, 5}, false},       {4, {0, 1, 2}, {3, 4, 5}, false}, {5, {0, 1, 2}, {3, 4, 5}, true},
        {6, {0, 1}, {3}, false},          {7, {0, 1, 2}, {3, 4, 5}, true},  {8, {0, 1, 2}, {3, 4, 5}, true},
    };
    for (const Case& c : cases) {
        // The currents are all above 0 here, since a current of 0 can be left out and would hide a
        // slot.
        const ChartLayout layout = ChartPhasorLayout(kClient, Values(c.kind, {220, 230, 240}, {5, 4, 3}, {10, 20, 30}));
        EXPECT_TRUE(layout.drawn);
        EXPECT_EQ(LabelSlots(layout.voltages), c.voltages) << "kind " << c.kind;
        EXPECT_EQ(LabelSlots(layout.currents), c.currents) << "kind " << c.kind;
        EXPECT_EQ(layout.reversePhase, c.reversePhase) << "kind " << c.kind;
        for (const ChartVector& v : layout.voltages) {
            EXPECT_EQ(v.colour, CHART_BLACK);
            EXPECT_EQ(v.start, (ChartPoint{108, 108}));
        }
        for (const ChartVector& v : layout.currents) EXPECT_EQ(v.colour, CHART_RED);
    }
    for (int kind : {-1, 9, 100}) EXPECT_FALSE(ChartPhasorLayout(kClient, Values(kind, {220, 220, 220}, {1, 1, 1})).drawn);
}

TEST(ChartGeometry, VoltageDirectionsOfEveryKind) {
    struct Case {
        int kind;
        std::vector<double> angles;  // of the drawn voltage slots, in slot order
    };
    const Case cases[] = {
        {0, {0, 120, 240}}, {2, {30, 150, 90}}, {3, {0, 240}}, {4, {0, 120, 240}},
        {5, {30, 270, 150}}, {7, {30, 270, 150}}, {8, {0, 240, 120}},
    };
    for (const Case& c : cases) {
        // 300 V on the 300 V scale makes each arrow the full 108 pixels long, so a tip depends
        // only on its direction.
        const ChartLayout layout = ChartPhasorLayout(kClient, Values(c.kind, {300, 300, 300}, {0, 0, 0}, {}, {0, 120, 240}));
        ASSERT_EQ(layout.voltages.size(), c.angles.size()) << "kind " << c.kind;
        for (size_t i = 0; i < c.angles.size(); ++i)
            EXPECT_EQ(layout.voltages[i].tip, ChartPointAt(kFrame, c.angles[i], 108)) << "kind " << c.kind << " " << i;
    }
    // 220 V on the 300 V scale at 0 degrees: 79 pixels to the right.
    const ChartLayout kind0 = ChartPhasorLayout(kClient, Values(0, {220, 0, 0}, {0, 0, 0}));
    EXPECT_EQ(kind0.voltages[0].tip, (ChartPoint{187, 108}));
    // Voltages of 0 keep their slots but end at the centre, so nothing shows.
    for (const ChartVector& v : ChartPhasorLayout(kClient, Values(2, {0, 0, 0}, {0, 0, 0})).voltages)
        EXPECT_EQ(v.tip, v.start);
    // Kinds 0 and 4 differ only in their labels.
    const ChartPhasorValues v0 = Values(0, {100, 200, 250}, {1, 2, 3}, {-15, 40, 200}, {0, 115, 250});
    ChartPhasorValues v4 = v0;
    v4.kind = 4;
    EXPECT_TRUE(ChartPhasorLayout(kClient, v0) == ChartPhasorLayout(kClient, v4));
}

TEST(ChartGeometry, CurrentVectorsOfTheFixedKinds) {
    // Kind 7 draws its first current of -30 degrees at 30 degrees with the full radius.
    const ChartLayout kind7 = ChartPhasorLayout(kClient, Values(7, {220, 220, 220}, {5, 0, 0}, {-30, 0, 0}));
    ASSERT_EQ(kind7.currents.size(), 1u);
    EXPECT_EQ(kind7.currents[0].tip, (ChartPoint{201, 54}));

    // Kind 1: a fixed voltage axis to the right edge, and its current always, at R - 20.
    const ChartLayout kind1 = ChartPhasorLayout(kClient, Values(1, {0, 0, 0}, {0, 0, 0}, {90, 0, 0}));
    ASSERT_EQ(kind1.voltages.size(), 1u);
    EXPECT_EQ(kind1.voltages[0].tip, (ChartPoint{216, 108}));
    ASSERT_EQ(kind1.currents.size(), 1u);
    // Drawn although its current is 0: length 108 - 20 = 88 at 90 degrees, so y = 108 - 88 = 20.
    EXPECT_EQ(kind1.currents[0].tip, (ChartPoint{108, 20}));

    // Kind 6: axes to the right and top edges, "Ig" along the arc cosine, length R.
    struct Case {
        float cosine;
        ChartPoint tip;
    };
    // A cosine of 0.5 is 60 degrees: x = 108 + 54 = 162 and y = 108 - 93.5 = 14.5, cut to 14. The
    // 1.5 is limited to 1 and points right.
    for (const Case& c : {Case{1, {216, 108}}, Case{0, {108, 0}}, Case{0.5f, {162, 14}}, Case{1.5f, {216, 108}}}) {
        const ChartLayout kind6 = ChartPhasorLayout(kClient, Values(6, {0, 0, 0}, {0, 0, 0}, {c.cosine, 0, 0}));
        ASSERT_EQ(kind6.voltages.size(), 2u);
        EXPECT_EQ(kind6.voltages[0].tip, (ChartPoint{216, 108}));
        EXPECT_EQ(kind6.voltages[1].tip, (ChartPoint{108, 0}));
        ASSERT_EQ(kind6.currents.size(), 1u);
        EXPECT_EQ(kind6.currents[0].tip, c.tip) << "cosine " << c.cosine;
    }
}

TEST(ChartGeometry, NonFiniteValuesDrawAsZero) {
    const float poisons[] = {kNaN, kInf, -kInf};
    for (int kind = 0; kind < CHART_KIND_COUNT; ++kind) {
        const ChartPhasorValues base = Values(kind, {220, 0, 110}, {4, 0, 2}, {15, 0, -20}, {0, 120, 240});
        for (int field = 0; field < 3; ++field) {
            for (int slot = 0; slot < 3; ++slot) {
                for (float poison : poisons) {
                    ChartPhasorValues clean = base;
                    float* target = field == 0 ? clean.volt : field == 1 ? clean.curr : clean.currAngle;
                    // Zeroed before the copy is taken, so the two inputs differ in one value
                    // alone: 0 in clean, the poison in dirty. Equal layouts then also show that
                    // the bad value did not upset the scale shared by the other slots.
                    target[slot] = 0;
                    ChartPhasorValues dirty = clean;
                    (field == 0 ? dirty.volt : field == 1 ? dirty.curr : dirty.currAngle)[slot] = poison;
                    EXPECT_TRUE(ChartPhasorLayout(kClient, dirty) == ChartPhasorLayout(kClient, clean))
                        << "kind " << kind << " field " << field << " slot " << slot << " value " << poison;
                }
            }
        }
    }
}

TEST(ChartGeometry, ExtremeValuesStayInsideBoundedCoordinates) {
    // Holds the largest floats and values below the normal range (1e-40), whose quotients can
    // overflow or vanish. Converting a float too big for int is undefined in C++, so lengths need
    // a limit before they become pixels.
    const float extremes[] = {1e30f, -1e30f, FLT_MAX, -FLT_MAX, 1e-40f, -1e-40f, kNaN};
    for (int kind = 0; kind < CHART_KIND_COUNT; ++kind) {
        for (float a : extremes) {
            for (float b : extremes) {
                const ChartLayout layout = ChartPhasorLayout(kClient, Values(kind, {a, b, 220}, {b, 3, a}, {a, b, a}, {65535, 0, 359}));
                for (const auto* list : {&layout.voltages, &layout.currents}) {
                    for (const ChartVector& v : *list) {
                        EXPECT_LE(std::abs(v.tip.x), 2000000) << "kind " << kind;
                        EXPECT_LE(std::abs(v.tip.y), 2000000) << "kind " << kind;
                        const ChartArrowHead head = ChartArrowHeadOf(v.start, v.tip);
                        const ChartRect rc = ChartLabelRect(ChartLabelStyle::Phasor, v.labelSlot, v.tip, head);
                        EXPECT_LE(rc.left, rc.right);
                        EXPECT_LE(rc.top, rc.bottom);
                    }
                }
            }
        }
    }
}

// Corners lie 4.5 pixels off the shaft, rounded to the nearest pixel with halves going up: 108 +
// 4.5 = 112.5 gives 113 and 103.5 gives 104. A zero-length vector has no direction, so both
// corners stay on its point.
TEST(ChartGeometry, ArrowHeads) {
    // Pointing right: base 8 pixels back, corners 4.5 pixels either side.
    EXPECT_EQ(ChartArrowHeadOf({108, 108}, {208, 108}), (ChartArrowHead{{200, 113}, {200, 104}}));
    // Pointing up.
    EXPECT_EQ(ChartArrowHeadOf({108, 108}, {108, 8}), (ChartArrowHead{{113, 16}, {104, 16}}));
    // A vector of length 0 has no head.
    EXPECT_EQ(ChartArrowHeadOf({108, 108}, {108, 108}), (ChartArrowHead{{108, 108}, {108, 108}}));
}

TEST(ChartGeometry, LabelRectangles) {
    struct Case {
        ChartLabelStyle style;
        int slot;
        ChartPoint tip;
        ChartPoint p1;
        ChartRect rect;
    };
    using S = ChartLabelStyle;
    // Slot 0 hangs from the head corner p1; the other slots follow the tip. Slots 1 and 2 reach 40
    // pixels right and down from it. Slots 3 to 5 normally span from 40 left to 10 right of the
    // tip, but Phasor labels shift near the side edges, and near the bottom both styles move above
    // the tip: for Vector, y = 230 still goes below, while y = 231 gives 191 to 211.
    const Case cases[] = {
        {S::Phasor, 0, {110, 40}, {100, 50}, {70, 50, 100, 100}},
        {S::Phasor, 1, {50, 60}, {}, {50, 60, 90, 100}},
        {S::Phasor, 2, {215, 215}, {}, {215, 215, 255, 255}},
        {S::Phasor, 3, {100, 100}, {}, {60, 100, 110, 140}},
        {S::Phasor, 4, {20, 100}, {}, {20, 100, 50, 140}},
        {S::Phasor, 5, {215, 100}, {}, {165, 100, 185, 140}},
        {S::Phasor, 3, {100, 205}, {}, {100, 175, 120, 195}},
        {S::Phasor, 3, {100, 211}, {}, {100, 171, 120, 191}},
        {S::Phasor, 4, {20, 205}, {}, {20, 175, 40, 195}},
        {S::Vector, 0, {110, 40}, {100, 50}, {80, 50, 100, 90}},
        {S::Vector, 1, {50, 60}, {}, {50, 60, 90, 100}},
        {S::Vector, 3, {100, 205}, {}, {60, 205, 110, 245}},
        {S::Vector, 4, {100, 230}, {}, {60, 230, 110, 270}},
        {S::Vector, 5, {100, 231}, {}, {100, 191, 120, 211}},
        {S::Vector, 3, {300, 231}, {}, {300, 191, 320, 211}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChartLabelRect(c.style, c.slot, c.tip, {c.p1, c.p1}), c.rect)
            << "slot " << c.slot << " tip " << c.tip.x << "," << c.tip.y;
}

// A label shows whole inside the diagram and clear of the labels before it: a
// slot past an edge moves back in, a place taken moves one or two lines down,
// else up, else sideways; a client too small for it keeps its left and top edges in.
TEST(ChartGeometry, LabelsMoveInsideAndOffEachOther) {
    const ChartRect client{0, 0, 496, 496};
    struct Case {
        const char* what;
        ChartRect slot;
        std::vector<ChartRect> taken;
        ChartRect client;
        ChartRect placed;
    };
    // A label is 14 by 12 and starts centred at the top of its slot: 100 + (40 - 14) / 2 = 113. At
    // the right edge 493 would end at 507, so it moves to 482. A taken place is left in steps of
    // 12: down to 112 or 124, then up to 88 or 76, then sideways by 14 to 127. Touching edges do
    // not count as overlap, or the place directly below would be refused too.
    const Case cases[] = {
        {"free", {100, 100, 140, 140}, {}, client, {113, 100, 127, 112}},
        {"past the right edge", {480, 300, 520, 340}, {}, client, {482, 300, 496, 312}},
        {"past the bottom edge", {200, 490, 240, 530}, {}, client, {213, 484, 227, 496}},
        {"past the top left corner", {-30, -5, 0, 20}, {}, client, {0, 0, 14, 12}},
        {"taken", {100, 100, 140, 140}, {{113, 100, 127, 112}}, client, {113, 112, 127, 124}},
        {"taken and the line below", {100, 100, 140, 140}, {{113, 100, 127, 112}, {110, 112, 130, 124}}, client,
         {113, 124, 127, 136}},
        {"taken at the bottom edge", {200, 490, 240, 530}, {{213, 484, 227, 496}}, client, {213, 472, 227, 484}},
        {"taken and two lines below", {100, 100, 140, 140},
         {{113, 100, 127, 112}, {113, 112, 127, 124}, {113, 124, 127, 136}}, client, {113, 88, 127, 100}},
        {"a column of five", {100, 100, 140, 140},
         {{113, 100, 127, 112}, {113, 112, 127, 124}, {113, 124, 127, 136}, {113, 88, 127, 100}, {113, 76, 127, 88}},
         client, {127, 100, 141, 112}},
        {"client too small", {0, 0, 40, 40}, {}, {0, 0, 10, 10}, {0, 0, 14, 12}},
    };
    for (const Case& c : cases) {
        const ChartRect r = ChartPlaceLabel(c.slot, 14, 12, c.client, c.taken);
        EXPECT_EQ(r, c.placed) << c.what << ": " << r.left << "," << r.top << " " << r.right << "," << r.bottom;
    }
}

TEST(ChartGeometry, LabelTexts) {
    // Joins the labels of the six slots, each followed by a bar, so an empty label shows as a bar
    // with nothing before it.
    auto row = [](int kind) {
        std::string s;
        for (int slot = 0; slot < 6; ++slot) s += std::string(ChartPhasorLabel(kind, slot)) + "|";
        return s;
    };
    EXPECT_EQ(row(0), "V1|V2|V3|I1|I2|I3|");
    EXPECT_EQ(row(1), "V|||I|||");
    EXPECT_EQ(row(2), "V12|V31|V32|I1|I2|I3|");
    EXPECT_EQ(row(6), "Igr|igc||Ig|||");
    EXPECT_EQ(row(7), "V12|V31|V23|I1|I2|I3|");
    EXPECT_EQ(row(8), "V1|V3|V2|I1|I2|I3|");
    EXPECT_EQ(row(9), "||||||");
    EXPECT_EQ(ChartVectorLabel(0), "Va");
    EXPECT_EQ(ChartVectorLabel(5), "Ic");
}

TEST(ChartGeometry, VectorDiagram) {
    // The motor monitor's 500 × 500 window: client 496 × 496, R = 248.
    const ChartRect client{0, 0, 496, 496};
    const ChartFrame frame = ChartFrameOf(client);
    struct Case {
        std::array<int, 3> volt;
        std::array<int, 3> curr;
        std::array<int, 3> voltDirection;
        std::array<int, 3> currDirection;
    };
    // Only angles go in, in whole degrees, negative or past a full turn: -90 gives 270 and 720
    // gives 0. The 77 in the second row has to come out as 0, since the first voltage is drawn at
    // 0 whatever is passed.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {{77, 120, 240}, {10, 130, 250}, {0, 120, 240}, {10, 130, 250}},  // element 0 is not used
        {{0, 360, -360}, {-360, 720, -90}, {0, 0, 0}, {0, 0, 270}},
    };
    for (const Case& c : cases) {
        const ChartLayout layout = ChartVectorLayout(client, c.volt.data(), c.curr.data());
        ASSERT_EQ(layout.voltages.size(), 3u);
        ASSERT_EQ(layout.currents.size(), 3u);
        EXPECT_FALSE(layout.reversePhase);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(layout.voltages[i].tip, ChartPointAt(frame, c.voltDirection[i], 248));
            EXPECT_EQ(layout.voltages[i].colour, CHART_BLUE);
            EXPECT_EQ(layout.voltages[i].labelSlot, i);
            // Currents end 50 pixels inside the circle: 248 - 50 = 198.
            EXPECT_EQ(layout.currents[i].tip, ChartPointAt(frame, c.currDirection[i], 198));
            EXPECT_EQ(layout.currents[i].colour, CHART_RED);
            EXPECT_EQ(layout.currents[i].labelSlot, 3 + i);
        }
    }
    const int zero[3] = {0, 0, 0};
    const ChartLayout flat = ChartVectorLayout(client, zero, zero);
    EXPECT_EQ(flat.voltages[0].tip, (ChartPoint{496, 248}));
    EXPECT_EQ(flat.currents[0].tip, (ChartPoint{446, 248}));
}
