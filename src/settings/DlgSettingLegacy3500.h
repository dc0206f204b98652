#pragma once
// The older stand-alone views of the 3500 meter: the demand settings view (kind 21),
// the feeder settings view (kind 20) and the single-page settings view (kind 19).
// Nothing in the menus or the device tree opens them; they are created through
// their view kinds only. The demand and feeder views edit the register image and
// queue nothing; the settings view queues reads only.

#include <QStringList>
#include <QTimer>
#include <array>
#include <cstdint>

#include "app/DeviceView.h"

class CGridCtrl;
class QLabel;
class QPushButton;

enum : int {
    TIMER_LEGACY_3500_TAG = 9050,     // 1000 ms: waits for the view's reply tag
    TIMER_LEGACY_3500_STATUS = 9091,  // 300 ms: the status grid of the settings view
};

// Reply tags the legacy views wait for.
enum : int { TAG_LEGACY_SETTING_3500 = 19, TAG_LEGACY_FEEDER_3500 = 20, TAG_LEGACY_DEMAND_3500 = 21 };

// What the three views share: the white page and the timer (1000 ms) that redraws
// the view from the register image once the view's reply tag reads 3.
class CLegacy3500View : public CDeviceView {
    Q_OBJECT
public:
    // A tick of one of the view's timers, by its id.
    virtual void OnTimer(int id);
    virtual void Refresh() = 0;

protected:
    CLegacy3500View(int viewKind, int replyTag, QWidget* parent);

private:
    QTimer m_timerTag;
    const int m_nReplyTag;
};

class CDlgSettingDEMAND_ORVI3500 : public CLegacy3500View {
    Q_OBJECT
public:
    static constexpr int kBlockStart = 21500;
    static constexpr int kBlockRegs = 334;
    explicit CDlgSettingDEMAND_ORVI3500(QWidget* parent = nullptr);

    CGridCtrl* m_gridUpper = nullptr;  // control 1170
    CGridCtrl* m_gridLower = nullptr;  // control 1138

    void OnInitialUpdate();
    void Refresh() override;
    void OnGridEndEditUpper(int row, int col);
    void OnGridEndEditLower(int row, int col);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

class CDlgSettingFeederORVI3500 : public CLegacy3500View {
    Q_OBJECT
public:
    static constexpr int kRows = 55;
    static constexpr int kCols = 16;
    explicit CDlgSettingFeederORVI3500(QWidget* parent = nullptr);

    CGridCtrl* m_Grid = nullptr;  // control 1137

    void OnInitialUpdate();
    void Refresh() override;
    void OnGridEndEdit(int row, int col);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ApplyWiring(int row, int wiring);
    void ApplyDemandAlarm(int row, int use);
};

// The single-page 3500 settings view (kind 19). Read queues three reads on the
// device selected at that moment; Write builds the block and drops it.
class CDlgSettingORVI3500 : public CLegacy3500View {
    Q_OBJECT
public:
    static constexpr int kRows = 14;
    static constexpr int kCols = 6;
    explicit CDlgSettingORVI3500(QWidget* parent = nullptr);
    // The status grid redraws on a timer.
    bool RedrawsFromImage() const override { return true; }

    CGridCtrl* m_gridSettings = nullptr;  // control 1221
    CGridCtrl* m_gridStatus = nullptr;    // control 1222
    QPushButton* m_btnRead = nullptr;     // 1146
    QPushButton* m_btnWrite = nullptr;    // 1224
    QPushButton* m_btnDefault = nullptr;  // 1225
    QPushButton* m_btnEmpty = nullptr;    // 1226, hidden, does nothing
    QPushButton* m_btnHidden = nullptr;   // 1147, hidden
    QLabel* m_picPfSign = nullptr;        // 1228, the PF Sign help picture

    void OnInitialUpdate();
    void OnTimer(int id) override;  // 9050, 9091
    void Refresh() override;
    void UpdateStatusGrid();
    void OnRead();
    void OnWrite();
    void OnDefault();
    void OnGridClick(int row, int col);
    // Begin- and end-edit: the cell's text goes into the device's SettingCache3500 entry.
    void OnGridEdit(int row, int col);
    // The grid's texts as a block for registers 20120-20239 in wire order.
    std::array<uint16_t, 120> BuildWriteBlock() const;
    void OnSize(int cx, int cy);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetComboCell(int row, int col, const QStringList& list, int index);
    QTimer m_timerStatus;
};

// Puts the legacy views into the application's table of view factories.
void RegisterLegacy3500Views();
