/*
 * Keeps a settings page in step with its device's register image without losing what the user
 * typed. A page registers its grid, register blocks and redraw function in its constructor;
 * OnInitDialog then starts the timers, and a periodic tick looks for registers that have become
 * known. Typed cells are found by comparing the grid with a snapshot of the texts last shown, so a
 * redraw from the image has to be followed by a new snapshot. A Read replaces typed cells, while a
 * tick or a gated Write keeps them. The rest supplies buttons, timers, labels and grid stretching
 * for derived pages.
 */
#include "settings/SettingPage.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <algorithm>

#include "comm/DeviceState.h"
#include "comm/KnownRegisters.h"
#include "platform/GridCtrl.h"
#include "settings/FirmwareUpdate.h"
#include "app/DeviceView.h"
#include "app/SettingGrid.h"
#include "app/SettingRequests.h"
#include "controls/CtlColor.h"

CSettingPage::CSettingPage(QWidget* parent) : QWidget(parent) { WhitePageCtlColor(this); }

// Defaulted here because the header only forward-declares CFirmwareUpdate, and destroying the
// unique_ptr needs the complete type.
CSettingPage::~CSettingPage() = default;

void CSettingPage::OnInitDialog() {
    m_bInit = 1;
    for (auto& [id, timer] : m_timers) timer->start();
    if (m_follow != nullptr) {
        // The page showed the image as it built itself, but a register may have
        // become known while it did: the first tick takes every known register as
        // new and shows the image once more.
        m_follow->generation = KnownRegistersGeneration(ClampDeviceIndex(m_nDevice)) - 1;
        // Clears the marks without touching generation, so the offset of one set above survives
        // and the first tick does not return early.
        RememberKnown(false);
        RememberShownTexts();
        m_follow->timer->start();
    }
}

// Leaves the timer stopped: this runs in the constructor, before the host has set m_nDevice.
void CSettingPage::FollowImage(CGridCtrl* grid, std::span<const ImageBlock> blocks, std::function<void()> show) {
    m_follow = std::make_unique<ImageFollower>();
    m_follow->grid = grid;
    m_follow->blocks.assign(blocks.begin(), blocks.end());
    m_follow->show = std::move(show);
    m_follow->timer = new QTimer(this);
    m_follow->timer->setInterval(250);
    connect(m_follow->timer, &QTimer::timeout, this, [this] { FollowImageTick(false); });
}

// Lays the blocks end to end, one mark per register: blocks {100,2} and {200,3} give five marks,
// with register 201 at index 3. The generation is read before the marks, so a change during the
// loop still shows as a difference at the next tick.
void CSettingPage::RememberKnown(bool asMarked) {
    ImageFollower& f = *m_follow;
    const int device = ClampDeviceIndex(m_nDevice);
    if (asMarked) f.generation = KnownRegistersGeneration(device);
    f.known.clear();
    for (const ImageBlock& b : f.blocks)
        for (int r = b.start; r < b.start + b.count; ++r) f.known.push_back(asMarked && RegistersKnown(device, r, 1));
}

void CSettingPage::RememberShownTexts() {
    ImageFollower& f = *m_follow;
    f.rows = f.grid->GetRowCount();
    f.cols = f.grid->GetColumnCount();
    f.shown.clear();
    // Row by row, with f.cols as the stride: in a grid of 3 columns, row 2 column 1 is entry 7.
    f.shown.reserve(static_cast<size_t>(f.rows) * static_cast<size_t>(f.cols));
    for (int r = 0; r < f.rows; ++r)
        for (int c = 0; c < f.cols; ++c) f.shown.push_back(f.grid->GetItemText(r, c));
}

bool CSettingPage::QueueWrite(const orvi::SettingRequestPlan& plan) {
    const int device = ClampDeviceIndex(m_nDevice);
    // Raised before queueing, so it is already set when the answer to the gate's read reaches
    // ShowImage. It stays up until a ShowImage uses it.
    if (!plan.Check(device).Passed()) m_gateReadPending = true;
    return plan.Queue(device, this);
}

void CSettingPage::ShowImage() {
    if (m_follow == nullptr) return;
    if (m_gateReadPending) {
        // Good for one answer: the next ShowImage replaces typed cells again.
        m_gateReadPending = false;
        CatchUpWithImage();
        return;
    }
    // The marks are taken before the image is read: a register the poll brings
    // while the page draws is new at the next tick, never taken as shown.
    RememberKnown(true);
    m_follow->show();
    RememberShownTexts();
    CDeviceView::NotifyRedrawnFrom(this);
}

