#pragma once
// The phasor diagram of a meter's live status view: a polar grid with up to
// three voltage vectors in black and three current vectors in red, in one of nine
// diagram kinds that follow the meter's wiring.
//
// The owner writes the public members and calls update(); every paint draws the
// whole diagram into an off-screen image and copies it to the window in one go.

#include <QFrame>
#include <QImage>
#include <QRect>
#include <cstdint>
#include <memory>

#include "controls/ChartGeometry.h"

class QPainter;

class CChart : public QFrame {
    Q_OBJECT
public:
    explicit CChart(QWidget* parent = nullptr);
    ~CChart() override;

    // Makes the control a visible child of `parent` at `rect` (parent client
    // coordinates) with a sunken client edge, creates its off-screen image and
    // draws once. False when the image cannot be made or already exists.
    bool Create(QWidget* parent, const QRect& rect, int id);
    int GetDlgCtrlID() const { return m_nID; }

    // Client rectangle of the diagram, taken once at creation (origin 0, 0).
    QRect m_rcClient;
    int m_nKind = 0;                       // diagram kind 0 to 8; other values draw nothing
    float m_fVolt[3] = {0, 0, 0};          // voltage magnitudes of slots 0..2
    float m_fCurr[3] = {0, 0, 0};          // current magnitudes of slots 0..2
    float m_fCurrAngle[3] = {0, 0, 0};     // current angles in degrees (kind 6: slot 0 is a cosine)
    uint16_t m_wVoltAngle[3] = {0, 0, 0};  // voltage angles in whole degrees (kinds 0, 3, 4)

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Draws the diagram of m_nKind into the off-screen image; a kind outside
    // 0 to 8 leaves the image as it was.
    void DrawKind();

    int m_nID = 0;
    std::unique_ptr<QImage> m_pBitmap;  // the off-screen image, client-sized
};

// Shared by CChart and CChart2.
namespace chart_paint {
// Makes the off-screen image for a control created at `rect` in `parent`;
// returns false when it cannot be made or `image` already holds one.
bool CreateMemDC(QFrame& control, QWidget* parent, const QRect& rect, QRect& rcClient, std::unique_ptr<QImage>& image);
// White fill, outer circle, dotted inner circles and spokes.
void DrawBackground(QPainter& painter, const ChartRect& client);
// One vector with its head and label; nothing when the tip equals the start.
void DrawArrow(QPainter& painter, const ChartVector& vector, ChartLabelStyle style, std::string_view label);
// A label's text in black on white, centred at the top of `rc`.
void DrawLabel(QPainter& painter, const ChartRect& rc, std::string_view label);
// The red "Reverse Phase" text centred in the diagram.
void DrawReversePhase(QPainter& painter, const ChartRect& client);
// Copies the image into the client area of the control and draws its edge.
void CopyToWindow(QFrame& control, const QImage* image, const QRect& rcClient);
ChartRect ToChartRect(const QRect& rect);
}  // namespace chart_paint
