#pragma once
// A page of the motor-monitor setting and status views. The host view makes the
// page as a child of its tab control, gives it the view's device, lets it build
// itself (OnInitDialog) and from then on calls LayoutControls on every resize
// with the room below the tabs.

#include <QColor>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/SettingRequests.h"

class CGridCtrl;
class MotorWriteDraft;
namespace orvi {
struct SettingField;
}
class QPushButton;

// The colours of the motor grids: fixed cells amber, name cells light blue.
inline const QColor MOTOR_FIXED_AMBER{255, 201, 14};
inline const QColor MOTOR_NAME_BLUE{184, 218, 250};

// Where a page's layout puts a button and how wide it makes it at least.
struct ButtonPlace {
    QPushButton* button;
    int x;
    int y;
    int width;
};

// Places a row of buttons, each at least as wide as its caption needs. From the
// left: a button keeps its place unless the one before it grew into it (then it
// follows 10 pixels after it). From the right: each keeps its right edge unless the
// one after it grew into it. Buttons are 32 pixels high.
void PlaceButtonsFromLeft(std::initializer_list<ButtonPlace> row);
void PlaceButtonsFromRight(std::initializer_list<ButtonPlace> row);

// A heading cell of a grid's fixed row: its text and its column's first width.
struct GridHeading {
    const char* text;
    int width;
};

// How a motor grid starts: white background, one fixed row of headings, every row
// rowHeight high. A fixed-cell colour of Qt::transparent keeps the grid's own.
struct GridLook {
    int rows = 0;
    bool listMode = false;
    QColor fixedColour = Qt::transparent;
    bool centreHeadings = false;  // headings drawn centred on one line
    int rowHeight = 32;
};
void SetupMotorGrid(CGridCtrl* grid, const GridLook& look, std::initializer_list<GridHeading> headings);

// Turns a cell into a drop-down with free text over list that shows text: first a
// plain cell reading "1" with its read-only state cleared, then the drop-down.
void MakeChoiceCell(CGridCtrl* grid, int row, int col, const QStringList& list, const QString& text);

// A row of a status grid: its caption (column 0) and its unit (column 2).
struct MotorNameUnit {
    const char* name;
    const char* unit;
};
void SetNameUnitRow(CGridCtrl* grid, int row, const MotorNameUnit& caption);

// A grid or button of a page, named after its control ("IDC_GRID_1128").
CGridCtrl* MakeNamedGrid(QWidget* parent, const char* name);
QPushButton* MakeNamedButton(QWidget* parent, const char* caption, const char* name);

// The size a grid needs to show all its cells without scroll bars: the sums of its
// column widths and row heights and its frame.
QSize GridContentSize(const CGridCtrl* grid);

class CMotorPage : public QWidget {
    Q_OBJECT
public:
    explicit CMotorPage(QWidget* parent = nullptr) : QWidget(parent) {}

    int m_nDevice = 0;        // set by the host before OnInitDialog
    int m_bInitialised = 0;   // 1 once OnInitDialog has built the page

    // Builds the page's controls and shows the first values; sets m_bInitialised.
    virtual void OnInitDialog() { m_bInitialised = 1; }
    // Lays the controls out in the height (and width) below the tabs.
    virtual void LayoutControls(int height, int width) {
        (void)height;
        (void)width;
    }

    bool ValidDevice() const;
    // Whether the page's reply tag reads 3 (an answer arrived); sets it back to 0.
    bool TakeTag(int tag) const;
    // Queues the request plan of one user action on the device's queue, all or
    // none. A queue that refuses it shows "Control Fail" and the result is false;
    // from a timer the message does not block, so no timer runs into itself.
    bool Queue(const orvi::SettingRequestPlan& plan, bool fromTimer = false);
    bool Queue(const orvi::SettingRequest& request);
    bool Queue(std::span<const orvi::SettingRequest> requests);
    bool QueueFromTimer(const orvi::SettingRequest& request);
    // Queues a Write whose words started as the image holds them: the registers of
    // the cells the user changed (draft.Typed()) go out as the page put them, every
    // other register exactly as read. A draft with refusals shows them in one message
    // and queues nothing; false then.
    bool QueueWrite(orvi::SettingRequestPlan plan, const MotorWriteDraft& draft);

