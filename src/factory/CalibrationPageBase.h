#pragma once
// What the calibration pages of the 3100, 3500/3512 and 3600 and the stand-alone
// calibration views share: the reference edits and their exchange with the
// members, the step buttons of the meter family, WRITE and REPORT, the grid
// control 1169 and its set-up, the page timer and the painting of a cell against
// its band. What differs between the models is data: the places of the controls,
// the grid's columns and rows, the registers.
//
// A page queues its writes on the device's request queue (EVT_QUIET, tag 0) and
// reads the register image on its timer; it never waits for an answer.

#include <QString>
#include <QTimer>
#include <map>
#include <span>
#include <vector>

#include "factory/CalibrationCommands.h"
#include "factory/FactoryPage.h"

class CGridCtrl;
class QLineEdit;
class QPushButton;

constexpr int IDC_CAL_WRITE = 1161;
constexpr int IDC_CAL_REPORT = 1237;
constexpr int IDC_CAL_SETTING = 1238;
constexpr int CAL3100_REFERENCE_START = 24500;

class CCalibrationPageBase : public CFactoryPage {
    Q_OBJECT
public:
    ~CCalibrationPageBase() override;

    CGridCtrl* m_gridCalibration = nullptr;  // control 1169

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
    virtual void OnTimer(int id) = 0;
    virtual void SetupGrid() = 0;
    virtual void RefreshGrid() = 0;
    virtual void OnWrite() = 0;
    // The calibration test report of the page's grid (REPORT, control 1237).
    void OnReport();
    // A calibration step button (control id of CalibrationCommandRegisters).
    void OnCalibrationStep(int control);

    // true: edits -> members; false: members -> edits.
    void UpdateData(bool saveAndValidate);

    const CalibrationBands& Bands() const { return m_bands; }
    QPushButton* Button(int control) const;
    QLineEdit* Edit(int control) const;
    bool IsTimerRunning() const { return m_timer.isActive(); }
    int TimerInterval() const { return m_timer.interval(); }
    int TimerId() const { return m_nTimerId; }

protected:
    struct Place {
        int control, x, y, w, h;
    };
    // The grid's columns and rows: "Number" and the data columns, the data rows
    // (the first inputRows are "INPUT R", "INPUT S", "INPUT T", then "#n Feeder").
    struct GridLayout {
        std::span<const char* const> headers;
        int dataColumnWidth;  // before the auto-size
        int extraWidth;       // added to every column after it
        int rows;
        int inputRows;
    };

    CCalibrationPageBase(CalibrationModel model, int timerId, QWidget* parent);

    virtual void CreateControls() = 0;
    // An edit with its caption on its left. The caption grows leftwards and
    // the edit rightwards from their places when their text needs it;
    // widestText is the longest text the edit shows.
    QLineEdit* AddEdit(int control, const char* label, int x, int y, QString* member, bool digitsOnly,
                       bool readOnly = false, const QString& widestText = QString());
    // The eight reference edits of the 3100 and 3500/3512 pages, Temp #2 into temp2.
    void AddFeederReferenceEdits(QString* temp2);
    QPushButton* AddButton(int control, const QString& caption, int x, int y, int w, int h);
    // The places of the step buttons on the 3100 and 3500 pages and the 3500 view.
    static const Place STEP_PLACES_3500[20];
    // The step buttons at their places, captioned for the family.
    void AddStepButtons(std::span<const Place> places);
    void AddWriteAndReport(const Place& write, const Place& report);
    void CreateGrid(int widthDlu);
    // Called by OnInitDialog after SetupGrid, before the page counts as initialised.
    virtual void AfterSetup() {}
    void SetupCalibrationGrid(const GridLayout& layout);
    // Columns 1..6 of a row: V, I (0.01), W, Var, VA, phase angle (0.01).
    void ShowPhaseRow(int row, uint32_t v, uint32_t i, int32_t w, int32_t var, int32_t va, uint16_t angle);
    // Columns 1..5 of a row against the V, I, W, Var and VA bands.
    void PaintPhaseRow(int row);
    // WRITE: the reference edits to the model's reference block, EVT_QUIET and
    // tag 0. The sixth value is Temp #2 on the 3100 and 3500, In on the 3600.
    void WriteReference(const QString& sixth);

    void ComputeBands();
    // Paints the cell white when its displayed text is inside the band, amber outside.
    void PaintAgainstBand(int row, int col, const float band[2]);
    // "---" on amber in the data cells of rows 1..rows, columns 1..cols.
    void ShowOffline(int rows, int cols);

    CalibrationModel m_model;
    int m_nTimerId;
    CalibrationBands m_bands{};
    QTimer m_timer;

private:
    std::map<int, QLineEdit*> m_edits;
    std::map<int, QPushButton*> m_buttons;
    std::vector<std::pair<QLineEdit*, QString*>> m_bindings;
};

constexpr int CalDluX(int x) { return PageDluX(x); }
constexpr int CalDluY(int y) { return PageDluY(y); }
