#pragma once
// An owner-painted label: one line of text in its own colour on a solid or
// see-through background, with an optional icon at the left, an optional
// tooltip and click notifications posted to a chosen object.

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QString>

// Alignment values of the label.
enum : int {
    ST_ALIGN_LEFT = 0,
    ST_ALIGN_CENTER = 1,
    ST_ALIGN_RIGHT = 2,
    ST_ALIGN_CENTER_IMAGE = 512,  // centred as well
};

// Frame styles the label draws itself.
inline constexpr unsigned SS_SUNKEN = 0x1000;         // 3D sunken edge
inline constexpr unsigned WS_EX_CLIENTEDGE = 0x0200;  // black 1-pixel frame inside the edge

class CStaticST : public QLabel {
    Q_OBJECT
public:
    explicit CStaticST(QWidget* parent = nullptr);
    ~CStaticST() override;

    // 0 left, 1 or 512 centred, any other value right.
    void SetAlign(int align);
    int GetAlign() const { return m_nAlign; }
    // A see-through label shows the parent's pixels under it, saved at its first paint.
    void SetTransparent(bool transparent);
    bool GetTransparent() const { return m_bTransparent; }
    void SetTextColor(const QColor& colour);
    QColor GetTextColor() const { return m_crTextColor; }
    void SetBkColor(const QColor& colour);
    QColor GetBkColor() const { return m_crBkColor; }
    // The label keeps its own copy of the icon, drawn at width × height pixels.
    void SetIcon(const QIcon& icon, uint8_t width, uint8_t height);
    // SS_SUNKEN and WS_EX_CLIENTEDGE, as the control was created with.
    void SetFrameStyles(unsigned style, unsigned exStyle);

    // Tooltip: off until activated.
    void SetTooltipText(const QString& text);
    void ActivateTooltip(bool activate);

    // After a click (double click) the label posts an event of this type to the
    // target; no target, no event.
    void SetClickNotify(QObject* target, int eventType);
    void SetDblClickNotify(QObject* target, int eventType);

protected:
    // Fills the rectangle with the background colour.
    virtual void OnDrawBackground(QPainter& painter, const QRect& rect);

    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Copies the saved image of the parent under the label (saved on first use).
    void PaintBk(QPainter& painter);

    int m_nAlign = ST_ALIGN_LEFT;
    bool m_bTransparent = false;
    QColor m_crTextColor;
    QColor m_crBkColor;
    QIcon m_hIcon;
    uint8_t m_cyIcon = 0;
    uint8_t m_cxIcon = 0;
    bool m_bTextCached = false;
    QString m_strText;
    QString m_strTooltip;
    bool m_bTooltipActive = false;
    QPixmap m_bkCopy;  // the parent's pixels under the label
    unsigned m_nStyle = 0;
    unsigned m_nExStyle = 0;
    QPointer<QObject> m_pClickTarget;
    int m_nClickEvent = 0;
    QPointer<QObject> m_pDblClickTarget;
    int m_nDblClickEvent = 0;
};
