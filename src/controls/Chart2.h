#pragma once
// The vector diagram of a motor monitor: the directions of three voltages
// ("Va", "Vb", "Vc" in blue, full radius) and three currents ("Ia", "Ib", "Ic" in
// red, 80 % of the radius) on the polar grid of the phasor diagram.
//
// The owner writes the angles and calls update(); every paint draws the whole
// diagram into an off-screen image and copies it to the window in one go.

#include <QFrame>
#include <QImage>
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

class CChart2 : public QFrame {
    Q_OBJECT
public:
    // The control id of the vector diagram.
    static constexpr int ID = 102;

    explicit CChart2(QWidget* parent = nullptr);
    ~CChart2() override;

    // Makes the control a visible child of `parent` at `rect` with id 102,
    // creates its off-screen image and draws once.
    bool Create(QWidget* parent, const QRect& rect);
    int GetDlgCtrlID() const { return ID; }

    // Client rectangle of the diagram, taken once at creation (origin 0, 0).
    QRect m_rcClient;
    int m_nVoltAngle[3] = {0, 0, 0};  // element 0 is not used: "Va" lies at 0 degrees
    int m_nCurrAngle[3] = {0, 0, 0};  // "Ia", "Ib", "Ic"

    // A label as the last paint placed it, in client coordinates.
    struct DrawnLabel {
        QRect rect;
        QString text;
    };
    const std::vector<DrawnLabel>& DrawnLabels() const { return m_drawnLabels; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawVectors();

    std::unique_ptr<QImage> m_pBitmap;  // the off-screen image, client-sized
    std::vector<DrawnLabel> m_drawnLabels;
};
