/*
 * Computes where the diagrams' grid, vectors, arrow heads and labels go, as plain pixel
 * coordinates without any painting. The two layout functions turn measured values into lists of
 * vectors from the centre, using the scale, length and angle functions; arrow heads and label
 * rectangles are then derived from a vector's tip. Angles run counter-clockwise from the right,
 * while y grows downward. Values that are not finite are replaced by 0 before they reach the
 * geometry. The functions share no changing state, so the result depends on the arguments alone.
 */
#include "controls/ChartGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

// Lengths beyond this many pixels are cut: far outside any diagram, and every
// coordinate derived from them stays well inside int.
constexpr float kMaxLength = 1000000.0f;

constexpr float kVoltageScales[] = {300, 600, 900, 1200, 1500, 1800, 2100, 2400, 2700, 3000};

// NaN is caught first because clamp would pass it through, and converting NaN to int is undefined.
int ToLength(float length) {
    if (std::isnan(length)) return 0;
    return static_cast<int>(std::clamp(length, -kMaxLength, kMaxLength));
}

int BoundedLength(int length) {
    constexpr int kMax = static_cast<int>(kMaxLength);
    return std::clamp(length, -kMax, kMax);
}

// The sine is subtracted because y grows downward, so 90 degrees points up. The length is bounded
// again here, since callers may pass an int that did not come from ToLength.
ChartPoint PointAtRadians(const ChartFrame& frame, double radians, int length) {
    const double l = BoundedLength(length);
    return {static_cast<int>(frame.cx + l * std::cos(radians)), static_cast<int>(frame.cy - l * std::sin(radians))};
}

// A whole-degree angle kept congruent modulo 360 and of the same sign, so the
// sign rules below see the value the device sent, only without its full turns.
double WholeDegrees(float angle) {
    const double a = std::trunc(static_cast<double>(ChartFinite(angle)));
    double r = std::fmod(a, 360.0);
    // Full turns keep their sign instead of becoming 0: 720 gives 360 and -360 stays -360, while
    // 725 gives 5. Without this, the tests on the sign in ChartCurrentAngle would treat a full
    // turn as zero.
    if (r == 0.0 && a != 0.0) r = std::copysign(360.0, a);
    return r;
}

// The remainder keeps the sign of its operand, so 360 is added before the second one: -30 becomes
// 330.
int ReduceWholeDegrees(int degrees) { return ((degrees % 360) + 360) % 360; }

// Slots of the voltage vectors and of the current vectors each kind draws.
struct KindSlots {
    bool voltage[3];
    bool current[3];
};

// Kinds 1 and 6 do not get here, as ChartPhasorLayout returns for them earlier. Kind 3 leaves out
// slot 1 for both voltage and current.
KindSlots SlotsOf(int kind) {
    if (kind == 3) return {{true, false, true}, {true, false, true}};
    return {{true, true, true}, {true, true, true}};
}

double VoltageAngle(int kind, int slot, const uint16_t voltAngle[3]) {
    static constexpr double kLine[3] = {30, 150, 90};      // kind 2
    static constexpr double kReverse[3] = {30, 270, 150};  // kinds 5 and 7
    static constexpr double kRotated[3] = {0, 240, 120};   // kind 8
    switch (kind) {
    case 2: return kLine[slot];
    case 5:
    case 7: return kReverse[slot];
    case 8: return kRotated[slot];
    // Kinds 0, 3 and 4 take the angle from the supplied values; the cases above use fixed
    // directions.
    default: return ChartReduceAngle(voltAngle[slot]);
    }
}

// The row is the kind and the column is the vector's labelSlot: 0 to 2 for voltages, 3 to 5 for
// currents. Raising CHART_KIND_COUNT needs a row here as well, because a missing one would compile
// and give empty labels.
constexpr std::string_view kPhasorLabels[CHART_KIND_COUNT][6] = {
    {"V1", "V2", "V3", "I1", "I2", "I3"},
    {"V", "", "", "I", "", ""},
    {"V12", "V31", "V32", "I1", "I2", "I3"},
    {"V1", "V2", "V3", "I1", "I2", "I3"},
    {"V12", "V31", "V23", "I1", "I2", "I3"},
    {"V12", "V31", "V23", "I1", "I2", "I3"},
    {"Igr", "igc", "", "Ig", "", ""},
    {"V12", "V31", "V23", "I1", "I2", "I3"},
    {"V1", "V3", "V2", "I1", "I2", "I3"},
};

