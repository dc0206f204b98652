#pragma once
// "Historical Trend Select": the modal dialog in which the user picks up to 10
// pairs of a group (the motor monitor, a meter's input or one of its feeders)
// and a point (a named trend column). After OK the caller reads the series
// count, the feeder and column of every series and the point names.

#include <QDialog>
#include <QStringList>

#include <array>

class CGridCtrl;
class QLabel;
class QPushButton;

constexpr int TREND_SELECT_MAX_SERIES = 10;

class CDlgWaveFormVDK_History_Select : public QDialog {
    Q_OBJECT
public:
    explicit CDlgWaveFormVDK_History_Select(QWidget* parent = nullptr);
    ~CDlgWaveFormVDK_History_Select() override;

    int m_nType = 0;  // DEV_*, set by the caller before the dialog is shown
    int m_nGroupRow = 1;
    int m_nPointRow = 0;
    int m_nSelectedRow = 0;

    // The result, valid after OK.
    int m_nSeriesCount = 0;
    // Feeders of series 0-9, then their columns (0 = Data01); -1 where none.
    std::array<int, 2 * TREND_SELECT_MAX_SERIES> m_nSelect{};
    QStringList m_strSeriesNames;

    CGridCtrl* m_GridGroup = nullptr;     // 1274
    CGridCtrl* m_GridPoint = nullptr;     // 1275
    CGridCtrl* m_GridSelected = nullptr;  // 1227
    QPushButton* m_btnAdd = nullptr;      // 1276 ">>"
    QPushButton* m_btnRemove = nullptr;   // 1277 "<<"
    QPushButton* m_btnOK = nullptr;       // 1 "OK"
    QPushButton* m_btnCancel = nullptr;   // 2 "CANCEL"

    // Sets the grids up for m_nType and empties the selection; runs when the
    // dialog is first shown (a caller that drives the dialog may call it itself).
    void OnInitDialog();
    void OnGroupClick(int row);
    void OnPointClick(int row);
    void OnSelectedClick(int row);
    void OnAddPoint();
    void OnRemovePoint();
    // Takes the selection and ends the dialog with OK.
    void OnOK();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillPointGrid();
    bool m_bInitDone = false;
};
