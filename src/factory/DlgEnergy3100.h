#pragma once
// The "KWH         " page of the 3100 factory view: the energy counters of the
// meter's input and of its 99 feeders from the register image, and a preset of
// all of them in one guarded write that reports once.

#include <QWidget>

#include <vector>

#include "comm/Queues.h"

class CGridCtrl;
class QLabel;
class QPushButton;

constexpr int ENERGY_3100_FEEDERS = 99;
constexpr int ENERGY_3100_FIRST_REGISTER = 8000;
constexpr int ENERGY_3100_BLOCK_REGISTERS = 22 + 18 * ENERGY_3100_FEEDERS;  // 1804
constexpr int ENERGY_3100_TRIGGER_REGISTER = 24532;
constexpr int ENERGY_3100_TRIGGER_TAG = 45;

class CDlgSettingORVI3100_QUON_Sheet_KWH : public QWidget {
    Q_OBJECT
public:
    explicit CDlgSettingORVI3100_QUON_Sheet_KWH(QWidget* parent = nullptr);

    int m_nDevice = 0;
    int m_bInitialised = 0;
    CGridCtrl* m_gridEnergy = nullptr;   // control 1170
    QPushButton* m_btnRefresh = nullptr;  // 1235
    QPushButton* m_btnSet = nullptr;      // 1236

    void OnInitDialog();
    void RefreshGrid();
    void OnRefresh() { RefreshGrid(); }
    void OnSet();
    // The view's sizing: the grid keeps left and top and takes right and bottom.
    void LayoutGrid(int right, int bottom);

private:
    void SetupGrid();
    QLabel* m_fontSource = nullptr;  // static 1121, hidden
};

// The preset's requests from the grid's texts: 'w' writes of 120 registers from
// 8000, the last 4 registers at 9800, then the guard word to the trigger with
// EVT_CONTROL and tag 45.
std::vector<RequestRecord> BuildEnergyPreset3100(const CGridCtrl& grid);

CDlgSettingORVI3100_QUON_Sheet_KWH* CreateEnergyPage3100(QWidget* tabControl, int device);