constexpr std::string_view kVectorLabels[6] = {"Va", "Vb", "Vc", "Ia", "Ib", "Ic"};

}  // namespace

// The radius is half the height; the width affects only the centre.
ChartFrame ChartFrameOf(const ChartRect& client) {
    return {(client.left + client.right) / 2, (client.top + client.bottom) / 2, (client.bottom - client.top) / 2};
}

ChartPoint ChartPointAt(const ChartFrame& frame, double degrees, int length) {
    return PointAtRadians(frame, ChartReduceAngle(degrees) * CHART_PI / 180.0, length);
}

float ChartFinite(float value) { return std::isfinite(value) ? value : 0.0f; }

// Brings an angle into the range from 0 up to but not including 360: 725 gives 5 and -30 gives
// 330.
double ChartReduceAngle(double degrees) {
    if (!std::isfinite(degrees)) return 0.0;
    double r = std::fmod(degrees, 360.0);
    if (r < 0.0) r += 360.0;
    if (r >= 360.0) r -= 360.0;  // a tiny negative angle rounds up to 360
    return r;
}

// Picks the first step that is not below the largest voltage: 220 gives 300, 300 stays 300 and 450
// gives 600. Above 3000 the value is its own scale, so the longest vector just reaches the circle.
// Zero gives 1 to keep the later division valid.
float ChartVoltageScale(float vmax) {
    vmax = ChartFinite(vmax);
    if (vmax == 0.0f) return 1.0f;
    for (float scale : kVoltageScales)
        if (scale >= vmax) return scale;
    return vmax;
}

// With a scale of 300 and a radius of 100, 150 volts give a length of 50. The result is cut to
// whole pixels, not rounded.
int ChartVoltageLength(float volt, float scale, int r) {
    if (!std::isfinite(scale) || scale == 0.0f) return 0;
    return ToLength(ChartFinite(volt) / scale * 100.0f * (static_cast<float>(r) / 100.0f));
}

std::array<int, 3> ChartCurrentLengths(const float curr[3], int r) {
    const float c[3] = {ChartFinite(curr[0]), ChartFinite(curr[1]), ChartFinite(curr[2])};
    float imax = std::max({c[0], c[1], c[2]});
    if (imax == 0.0f) imax = 1.0f;
    std::array<int, 3> lengths{};
    bool fullGiven = false;
    for (int i = 0; i < 3; ++i) {
        // The first slot that equals the maximum gets the radius itself, free of float rounding.
        // With currents 5, 10 and 2.5 and a radius of 100 the lengths are 50, 100 and 25. When the
        // three are zero the divisor is 1, no slot matches it and the lengths are 0.
        if (!fullGiven && c[i] == imax) {
            lengths[i] = r;
            fullGiven = true;
        } else {
            lengths[i] = ToLength(c[i] / imax * 100.0f * (static_cast<float>(r) / 100.0f));
        }
    }
    return lengths;
}

