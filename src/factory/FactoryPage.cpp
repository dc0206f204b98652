/*
 * Gives the factory pages their common base: a one-second timer, access to the device's reply tags
 * and request queue, and helpers that build and style buttons and grids. A page sends through
 * QueueRequest and polls TakeReplyTag for the answer, with m_nDevice choosing the device in both.
 * CreateButtons has to run before StyleGridFromStatic, because it creates the hidden label whose
 * font the grid takes.
 */
#include "factory/FactoryPage.h"

#include <algorithm>

#include <QLabel>
#include <QPushButton>

#include "app/MainFrameAccess.h"
#include "comm/DeviceState.h"
#include "platform/GridCtrl.h"

CFactoryPage::CFactoryPage(QWidget* parent, int timerId) : QWidget(parent), m_nTimerId(timerId) {
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(m_nTimerId); });
}

CFactoryPage::~CFactoryPage() { m_timer.stop(); }

bool CFactoryPage::TakeReplyTag(int tag) const {
    // The device index is clamped but the tag is not, so callers must pass a tag that lies within
    // the table.
    std::atomic<int>& state = g_nTagState[ClampDeviceIndex(m_nDevice)][tag];
    if (state.load(std::memory_order_relaxed) != 3) return false;
    state.store(0, std::memory_order_relaxed);
    return true;
}

void CFactoryPage::QueueRequest(const RequestRecord& request) const {
    g_RequestQueue[ClampDeviceIndex(m_nDevice)].PushRequest(request);
}

void CFactoryPage::CreateButtons(const char* firstCaption, QPushButton*& first, QPushButton*& set) {
    first = new QPushButton(firstCaption, this);
    first->setGeometry(0, 0, PageDluX(32), PageDluY(28));
    set = new QPushButton("SET", this);
    // In pixels the first button is 45 high and SET starts at 47, which leaves a gap of two.
    set->setGeometry(0, PageDluY(29), PageDluX(32), PageDluY(28));
    m_fontSource = new QLabel(this);
    m_fontSource->hide();
    m_fontSource->setEnabled(false);
}

CGridCtrl* CFactoryPage::CreateGridRightOfButtons(const char* objectName) {
    auto* grid = new CGridCtrl(this);
    grid->setObjectName(objectName);
    grid->setGeometry(PageDluX(35), 0, PageDluX(40), PageDluY(15));
    return grid;
}

void CFactoryPage::StyleGridFromStatic(CGridCtrl* grid) const {
    grid->setFont(m_fontSource->font());
    grid->SetFontSize(MainFrameFontSize());
    grid->SetGridBkColor(QColor(255, 255, 255));
}

// widths needs at least as many entries as headers, since the number of headers sets the column
// count.
void SetupCentredGrid(CGridCtrl* grid, int dataRows, int fixedColumns, std::span<const char* const> headers,
                      std::span<const int> widths) {
    const int columns = static_cast<int>(headers.size());
    grid->SetRowCount(dataRows + 1);
    grid->SetColumnCount(columns);
    grid->SetFixedRowCount(1);
    grid->SetFixedColumnCount(fixedColumns);
    grid->SetRowHeight(0, 32);
    for (int c = 0; c < columns; ++c) {
        grid->SetItemText(0, c, QString::fromUtf8(headers[static_cast<size_t>(c)]));
        grid->SetColumnWidth(c, widths[static_cast<size_t>(c)]);
    }
    // Centring is added to the flags a cell already has, so its other format bits survive.
    for (int r = 0; r <= dataRows; ++r)
        for (int c = 0; c < columns; ++c) grid->SetItemFormat(r, c, grid->GetItemFormat(r, c) | DT_CENTER);
}

void ShowZeroCounters(CGridCtrl* grid) {
    for (int r = 1; r < grid->GetRowCount(); ++r)
        for (int c = 0; c < grid->GetColumnCount(); ++c)
            grid->SetItemText(r, c, c == 0 ? QString::asprintf("#%02d", r) : QString("0"));
}

void ResizeControlTo(QWidget* control, int right, int bottom) {
    if (control == nullptr) return;
    const QRect g = control->geometry();
    // A right or bottom edge that lies before the control's own corner gives size 0, not a
    // negative one.
    control->setGeometry(g.left(), g.top(), std::max(0, right - g.left()), std::max(0, bottom - g.top()));
}