void CSettingPage::CatchUpWithImage() {
    // Passing true skips the open-editor check, so the catch-up is not put off to a later tick.
    if (m_follow != nullptr && m_bInit) FollowImageTick(true);
}

void CSettingPage::FollowImageTick(bool now) {
    ImageFollower& f = *m_follow;
    const int device = ClampDeviceIndex(m_nDevice);
    const uint32_t generation = KnownRegistersGeneration(device);
    if (generation == f.generation) return;
    if (!now) {
        // An open editor commits its text later: a redraw now could not tell it from the image.
        const QWidget* focus = QApplication::focusWidget();
        const QWidget* viewport = f.grid->View()->viewport();
        // Leaves f.generation unchanged, so later ticks try again until the editor closes. Focus
        // on the viewport itself is not an open editor.
        if (focus != nullptr && focus != viewport && viewport->isAncestorOf(focus)) return;
    }
    f.generation = generation;
    bool newlyKnown = false;
    // Runs alongside the register loop, so the nesting must match the order in which RememberKnown
    // filled f.known.
    size_t i = 0;
    for (const ImageBlock& b : f.blocks)
        for (int r = b.start; r < b.start + b.count; ++r, ++i) {
            const bool known = RegistersKnown(device, r, 1);
            // Only a change from unknown to known asks for a redraw. A register that was forgotten
            // just loses its mark and counts as new when it is read again.
            newlyKnown = newlyKnown || (known && !f.known[i]);
            f.known[i] = known;
        }
    if (!newlyKnown) return;

    // The cells whose text is not what the page last showed: the user typed or pasted them.
    struct Typed {
        int row, col;
        QString text;
    };
    std::vector<Typed> typed;
    // The grid may have changed size since the snapshot; only cells present in both can be
    // compared.
    const int rows = std::min(f.rows, f.grid->GetRowCount());
    const int cols = std::min(f.cols, f.grid->GetColumnCount());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            QString text = f.grid->GetItemText(r, c);
            // The stride is the snapshot's f.cols, not the smaller cols: with 4 columns then and 3
            // now, row 2 column 1 is still entry 9.
            if (text != f.shown[static_cast<size_t>(r) * static_cast<size_t>(f.cols) + static_cast<size_t>(c)])
                typed.push_back({r, c, std::move(text)});
        }
    m_keepingTyped = true;
    f.show();
    m_keepingTyped = false;
    // What the page showed is the image (the marks were taken before it was
    // read); the typed cells go back over it and so still differ from it at the
    // next redraw.
    RememberShownTexts();
    // Must follow the snapshot. If "50" was shown, "60" typed and the image now gives "55", the
    // snapshot holds "55" and the cell gets "60" back, so it still counts as typed. The other way
    // round, "60" would be remembered as shown and the next redraw would overwrite it.
    for (const Typed& t : typed) f.grid->SetItemText(t.row, t.col, t.text);
    f.grid->Refresh();
    CDeviceView::NotifyRedrawnFrom(this);
}

// The grid pointer is passed by value, so the settings grid must exist before the call.
void CSettingPage::StartMainPage(CGridCtrl* settings, const std::function<void()>& build,
                                 const std::function<void()>& refresh) {
    build();
    settings->SetItemText(0, 1, QStringLiteral("Value"));
    refresh();
    // The qualified call bypasses virtual dispatch; otherwise a page starting itself from its own
    // OnInitDialog would recurse. It comes after refresh so that the snapshot holds the refreshed
    // texts.
    CSettingPage::OnInitDialog();
}

void CSettingPage::StretchToView(int right, int bottom) {
    if (m_bInit && m_stretchMain != nullptr) StretchGrids(m_stretchMain, m_stretchSide, right, bottom);
}

void CSettingPage::StretchWithView(CGridCtrl* main, CGridCtrl* side) {
    m_stretchMain = main;
    m_stretchSide = side;
}

// Remembers the grid and row rather than the text: the version is read at the click, so it is the
// one shown at that moment.
void CSettingPage::AddFirmwareButton(CGridCtrl* statusGrid, int versionRow) {
    m_versionGrid = statusGrid;
    m_versionRow = versionRow;
    m_btnFirmware = new QPushButton(QStringLiteral("Firmware"), this);
    m_btnFirmware->setGeometry(135, 5, 70, 28);
    m_firmware = std::make_unique<CFirmwareUpdate>(this);
    connect(m_btnFirmware, &QPushButton::clicked, this, [this] { OnFirmwareUpload(); });
}