double ChartCurrentAngle(int kind, int slot, float angle) {
    if (kind == 6) {
        // Kind 6 passes a cosine instead of an angle: 0.5 gives about 60 degrees. It is clamped
        // because acos has no result outside -1 to 1.
        const double cosine = std::clamp(static_cast<double>(ChartFinite(angle)), -1.0, 1.0);
        return ChartReduceAngle(std::acos(cosine) * 180.0 / std::numbers::pi);
    }
    const double a = WholeDegrees(angle);
    double result = a;
    // Slot 0 follows a sign rule of its own, while slots 1 and 2 add or subtract a fixed offset.
    // In kind 2, slot 0 turns 10 into 20 and -10 into 10; in kind 7, it turns 10 into 40 and -10
    // into 10. Results may leave the circle's range, as 100 + 270 = 370 in slot 1 of kind 7, and
    // the final reduction brings that to 10.
    switch (kind) {
    case 0:
    case 3:
    case 4: result = slot == 0 ? std::fabs(a) : a; break;
    case 2: result = slot == 0 ? (a >= 0 ? 30 - a : -a) : slot == 1 ? 150 - a : 90 - a; break;
    case 5: result = slot == 0 ? (a > 0 ? 30 - a : -a) : slot == 1 ? 150 - a : 90 - a; break;
    case 7: result = slot == 0 ? (a > 0 ? a + 30 : -a) : slot == 1 ? a + 270 : a + 330; break;
    case 8: result = slot == 0 ? (a > 0 ? a + 360 : -a) : slot == 1 ? a + 120 : a + 240; break;
    default: break;  // kind 1 draws its one current at the angle as measured
    }
    return ChartReduceAngle(result);
}

std::string_view ChartPhasorLabel(int kind, int slot) {
    if (kind < 0 || kind >= CHART_KIND_COUNT || slot < 0 || slot > 5) return {};
    return kPhasorLabels[kind][slot];
}

std::string_view ChartVectorLabel(int slot) {
    if (slot < 0 || slot > 5) return {};
    return kVectorLabels[slot];
}

ChartGrid ChartGridOf(const ChartRect& client) {
    const ChartFrame frame = ChartFrameOf(client);
    const int s = frame.r / 3;
    ChartGrid grid;
    grid.outer = client;
    for (int k = 0; k < 3; ++k) {
        // For a client 240 pixels square the radius is 120 and the insets are 40, 80 and 120. The
        // last rectangle then has no size, and the painting code skips it.
        const int inset = (k + 1) * s;
        grid.inner[k] = {client.left + inset, client.top + inset, client.right - inset, client.bottom - inset};
    }
    for (int k = 0; k < 12; ++k) grid.spokeTips[k] = ChartPointAt(frame, 30.0 * k, frame.r);
    return grid;
}

ChartLayout ChartPhasorLayout(const ChartRect& client, const ChartPhasorValues& values) {
    ChartLayout layout;
    const int kind = values.kind;
    // The layout returned here has not been marked as drawn, which makes CChart keep its previous
    // image.
    if (kind < 0 || kind >= CHART_KIND_COUNT) return layout;
    layout.drawn = true;
    const ChartFrame frame = ChartFrameOf(client);
    const ChartPoint centre{frame.cx, frame.cy};

    if (kind == 1) {
        layout.voltages.push_back({centre, {client.right, frame.cy}, CHART_BLACK, 0});
        // The current's magnitude plays no part in kind 1: its length is fixed at 20 pixels less
        // than the radius.
        const ChartPoint tip = ChartPointAt(frame, ChartCurrentAngle(1, 0, values.currAngle[0]), frame.r - 20);
        layout.currents.push_back({centre, tip, CHART_RED, 3});
        return layout;
    }
    if (kind == 6) {
        layout.voltages.push_back({centre, {client.right, frame.cy}, CHART_BLACK, 0});
        layout.voltages.push_back({centre, {frame.cx, client.top}, CHART_BLACK, 1});
        // The arc cosine lies between 0 and 180 degrees, so this current points into the upper
        // half or along the horizontal.
        const double cosine = std::clamp(static_cast<double>(ChartFinite(values.currAngle[0])), -1.0, 1.0);
        layout.currents.push_back({centre, PointAtRadians(frame, std::acos(cosine), frame.r), CHART_RED, 3});
        return layout;
    }

    const KindSlots slots = SlotsOf(kind);
    const float volt[3] = {ChartFinite(values.volt[0]), ChartFinite(values.volt[1]), ChartFinite(values.volt[2])};
    // One scale serves the three voltages, so their lengths can be compared with each other.
    const float scale = ChartVoltageScale(std::max({volt[0], volt[1], volt[2]}));
    for (int i = 0; i < 3; ++i) {
        if (!slots.voltage[i]) continue;
        const ChartPoint tip =
            ChartPointAt(frame, VoltageAngle(kind, i, values.voltAngle), ChartVoltageLength(volt[i], scale, frame.r));
        layout.voltages.push_back({centre, tip, CHART_BLACK, i});
    }
    layout.reversePhase = kind == 5 || kind == 7 || kind == 8;

    const std::array<int, 3> lengths = ChartCurrentLengths(values.curr, frame.r);
    for (int i = 0; i < 3; ++i) {
        // A zero current is dropped from the list. A zero voltage stays in it with its tip at the
        // centre, where drawing skips it.
        if (!slots.current[i] || ChartFinite(values.curr[i]) == 0.0f) continue;
        const ChartPoint tip = ChartPointAt(frame, ChartCurrentAngle(kind, i, values.currAngle[i]), lengths[i]);
        layout.currents.push_back({centre, tip, CHART_RED, 3 + i});
    }
    return layout;
}

