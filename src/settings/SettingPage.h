#pragma once
// Base of the pages of the meter settings views, and the empty page that stands in
// for a tab whose page is not part of the program yet.
//
// The host hands the device to the page before OnInitDialog; the page builds its
// widgets there and marks itself ready (m_bInit), after which the host's size
// handler stretches the page's grids with StretchToView.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

// The widgets and lists the pages' headers name.
class CFirmwareUpdate;
class CGridCtrl;
class QLabel;
class QPushButton;
class QTimer;
namespace orvi {
struct ChoiceList;
class SettingRequestPlan;
}

class CSettingPage : public QWidget {
    Q_OBJECT
public:
    explicit CSettingPage(QWidget* parent = nullptr);
    ~CSettingPage() override;

    int m_nDevice = 0;  // set by the host before OnInitDialog
    int m_bInit = 0;    // 1 once OnInitDialog has finished

    // Marks the page ready and starts its timers; pages call it last.
    virtual void OnInitDialog();
    // Lets the page's grids reach the right and bottom edges (the host's client
    // coordinates, applied as they are): those StretchWithView named. Does nothing
    // before OnInitDialog.
    virtual void StretchToView(int right, int bottom);

    // The Read (1146) and Write (1224) buttons of the pages that move blocks, and
    // what they do.
    QPushButton* m_btnRead = nullptr;
    QPushButton* m_btnWrite = nullptr;
    virtual void OnRead();
    virtual void OnWrite();

    // A tick of one of the page's timers, by its id.
    virtual void OnTimer(int id);
    bool IsTimerRunning(int id) const;

    // The Firmware button (1225) of the main pages and the FTP upload it starts with
    // the version its status grid shows.
    QPushButton* m_btnFirmware = nullptr;
    std::unique_ptr<CFirmwareUpdate> m_firmware;
    void OnFirmwareUpload();

protected:
    // Makes the Read and Write buttons at their places (x of Read and Write, y,
    // width, height), wired to OnRead and OnWrite.
    void AddReadWriteButtons(int readX = 5, int writeX = 70, int y = 5, int width = 60, int height = 28);
    // The grid's begin- and end-edit notifications to onEdit, its clicks to onClick
    // (either may be empty).
    void ConnectGridEdits(CGridCtrl* grid, std::function<void(int, int)> onEdit,
                          std::function<void(int, int)> onClick = {});
    // A boxed help picture (a label with its text), hidden until a click shows it.
    QLabel* NewHelpPicture(const QString& text);
    // A plain label of the page that starts hidden.
    QLabel* NewHiddenLabel(const QString& text = QString());
    // The help picture of the PF Sign row.
    QLabel* NewPfSignPicture();
    // The Firmware button right of Read and Write; the upload takes the version from
    // column 1 of versionRow of the status grid.
    void AddFirmwareButton(CGridCtrl* statusGrid, int versionRow);
    // The grids the view's size stretches (StretchGrids) once the page is ready.
    void StretchWithView(CGridCtrl* main, CGridCtrl* side = nullptr);
    // The OnInitDialog of a main page: build makes the grids and their first texts
    // (which size the value column for a text wider than its header), the header
    // becomes "Value", refresh shows the register image, and the page is ready.
    void StartMainPage(CGridCtrl* settings, const std::function<void()>& build, const std::function<void()>& refresh);
    // A timer of the page that calls OnTimer(id) every intervalMs once started.
    void AddPageTimer(int id, int intervalMs);
    // The two grids of a main page, settings ("IDC_GRID_SETTING") and status
    // ("IDC_GRID_STATUS"), with the timer that waits for the reply tag (1000 ms)
    // and the one that redraws the status grid (300 ms).
    void AddMainGrids(CGridCtrl*& settings, CGridCtrl*& status, int tagTimer, int statusTimer);
    // The main grid from its top left corner to right and bottom; the side grid (when
    // given) keeps its left, top and width and reaches bottom.
    static void StretchGrids(CGridCtrl* main, CGridCtrl* side, int right, int bottom);
    // True once when the device's reply tag reached 3 (answered); the tag goes back to
    // 0 and the tag `raise` (when given) goes to 3 for the pages that wait for it.
    static bool TakeReplyTag(int device, int tag, int raise = -1);

    // The page follows the register image of its device: when registers the page
    // shows (image numbering, start and count) become known after it opened (the
    // poll or a Read brought them, a setting file loaded them), `show` redraws the
    // page from the image, and the cells of `grid` the user changed since the page
    // last showed the image keep their texts. So a page opened before its blocks
    // were read never keeps start-up zeros that a Write could take for typed values.
    // A page calls it once in its constructor.
    struct ImageBlock {
        int start, count;
    };
    void FollowImage(CGridCtrl* grid, std::span<const ImageBlock> blocks, std::function<void()> show);
    // Shows the image in every cell, typed texts included (the answer to the
    // user's own Read).
    void ShowImage();
    // Shows what became known since the page last looked, typed cells kept; a Write
    // calls it first, so the cells it compares with the image are up to date.
    void CatchUpWithImage();
    // Queues the page's Write plan. When the plan's gate reads instead of writing, the
    // answer to that read is shown keeping the typed cells: the user is asked to
    // check the settings and press Write again, not to type them again.
    bool QueueWrite(const orvi::SettingRequestPlan& plan);
    // True while `show` runs for a redraw that keeps the typed cells.
    bool KeepingTypedCells() const { return m_keepingTyped; }

private:
    struct ImageFollower {
        CGridCtrl* grid = nullptr;
        std::vector<ImageBlock> blocks;
        std::function<void()> show;
        QTimer* timer = nullptr;
        uint32_t generation = 0;
        std::vector<bool> known;     // by register of the blocks, in order
        std::vector<QString> shown;  // every cell of grid as the page last showed it, by row then column
        int rows = 0, cols = 0;
    };
    std::unique_ptr<ImageFollower> m_follow;
    bool m_keepingTyped = false;
    bool m_gateReadPending = false;  // the next ShowImage keeps typed cells
    // Registers become known: redraws keeping typed cells; unless `now`, waits while
    // the user has a cell's editor open.
    void FollowImageTick(bool now);
    // The read marks of the page's registers as they are now (asMarked), or as
    // if none were known yet; taken before the page reads the image to show it.
    void RememberKnown(bool asMarked);
    // What the page shows now becomes what it last showed from the image.
    void RememberShownTexts();

    std::map<int, QTimer*> m_timers;
    CGridCtrl* m_stretchMain = nullptr;
    CGridCtrl* m_stretchSide = nullptr;
    CGridCtrl* m_versionGrid = nullptr;
    int m_versionRow = 0;
};

// A tab's page that shows nothing.
class CSettingEmptyPage : public CSettingPage {
    Q_OBJECT
public:
    explicit CSettingEmptyPage(QWidget* parent = nullptr) : CSettingPage(parent) {}
};