void CSettingPage::OnFirmwareUpload() {
    if (m_firmware == nullptr) return;
    m_firmware->OnFirmwareUpdate(FirmwareDeviceRecord(m_nDevice), CFirmwareUpdate::VersionText(m_versionGrid, m_versionRow));
}

QLabel* CSettingPage::NewPfSignPicture() {
    return NewHelpPicture(QStringLiteral("PF Sign\nIEC: export negative\nIEEE: lagging negative"));
}

void CSettingPage::OnTimer(int /*id*/) {}

void CSettingPage::OnRead() {}

void CSettingPage::OnWrite() {}

void CSettingPage::AddReadWriteButtons(int readX, int writeX, int y, int width, int height) {
    m_btnRead = new QPushButton(QStringLiteral("Read"), this);
    m_btnWrite = new QPushButton(QStringLiteral("Write"), this);
    m_btnRead->setGeometry(readX, y, width, height);
    m_btnWrite->setGeometry(writeX, y, width, height);
    // OnRead and OnWrite are virtual and resolved at the click, so the derived page's versions
    // run.
    connect(m_btnRead, &QPushButton::clicked, this, [this] { OnRead(); });
    connect(m_btnWrite, &QPushButton::clicked, this, [this] { OnWrite(); });
}

bool CSettingPage::IsTimerRunning(int id) const {
    const auto it = m_timers.find(id);
    return it != m_timers.end() && it->second->isActive();
}

// Ids must be unique within a page: a second timer with the same id takes over the map entry, and
// OnInitDialog starts the timers found in the map.
void CSettingPage::AddPageTimer(int id, int intervalMs) {
    auto* timer = new QTimer(this);
    timer->setInterval(intervalMs);
    connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
    m_timers[id] = timer;
}

void CSettingPage::AddMainGrids(CGridCtrl*& settings, CGridCtrl*& status, int tagTimer, int statusTimer) {
    AddPageTimer(tagTimer, 1000);
    AddPageTimer(statusTimer, 300);
    settings = orvi::NewSettingGrid(this, "IDC_GRID_SETTING");
    status = orvi::NewSettingGrid(this, "IDC_GRID_STATUS");
}

void CSettingPage::ConnectGridEdits(CGridCtrl* grid, std::function<void(int, int)> onEdit,
                                    std::function<void(int, int)> onClick) {
    // One handler gets both the begin and the end of an edit. An empty function is not connected,
    // as calling it would throw.
    if (onEdit) {
        connect(grid, &CGridCtrl::beginLabelEdit, this, onEdit);
        connect(grid, &CGridCtrl::endLabelEdit, this, onEdit);
    }
    if (onClick) connect(grid, &CGridCtrl::cellClicked, this, onClick);
}

QLabel* CSettingPage::NewHelpPicture(const QString& text) {
    QLabel* picture = NewHiddenLabel(text);
    picture->setFrameShape(QFrame::Box);
    picture->setAutoFillBackground(true);
    return picture;
}

QLabel* CSettingPage::NewHiddenLabel(const QString& text) {
    auto* label = new QLabel(text, this);
    label->hide();
    return label;
}

void CSettingPage::StretchGrids(CGridCtrl* main, CGridCtrl* side, int right, int bottom) {
    const QRect g = main->geometry();
    // Right and bottom are coordinates, not sizes: a grid at (5, 40) stretched to 800, 600 becomes
    // 795 by 560. A view smaller than the grid's corner gives size 0, not a negative one.
    main->setGeometry(g.left(), g.top(), std::max(0, right - g.left()), std::max(0, bottom - g.top()));
    if (side == nullptr) return;
    const QRect s = side->geometry();
    side->setGeometry(s.left(), s.top(), s.width(), std::max(0, bottom - s.top()));
}

// Consumes the answer: a second call returns false until the tag reaches 3 again. The device index
// is clamped but tag is not, so callers must pass a valid one.
bool CSettingPage::TakeReplyTag(int device, int tag, int raise) {
    auto& tags = g_nTagState[ClampDeviceIndex(device)];
    if (tags[tag] != 3) return false;
    tags[tag] = 0;
    if (raise >= 0) tags[raise] = 3;
    return true;
}