ChartLayout ChartVectorLayout(const ChartRect& client, const int voltAngle[3], const int currAngle[3]) {
    ChartLayout layout;
    layout.drawn = true;
    const ChartFrame frame = ChartFrameOf(client);
    const ChartPoint centre{frame.cx, frame.cy};
    const float r = static_cast<float>(frame.r);
    const int lv = static_cast<int>(r);
    // Takes a fifth off the radius: 100 gives 80.
    const int li = static_cast<int>(r - r / 100.0f * 20.0f);
    // Slot 0 is the reference direction, so voltAngle[0] is not read.
    const int voltDegrees[3] = {0, ReduceWholeDegrees(voltAngle[1]), ReduceWholeDegrees(voltAngle[2])};
    for (int i = 0; i < 3; ++i)
        layout.voltages.push_back({centre, ChartPointAt(frame, voltDegrees[i], lv), CHART_BLUE, i});
    for (int i = 0; i < 3; ++i)
        layout.currents.push_back(
            {centre, ChartPointAt(frame, ReduceWholeDegrees(currAngle[i]), li), CHART_RED, 3 + i});
    return layout;
}

// Sets the base 8 pixels behind the tip and the two corners 4.5 pixels to either side. For a
// vector from (0, 50) to (100, 50) the base is at x 92 and the corners are (92, 55) and (92, 46).
// The corner p1 also anchors the label of slot 0, so changing the head moves that label.
ChartArrowHead ChartArrowHeadOf(ChartPoint start, ChartPoint tip) {
    if (tip == start) return {tip, tip};
    // Converting to double before subtracting keeps coordinates that are far apart from
    // overflowing int.
    const double theta = std::atan2(static_cast<double>(tip.y) - start.y, static_cast<double>(tip.x) - start.x);
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double bx = tip.x - 8.0 * c;
    const double by = tip.y - 8.0 * s;
    auto round = [](double v) { return static_cast<int>(v + 0.5); };
    return {{round(bx - 4.5 * s), round(by + 4.5 * c)}, {round(bx + 4.5 * s), round(by - 4.5 * c)}};
}

