/*
 * Holds what the motor pages share: laying out buttons, setting up grids, queuing requests and
 * keeping the shown registers up to date. A page registers a part with WatchImagePart, which draws
 * it and starts a common timer; CheckImage then redraws a part once registers it shows become
 * known, and puts back what the user typed. Writes go through MotorWriteDraft, which checks each
 * field, and then through QueueWrite, which queues nothing if a field was refused.
 */
#include "motor/MotorPage.h"

#include <QPushButton>
#include <QTableView>
#include <algorithm>

#include "comm/DeviceState.h"
#include "comm/KnownRegisters.h"
#include "platform/GridCtrl.h"
#include "app/DeviceView.h"
#include "app/SettingRequests.h"
#include "motor/MotorValueRange.h"
#include "platform/DialogLayer.h"
#include "records/SettingField.h"

namespace {
constexpr int kButtonGap = 10;
constexpr int kButtonHeight = 32;
// The planned width is a minimum; a longer caption or larger font widens the button.
int ButtonWidth(const ButtonPlace& p) { return std::max(p.width, p.button->sizeHint().width()); }
}  // namespace

// The first button keeps its planned x and later ones move right only when they would come too
// close. A button planned at x 10 that needs 100 ends at 110, so a neighbour planned at 100 moves
// to 120, while one planned at 150 stays. Null entries are skipped and reserve no space.
void PlaceButtonsFromLeft(std::initializer_list<ButtonPlace> row) {
    bool first = true;
    int nextFree = 0;
    for (const ButtonPlace& p : row) {
        if (p.button == nullptr) continue;
        const int w = ButtonWidth(p);
        const int x = first ? p.x : std::max(p.x, nextFree);
        p.button->setGeometry(x, p.y, w, kButtonHeight);
        nextFree = x + w + kButtonGap;
        first = false;
    }
}

// The mirror image, worked from the last button to the first with right edges held. A last button
// planned at 300 with width 80 that needs 100 keeps its right edge at 380 and starts at 280, so
// the one before it may reach no further than 270.
void PlaceButtonsFromRight(std::initializer_list<ButtonPlace> row) {
    bool first = true;
    int rightLimit = 0;
    for (auto it = std::rbegin(row); it != std::rend(row); ++it) {
        const ButtonPlace& p = *it;
        if (p.button == nullptr) continue;
        const int w = ButtonWidth(p);
        const int right = first ? p.x + p.width : std::min(p.x + p.width, rightLimit);
        p.button->setGeometry(right - w, p.y, w, kButtonHeight);
        rightLimit = right - w - kButtonGap;
        first = false;
    }
}

void SetupMotorGrid(CGridCtrl* grid, const GridLook& look, std::initializer_list<GridHeading> headings) {
    grid->SetGridBkColor(Qt::white);
    grid->SetRowCount(look.rows);
    grid->SetColumnCount(static_cast<int>(headings.size()));
    grid->SetFixedRowCount(1);
    grid->SetListMode(look.listMode);
    // Transparent stands for no colour of its own: the grid then keeps its fixed colour.
    if (look.fixedColour != Qt::transparent) grid->SetFixedBkColor(look.fixedColour);
    int c = 0;
    for (const GridHeading& h : headings) {
        grid->SetItemText(0, c, QString::fromLatin1(h.text));
        if (look.centreHeadings) grid->SetItemFormat(0, c, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        grid->SetColumnWidth(c, h.width);
        ++c;
    }
    for (int r = 0; r < look.rows; ++r) grid->SetRowHeight(r, look.rowHeight);
}

// The cell is first put back to plain, writable text, so the result does not depend on what it was
// before. The "1" is only temporary: the caller's text is set last, once the list is in place.
void MakeChoiceCell(CGridCtrl* grid, int row, int col, const QStringList& list, const QString& text) {
    grid->SetCellType(row, col, GridCellType::Text);
    grid->SetItemText(row, col, "1");
    grid->SetItemState(row, col, grid->GetItemState(row, col) & ~GVIS_READONLY);
    grid->SetCellType(row, col, GridCellType::Combo);
    grid->SetItemOptions(row, col, list);
    grid->SetItemComboStyle(row, col, CBS_DROPDOWN);
    grid->SetItemText(row, col, text);
}

// Column 1, the value, is left alone.
void SetNameUnitRow(CGridCtrl* grid, int row, const MotorNameUnit& caption) {
    grid->SetItemText(row, 0, QString::fromLatin1(caption.name));
    grid->SetItemText(row, 2, QString::fromLatin1(caption.unit));
}

CGridCtrl* MakeNamedGrid(QWidget* parent, const char* name) {
    auto* grid = new CGridCtrl(parent);
    grid->setObjectName(name);
    return grid;
}

QPushButton* MakeNamedButton(QWidget* parent, const char* caption, const char* name) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(name);
    return button;
}

