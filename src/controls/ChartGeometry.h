#pragma once
// Geometry of the phasor diagram (CChart) and the vector diagram (CChart2),
// kept apart from the drawing: the polar grid, the scale of the voltages, the
// lengths and directions of the vectors with the sign rules of every wiring kind,
// the arrow heads and the label rectangles.
//
// Coordinates are client pixels with (0, 0) at the top left and y growing
// downward. Angles are degrees, 0 pointing right and growing counter-clockwise.
// Rectangles keep the right and bottom edges outside (a 216-pixel square is
// {0, 0, 216, 216}).
//
// Values coming from a device are cleaned before use: a non-finite magnitude or
// angle counts as 0, a cosine outside -1..1 is clamped, every drawn angle is
// reduced to 0..360 and every length is kept within a bounded range, so nothing
// undefined ever reaches the drawing.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

struct ChartPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const ChartPoint&, const ChartPoint&) = default;
};

struct ChartRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const ChartRect&, const ChartRect&) = default;
};

// Centre and radius of a diagram, from its client rectangle.
struct ChartFrame {
    int cx = 0;
    int cy = 0;
    int r = 0;
};

// Colours of the diagrams as 0xRRGGBB.
inline constexpr uint32_t CHART_BLACK = 0x000000;
inline constexpr uint32_t CHART_RED = 0xFF0000;
inline constexpr uint32_t CHART_BLUE = 0x0000FF;
inline constexpr uint32_t CHART_WHITE = 0xFFFFFF;

// The red text of the reversed phase sequence, centred in the diagram.
inline constexpr std::string_view CHART_REVERSE_PHASE = "Reverse Phase";

// Number of diagram kinds of the phasor diagram (0 to 8).
inline constexpr int CHART_KIND_COUNT = 9;

// Pi as the diagrams convert degrees with it.
inline constexpr double CHART_PI = 3.1415926535;

ChartFrame ChartFrameOf(const ChartRect& client);

// The point at `degrees` and `length` from the centre, each coordinate truncated
// toward zero.
ChartPoint ChartPointAt(const ChartFrame& frame, double degrees, int length);

// A finite value as it is, anything else as 0.
float ChartFinite(float value);

// An angle in degrees reduced to [0, 360); a non-finite angle gives 0.
double ChartReduceAngle(double degrees);

// Scale of the voltage vectors: 1 when the largest voltage is 0, else the first
// of 300, 600, ... 3000 not below it, else the largest voltage itself.
float ChartVoltageScale(float vmax);

// Pixel length of a voltage on a scale: trunc(volt / scale × 100 × (R / 100)).
int ChartVoltageLength(float volt, float scale, int r);

// Pixel lengths of the three current slots: the first slot holding the largest
// current gets R, the others their share of it.
std::array<int, 3> ChartCurrentLengths(const float curr[3], int r);

// Direction (in [0, 360)) of current slot `slot` of a phasor diagram kind from
// its measured angle, with the kind's sign rule for the first slot. Kind 6
// takes a cosine in place of the angle (the result is then its arc cosine).
double ChartCurrentAngle(int kind, int slot, float angle);

// Label `slot` (0 to 5) of a phasor diagram kind; "" for an empty label or a kind
// or slot outside the tables.
std::string_view ChartPhasorLabel(int kind, int slot);

// Label `slot` (0 to 5) of the vector diagram.
std::string_view ChartVectorLabel(int slot);

// The polar grid: the outer circle, three dotted inner circles and twelve spokes.
struct ChartGrid {
    ChartRect outer;
    std::array<ChartRect, 3> inner;
    std::array<ChartPoint, 12> spokeTips;  // 0, 30, ... 330 degrees at length R
};
ChartGrid ChartGridOf(const ChartRect& client);

// One vector of a diagram, drawn from `start` to `tip` with label slot `labelSlot`.
struct ChartVector {
    ChartPoint start;
    ChartPoint tip;
    uint32_t colour = CHART_BLACK;
    int labelSlot = 0;
    friend bool operator==(const ChartVector&, const ChartVector&) = default;
};

// What one diagram draws, in drawing order: the voltages (or fixed axes), the
// "Reverse Phase" text when set, then the currents.
struct ChartLayout {
    bool drawn = false;  // false: the kind draws nothing and the last image stays
    std::vector<ChartVector> voltages;
    bool reversePhase = false;
    std::vector<ChartVector> currents;
};

// The values a phasor diagram is drawn from.
struct ChartPhasorValues {
    int kind = 0;
    float volt[3] = {0, 0, 0};
    float curr[3] = {0, 0, 0};
    float currAngle[3] = {0, 0, 0};
    uint16_t voltAngle[3] = {0, 0, 0};
};

ChartLayout ChartPhasorLayout(const ChartRect& client, const ChartPhasorValues& values);

// The vector diagram: three voltages at full radius ("Va" always at 0 degrees)
// and three currents at 80 % of the radius. voltAngle[0] is not used.
ChartLayout ChartVectorLayout(const ChartRect& client, const int voltAngle[3], const int currAngle[3]);

// Corners of the arrow head at `tip` (8 pixels long, 9 wide); a vector whose tip
// equals its start draws nothing.
struct ChartArrowHead {
    ChartPoint p1;
    ChartPoint p2;
    friend bool operator==(const ChartArrowHead&, const ChartArrowHead&) = default;
};
ChartArrowHead ChartArrowHeadOf(ChartPoint start, ChartPoint tip);

// Where a vector's label goes. The phasor and vector diagrams place the first
// label and the bottom labels a little differently.
enum class ChartLabelStyle { Phasor, Vector };
ChartRect ChartLabelRect(ChartLabelStyle style, int labelSlot, ChartPoint tip, const ChartArrowHead& head);

// Where a label of w x h pixels shows: centred at the top of `slot` (the label
// rectangle above), moved inside `client`, then, when it covers a rectangle in
// `taken`, one or two lines down, else one or two lines up, else the nearest
// free place by whole steps (w sideways, h up or down). When no place is free it
// stays inside the client.
ChartRect ChartPlaceLabel(const ChartRect& slot, int w, int h, const ChartRect& client,
                          const std::vector<ChartRect>& taken);