ChartRect ChartLabelRect(ChartLabelStyle style, int labelSlot, ChartPoint tip, const ChartArrowHead& head) {
    const int x2 = tip.x;
    const int y2 = tip.y;
    if (labelSlot == 0) {
        const ChartPoint p1 = head.p1;
        return style == ChartLabelStyle::Phasor ? ChartRect{p1.x - 30, p1.y, p1.x, p1.y + 50}
                                                : ChartRect{p1.x - 20, p1.y, p1.x, p1.y + 40};
    }
    if (labelSlot == 1 || labelSlot == 2) return {x2, y2, x2 + 40, y2 + 40};
    if (labelSlot < 3 || labelSlot > 5) return {x2, y2, x2, y2};

    // The limits on x2 and y2 below are fixed pixel positions, not derived from the client size. A
    // tip at x 220 moves the label to the left, from 170 to 190.
    ChartRect rc{x2 - 40, y2, x2 + 10, y2 + 40};
    if (x2 < 30) {
        rc.left = x2;
        rc.right = x2 + 30;
    }
    if (x2 > 210) {
        rc.left = x2 - 50;
        rc.right = x2 - 30;
    }
    if (style == ChartLabelStyle::Phasor) {
        // Near the bottom the whole rectangle is replaced, including any sideways correction made
        // above. The order of the two tests matters, as a tip below 210 meets both and the second
        // must win: y 205 and y 215 both give a label from 175 to 195.
        if (y2 > 200) rc = {x2, y2 - 30, x2 + 20, y2 - 10};
        if (y2 > 210) rc = {x2, y2 - 40, x2 + 20, y2 - 20};
    } else if (y2 > 230) {
        rc = {x2, y2 - 40, x2 + 20, y2 - 20};
    }
    return rc;
}

namespace {

// The comparisons are strict, so rectangles that merely share an edge do not overlap and labels
// can stack without a gap.
bool Overlap(const ChartRect& a, const ChartRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Inside(const ChartRect& r, const ChartRect& client) {
    return r.left >= client.left && r.top >= client.top && r.right <= client.right && r.bottom <= client.bottom;
}

ChartRect Shifted(const ChartRect& r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// The rectangle moved the least way into the client (its left and top edges
// first when it is larger than the client).
ChartRect IntoClient(ChartRect r, const ChartRect& client) {
    // With a client from 0 to 200, a rectangle from 190 to 230 moves to 160 to 200. One 250 wide
    // is first pulled to the left and then pushed back to start at 0, so its beginning stays
    // visible.
    if (r.right > client.right) r = Shifted(r, client.right - r.right, 0);
    if (r.left < client.left) r = Shifted(r, client.left - r.left, 0);
    if (r.bottom > client.bottom) r = Shifted(r, 0, client.bottom - r.bottom);
    if (r.top < client.top) r = Shifted(r, 0, client.top - r.top);
    return r;
}

}  // namespace

// Tries the wanted place first, then others in a fixed order, and returns the first that lies
// inside the client and overlaps nothing in taken. The caller must add the result to taken before
// placing the next label.
ChartRect ChartPlaceLabel(const ChartRect& slot, int w, int h, const ChartRect& client,
                          const std::vector<ChartRect>& taken) {
    w = std::max(0, w);
    h = std::max(0, h);
    const int centre = (slot.left + slot.right) / 2;
    // The right edge is the left edge plus w, not the centre plus half of w, so an odd width is
    // kept: 15 runs from 7 left of the centre to 8 right of it.
    const ChartRect start = IntoClient({centre - w / 2, slot.top, centre - w / 2 + w, slot.top + h}, client);
    const auto free = [&](const ChartRect& r) {
        if (!Inside(r, client)) return false;
        for (const ChartRect& t : taken)
            if (Overlap(r, t)) return false;
        return true;
    };
    if (free(start)) return start;
    // Labels of vectors that lie together stack downward in drawing order, then
    // upward; failing that the nearest free place, sideways or further away.
    for (const int dy : {h, 2 * h, -h, -2 * h})
        if (const ChartRect r = Shifted(start, 0, dy); free(r)) return r;
    constexpr int kSteps = 6;
    // The search widens by one label size per step and tries the straight directions before the
    // diagonals, so a label stays near its vector.
    for (int step = 1; step <= kSteps; ++step) {
        for (const auto& [dx, dy] : {std::pair{0, step * h}, std::pair{0, -step * h}, std::pair{step * w, 0},
                                      std::pair{-step * w, 0}, std::pair{step * w, step * h},
                                      std::pair{-step * w, step * h}, std::pair{step * w, -step * h},
                                      std::pair{-step * w, -step * h}}) {
            const ChartRect r = Shifted(start, dx, dy);
            if (free(r)) return r;
        }
    }
    // With no free place found, the label goes to its starting position and may overlap others.
    return start;
}
