#pragma once
// The "IP Finder" dialog: "SCAN" sends one discovery request and lists the
// answering devices for the length of the search (30 s) with the device's IP
// address, TCP port, MAC address and host name, one row per IP and MAC address
// and at most IP_FINDER_MAX_ROWS rows; "CLEAR" empties the list. The listener runs
// in CIpFinder; this dialog takes its rows on a timer, so no widget is touched
// outside the GUI thread. Closing the dialog ends a running search.

#include <QDialog>
#include <QString>
#include <QTimer>

#include "comm/IpFinder.h"

class CGridCtrl;
class QLabel;
class QPushButton;

class CDlgIP_Finder : public QDialog {
    Q_OBJECT
public:
    static constexpr int TIMER_SEARCH_END = 2848;  // fires once, a search's length after SCAN
    static constexpr int ROWS_PERIOD_MS = 50;      // how often the answers are taken into the grid
    static constexpr int COLUMN_WIDTH = 200;
    static constexpr int ROW_HEIGHT = 32;

    explicit CDlgIP_Finder(QWidget* parent = nullptr, IpFinderSettings settings = {});
    ~CDlgIP_Finder() override;

    // Button "SCAN" (1240): status "Searching for Orvi", grid emptied, and a new
    // search unless one is running (that one keeps its end time).
    void OnScan();
    // Button "CLEAR" (1241): grid emptied; a running search goes on.
    void OnClear();
    // Timer 2848: the search ends; status "End of Search".
    void OnSearchEnd();
    // Appends the answers that arrived since the last call.
    void TakeAnswers();

    bool IsSearching() const { return m_finder.IsSearching(); }
    QString StatusText() const;

    CGridCtrl* m_Grid = nullptr;           // 1005
    QLabel* m_staticStatus = nullptr;      // 1242
    QPushButton* m_btnScan = nullptr;      // 1240
    QPushButton* m_btnClear = nullptr;     // 1241

public slots:
    // Every way of closing (close box, Escape) ends a running search first.
    void done(int result) override;

private:
    void SetupGrid();
    void EndSearch();

    CIpFinder m_finder;
    QTimer m_searchEndTimer;
    QTimer m_rowsTimer;
};