    // A part of the page drawn from the register image: its grids, the image blocks
    // (start, count) their cells show, and how the page draws them.
    struct ImagePart {
        std::vector<CGridCtrl*> grids;
        std::vector<std::pair<int, int>> blocks;
        std::function<void()> draw;
    };
    // Registers a part and draws it. From then on the page watches the image: as soon
    // as registers of the part's blocks become known (the poll, a read or a setting
    // file brought them), the part is drawn again, so no cell keeps start-up values
    // that a Write could take for what the device holds. A cell the user changed
    // since the part was last drawn keeps the user's text.
    int WatchImagePart(ImagePart part);
    // Draws a part from the image (the page's own read was answered): the user's
    // changes give way to what the image holds.
    void DrawImagePart(int part);
    // Looks for registers that became known since the last look (the watch timer
    // does this every kImageWatchMs). A cell editor open meanwhile stays open, and
    // what the user enters there is kept as the user's change.
    void CheckImage();
    static constexpr int kImageWatchMs = 200;

private:
    struct WatchedPart {
        ImagePart part;
        std::vector<bool> known;                 // per register of the blocks, at the last draw or look
        std::vector<std::vector<QString>> drawn; // per grid, row-major: the texts the page drew
    };
    // Whether each register of the part's blocks is known now; true when one became
    // known since known was last set.
    bool LookAtMarks(WatchedPart& watched) const;
    void RecordDrawn(WatchedPart& watched);
    std::vector<WatchedPart> m_watched;
    QTimer m_imageWatch;
    uint32_t m_seenGeneration = 0;
};

// The cells a Write of a motor page takes. A cell whose text is still the one the
// page shows for the image's value was not changed and gives nothing: its registers
// go back as read, however the display rounds or cuts them and whatever range a
// typed value would be held to. A changed text must fit the field it goes into (the
// register the firmware uses); it then marks that field's registers as typed.
class MotorWriteDraft {
public:
    static bool Changed(const std::string& text, const std::string& shown) { return text != shown; }
    // Puts a changed text into field of words (first: the image register of words[0]);
    // a text that does not fit changes nothing, its refusal is kept, and false.
    bool Put(std::span<uint16_t> words, int first, const orvi::SettingField& field, std::string_view text,
             std::string_view unit = {});
    // Marks the field's registers as typed (the page put the words itself).
    void MarkTyped(int first, const orvi::SettingField& field);
    void Refuse(const std::string& message) { m_refused << QString::fromStdString(message); }

    const orvi::RegisterSet& Typed() const { return m_typed; }
    orvi::RegisterSet& Typed() { return m_typed; }
    const QStringList& Refused() const { return m_refused; }

private:
    orvi::RegisterSet m_typed;
    QStringList m_refused;
};

// Makes a page of a host view's tab (not yet initialised).
using MotorPageFactory = CMotorPage* (*)(QWidget* parent);

// One tab of a host view: its label (blanks and tabs kept) and its page.
struct MotorPageTab {
    const char* label;
    MotorPageFactory create;
};

// The pages of the motor-monitor views, one function per tab. Pages that are
// not built yet are empty pages.
CMotorPage* CreateProtectionSetupPage(QWidget* parent);        // "PROTECTION SETUP"
CMotorPage* CreateDiagnosisSetupPage(QWidget* parent);         // "DIAGNOSIS SETUP"
CMotorPage* CreateComSetupPage(QWidget* parent);               // "COM SETUP"
CMotorPage* CreateDiagnosticMeasurementPage(QWidget* parent);  // "DiagnosticMeasurement"
CMotorPage* CreateMotorAndAlarmPage(QWidget* parent);          // "Motor And Alarm Setting"
CMotorPage* CreatePhaseOrderPage(QWidget* parent);             // "PHASE ORDER"
CMotorPage* CreateCurrentStatusPage(QWidget* parent);          // "CURRENT STATUS"
CMotorPage* CreatePhysicalParamsPage(QWidget* parent);         // "PHYSICAL PARAMS"
CMotorPage* CreateVectorPage(QWidget* parent);                 // "VECTOR"