QSize GridContentSize(const CGridCtrl* grid) {
    int w = 0, h = 0;
    for (int c = 0; c < grid->GetColumnCount(); ++c) w += grid->GetColumnWidth(c);
    for (int r = 0; r < grid->GetRowCount(); ++r) h += grid->GetRowHeight(r);
    // The frame counts on both sides; without it the content would not quite fit.
    const int frame = 2 * grid->View()->frameWidth();
    return {w + frame, h + frame};
}

bool CMotorPage::ValidDevice() const { return m_nDevice >= 0 && m_nDevice < MAX_DEVICE; }

// Reports a finished tag once: state 3 is reset to 0, so a second call returns false until the
// state is 3 again. Tag 0 is not accepted.
bool CMotorPage::TakeTag(int tag) const {
    if (!ValidDevice() || tag <= 0 || tag >= MAX_TAG) return false;
    if (g_nTagState[m_nDevice][tag].load(std::memory_order_relaxed) != 3) return false;
    g_nTagState[m_nDevice][tag].store(0, std::memory_order_relaxed);
    return true;
}

bool CMotorPage::Queue(const orvi::SettingRequestPlan& plan, bool fromTimer) {
    // An empty plan returns false here, so a caller learns that nothing was queued.
    if (!ValidDevice() || plan.Requests().empty()) return false;
    return plan.Queue(m_nDevice, this, fromTimer);
}

bool CMotorPage::Queue(const orvi::SettingRequest& request) {
    return Queue(orvi::SettingRequestPlan().Add(request));
}

bool CMotorPage::Queue(std::span<const orvi::SettingRequest> requests) {
    return Queue(orvi::SettingRequestPlan().Add(requests));
}

bool CMotorPage::QueueFromTimer(const orvi::SettingRequest& request) {
    return Queue(orvi::SettingRequestPlan().Add(request), true);
}

bool CMotorPage::QueueWrite(orvi::SettingRequestPlan plan, const MotorWriteDraft& draft) {
    // One refused field stops the whole write, so the device does not get half of the user's
    // input. The reasons are shown together, one per line.
    if (!draft.Refused().isEmpty()) {
        orvi::ShowMessage(draft.Refused().join('\n'), this);
        return false;
    }
    return Queue(plan.Typed(draft.Typed()).FromImage());
}

// Compares the known mark of each register with the last look and returns true if one went from
// unknown to known. There is no early return, since all marks have to be stored for the next look.
// The index i runs on across blocks: with blocks 100 to 101 and 200 to 202, register 201 has index
// 3.
bool CMotorPage::LookAtMarks(WatchedPart& watched) const {
    bool broughtNew = false;
    size_t i = 0;
    for (const auto& [start, count] : watched.part.blocks)
        for (int r = start; r < start + count; ++r, ++i) {
            const bool known = ValidDevice() && RegistersKnown(m_nDevice, r, 1);
            if (i >= watched.known.size()) watched.known.push_back(false);
            if (known && !watched.known[i]) broughtNew = true;
            watched.known[i] = known;
        }
    return broughtNew;
}

