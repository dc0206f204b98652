#pragma once
// The "Demand       " pages of the factory views. The 3500/3512 page reads the
// meter's demand settings into two grids, keeps every edit in the register image
// (its edit buffer) and writes the settings area back in one guarded block. The
// 3600 page shows the same grids with their default texts and sends nothing.

#include <QStringList>

#include <cstdint>
#include <vector>

#include "comm/Queues.h"
#include "factory/FactoryPage.h"

constexpr int TIMER_DEMAND = 9453;
constexpr int DEMAND_REPLY_TAG_3500 = 40;
constexpr int DEMAND_REPLY_TAG_3600 = 57;

// What both demand pages share: the two grids, the buttons and the window timer.
class CDemandPage : public CFactoryPage {
    Q_OBJECT
public:
    CGridCtrl* m_gridValues = nullptr;   // control 1170
    CGridCtrl* m_gridFeeders = nullptr;  // control 1138
    QPushButton* m_btnGet = nullptr;     // 1235
    QPushButton* m_btnSet = nullptr;     // 1236
    QStringList m_arAlarmUse;
    QStringList m_arYesNo;

    // Controls, grids, the first showing of the image, then the timer.
    void OnInitDialog();
    virtual void RefreshGrid() {}
    virtual void OnGet() {}
    virtual void OnSet() {}
    virtual void OnEndEditValues(int, int) {}
    virtual void OnEndEditFeeders(int, int) {}

    // The view's sizing, in page coordinates: grid 1170 down to 100, grid 1138
    // from 100 to the bottom.
    void LayoutDemandGrids(int right, int bottom);

    void SetMaxResetCell(int choice);
    void SetAlarmUseCell(int row, int choice);

protected:
    explicit CDemandPage(QWidget* parent);
    // Controls, lists and the connections of the buttons and grids.
    void CreateControls();
    void SetupGrid();

private:
    void SetChoiceCell(CGridCtrl* grid, int row, int col, const QStringList& list, int choice);
};

class CDlgSettingORVI3500_QUON_Sheet_Demand : public CDemandPage {
    Q_OBJECT
public:
    explicit CDlgSettingORVI3500_QUON_Sheet_Demand(QWidget* parent = nullptr);
    void RefreshGrid() override;
    void OnGet() override;
    void OnSet() override;
    void OnEndEditValues(int row, int col) override;
    void OnEndEditFeeders(int row, int col) override;
    void OnTimer(int id) override;
};

class CDlgSettingORVI3600_QUON_Sheet_Demand : public CDemandPage {
    Q_OBJECT
public:
    explicit CDlgSettingORVI3600_QUON_Sheet_Demand(QWidget* parent = nullptr);
    void OnTimer(int id) override;
};

// The requests of a demand SET, in queue order, from the device's register image:
// guard word, the 330 registers in three writes, guard word; all quiet.
std::vector<RequestRecord> BuildDemandSet3500(int device);
