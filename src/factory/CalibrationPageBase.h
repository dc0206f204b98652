#pragma once
// What the calibration pages of the 3100, 3500/3512 and 3600 and the stand-alone
// calibration views share: the reference edits and their exchange with the
// members, the step buttons of the meter family, WRITE and REPORT, the grid
// control 1169 and its set-up, the page timer and the painting of a cell against
// its band. What differs between the models is data: the places of the controls,
// the grid's columns and rows, the registers.
//
// A page queues its writes on the device's request queue (EVT_QUIET, tag 0) and
// reads the register image on its timer; it never waits for an answer. The timer
// also takes the page's reply tag, when it has one, and calls OnReply.

#include <QString>
#include <map>
#include <span>
#include <vector>

#include "factory/CalibrationCommands.h"
#include "factory/FactoryPage.h"

class CGridCtrl;
class QLineEdit;
class QPushButton;

// The page's own buttons.
enum CalibrationButton : int { IDC_CAL_WRITE = 1161, IDC_CAL_REPORT = 1237, IDC_CAL_SETTING = 1238 };

class CCalibrationPageBase : public CFactoryPage {
    Q_OBJECT
public:
    CGridCtrl* m_gridCalibration = nullptr;  // control 1169
    // The columns of a grid of phase rows (3100 and 3500/3512).
    static constexpr const char* PHASE_HEADERS[] = {"Number", "V", "I", "W", "Var", "VA", "Phase"};

    // Reference edits shared by the families.
    QString m_strStartNumber = "0";
    QString m_strEndNumber = "0";
    QString m_strVolt = "220";
    QString m_strCurrent = "5.0";
    QString m_strPhase = "0";
    QString m_strErrorRate = "0.5";
    QString m_strTemp1 = "25";

    // Builds the controls, starts the timer, sets up the grid. The host calls it
    // once after setting m_nDevice.
    void OnInitDialog();
    // Its own timer id: RefreshGrid, then OnReply once the reply tag is answered.
    void OnTimer(int id) override;
    // By default the grid of the page's GridLayout.
    virtual void SetupGrid();
    virtual void RefreshGrid() = 0;
    // WRITE: the reference edits to the model's reference block, EVT_QUIET and
    // tag 0. The sixth value is Temp #2 on the 3100 and 3500, In on the 3600.
    void OnWrite();
    // The calibration test report of the page's grid (REPORT, control 1237).
    void OnReport();
    // A calibration step button (control id of CalibrationCommandRegisters).
    void OnCalibrationStep(int control);

    // true: edits -> members; false: members -> edits.
    void UpdateData(bool saveAndValidate);

    const CalibrationBands& Bands() const { return m_bands; }
    QPushButton* Button(int control) const;
    QLineEdit* Edit(int control) const;

protected:
    struct Place {
        int control, x, y, w, h;
    };
    // The eight reference edits in four columns of two: start and end number,
    // Volt and A, Phase and Error Rate, the temperature and the sixth value of the
    // reference block (Temp #2 or In). The family's labels, the columns' x and the
    // sixth edit's control are data.
    struct ReferenceEdits {
        const char* labels[8];
        int columns[4];
        int sixthControl;
    };
    // Those of the 3100 and 3500/3512 pages, the sixth Temp #2.
    static const ReferenceEdits FEEDER_REFERENCE_EDITS;
    // The grid's columns and rows: "Number" and the data columns, the data rows
    // (the first inputRows are "INPUT R", "INPUT S", "INPUT T", then "#n Feeder").
    struct GridLayout {
        std::span<const char* const> headers;
        int dataColumnWidth;  // before the auto-size
        int extraWidth;       // added to every column after it
        int rows;
        int inputRows;
    };

    // grid: the page's grid (SetupGrid); replyTag: the tag whose answer calls
    // OnReply (-1: none).
    CCalibrationPageBase(CalibrationModel model, int timerId, QWidget* parent, const GridLayout& grid = {},
                         int replyTag = -1);

    virtual void CreateControls() = 0;
    // An edit with its caption on its left. The caption grows leftwards and
    // the edit rightwards from their places when their text needs it;
    // widestText is the longest text the edit shows.
    QLineEdit* AddEdit(int control, const char* label, int x, int y, QString* member, bool digitsOnly,
                       bool readOnly = false, const QString& widestText = QString());
    // The reference edits, the sixth bound to *sixth.
    void AddReferenceEdits(const ReferenceEdits& edits, QString* sixth);
    QPushButton* AddButton(int control, const QString& caption, int x, int y, int w, int h);
    // The places of the step buttons on the 3100 and 3500 pages and the 3500 view.
    static const Place STEP_PLACES_3500[20];
    // The step buttons at their places, captioned for the family.
    void AddStepButtons(std::span<const Place> places);
    void AddWriteAndReport(const Place& write, const Place& report);
    void CreateGrid(int widthDlu);
    // Called by OnInitDialog after SetupGrid, before the page counts as initialised.
    virtual void AfterSetup() {}
    // Called on the timer once the page's reply tag was answered.
    virtual void OnReply() {}
    void SetupCalibrationGrid(const GridLayout& layout);
    // Columns 1..6 of a row: V, I (0.01), W, Var, VA, phase angle (0.01).
    void ShowPhaseRow(int row, uint32_t v, uint32_t i, int32_t w, int32_t var, int32_t va, uint16_t angle);
    // Columns 1..5 of a row against the V, I, W, Var and VA bands.
    void PaintPhaseRow(int row);
    void ComputeBands();
    // Paints the cell white when its displayed text is inside the band, amber outside.
    void PaintAgainstBand(int row, int col, const float band[2]);
    // "---" on amber in the data cells of rows 1..rows, columns 1..cols.
    void ShowOffline(int rows, int cols);

    CalibrationModel m_model;
    CalibrationBands m_bands{};

private:
    GridLayout m_gridLayout;
    int m_replyTag;
    QString* m_sixth = nullptr;  // the reference edits' sixth value
    std::map<int, QLineEdit*> m_edits;
    std::map<int, QPushButton*> m_buttons;
    std::vector<std::pair<QLineEdit*, QString*>> m_bindings;
};

constexpr int CalDluX(int x) { return PageDluX(x); }
constexpr int CalDluY(int y) { return PageDluY(y); }