// Stores the cell texts row by row, so the text of row r, column c is at r * columns + c.
// CheckImage relies on this order to find the user's changes.
void CMotorPage::RecordDrawn(WatchedPart& watched) {
    watched.drawn.clear();
    for (const CGridCtrl* grid : watched.part.grids) {
        std::vector<QString> texts;
        for (int r = 0; r < grid->GetRowCount(); ++r)
            for (int c = 0; c < grid->GetColumnCount(); ++c) texts.push_back(grid->GetItemText(r, c));
        watched.drawn.push_back(std::move(texts));
    }
}

int CMotorPage::WatchImagePart(ImagePart part) {
    m_watched.push_back({std::move(part), {}, {}});
    const int index = static_cast<int>(m_watched.size()) - 1;
    DrawImagePart(index);
    // One timer serves all parts, so only the first part starts it. The returned index is what
    // DrawImagePart takes to draw this part again.
    if (!m_imageWatch.isActive()) {
        connect(&m_imageWatch, &QTimer::timeout, this, &CMotorPage::CheckImage, Qt::UniqueConnection);
        m_imageWatch.start(kImageWatchMs);
    }
    return index;
}

void CMotorPage::DrawImagePart(int part) {
    if (part < 0 || part >= static_cast<int>(m_watched.size())) return;
    WatchedPart& watched = m_watched[static_cast<size_t>(part)];
    // The marks before the image is read: a register the poll brings while the
    // part draws is new at the next look, never taken as drawn.
    LookAtMarks(watched);
    if (watched.part.draw) watched.part.draw();
    RecordDrawn(watched);
    CDeviceView::NotifyRedrawnFrom(this);
}

void CMotorPage::CheckImage() {
    if (!ValidDevice()) return;
    const uint32_t generation = KnownRegistersGeneration(m_nDevice);
    if (generation == m_seenGeneration) return;
    // The generation is noted before the marks are looked at. If it moves on during this pass, the
    // next tick sees a difference and looks again.
    m_seenGeneration = generation;
    for (WatchedPart& watched : m_watched) {
        if (!LookAtMarks(watched)) continue;
        // The cells the user changed since the last draw: their text stays, and stays a change.
        struct Kept {
            size_t grid;
            int row, col;
            QString text;
        };
        std::vector<Kept> kept;
        for (size_t g = 0; g < watched.part.grids.size(); ++g) {
            const CGridCtrl* grid = watched.part.grids[g];
            const std::vector<QString>& drawn = watched.drawn[g];
            const int cols = grid->GetColumnCount();
            for (int r = 0; r < grid->GetRowCount(); ++r)
                for (int c = 0; c < cols; ++c) {
                    const auto at = static_cast<size_t>(r * cols + c);
                    const QString text = grid->GetItemText(r, c);
                    // A cell without a recorded text, as after rows were added, does not count as
                    // changed by the user.
                    if (at < drawn.size() && text != drawn[at]) kept.push_back({g, r, c, text});
                }
        }
        if (watched.part.draw) watched.part.draw();
        RecordDrawn(watched);
        // The typed texts go back only after RecordDrawn has stored the fresh ones. If "10" was
        // drawn, the user typed "12" and the device now gives "11", the cell shows "12" and the
        // record holds "11", so the next pass still sees a change. In the reverse order "12" would
        // count as drawn and be overwritten.
        for (const Kept& k : kept) {
            CGridCtrl* grid = watched.part.grids[k.grid];
            grid->SetItemText(k.row, k.col, k.text);
            grid->Refresh();
        }
        CDeviceView::NotifyRedrawnFrom(this);
    }
}

bool MotorWriteDraft::Put(std::span<uint16_t> words, int first, const orvi::SettingField& field,
                          std::string_view text, std::string_view unit) {
    // The range is checked before anything is parsed, so a refused text leaves the words and the
    // typed marks untouched.
    const std::string error = motor::FieldRangeError(field, unit, text);
    if (!error.empty()) {
        Refuse(error);
        return false;
    }
    orvi::ParseSetting(words, field, text);
    MarkTyped(first, field);
    return true;
}

void MotorWriteDraft::MarkTyped(int first, const orvi::SettingField& field) {
    // The offset of a field counts from the register first: with first 100, offset 4 and two
    // words, registers 104 and 105 are marked.
    m_typed.Add(first + field.offset, field.Words());
}
