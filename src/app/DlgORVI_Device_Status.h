#pragma once
// The "Device Status View": one row per device slot with the device's name and
// the colours of the connection, alarm, diagnosis and login states of the motor
// monitors, refreshed every second. Made once, then hidden and shown again; it
// lives until the main window goes.

#include <QColor>
#include <QDialog>
#include <QTimer>

#include "comm/Defs.h"

class CDeviceList;
class CGridCtrl;
class QPushButton;

class CDlgORVI_Device_Status : public QDialog {
    Q_OBJECT
public:
    static constexpr int TIMER_REFRESH = 2848;
    static constexpr int REFRESH_PERIOD_MS = 1000;
    static constexpr int COLUMN_WIDTH = 100;
    static inline const QColor FIXED_BK{255, 201, 14};
    static inline const QColor STATE_ON{0, 255, 0};
    static inline const QColor STATE_OFF{255, 0, 0};

    // devices: the main window's device list, read on every refresh; the names in
    // column 0 are taken once, now.
    explicit CDlgORVI_Device_Status(const CDeviceList& devices, QWidget* parent = nullptr);
    ~CDlgORVI_Device_Status() override;

    // Puts the state colours of every slot into the grid.
    void Refresh();

    CGridCtrl* m_Grid = nullptr;          // 1231
    QPushButton* m_btnFont = nullptr;     // 1230, hidden: its font is the grid font's base

public slots:
    // OK and Cancel only hide the window.
    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetupGrid();

    const CDeviceList& m_devices;
    QTimer m_timer;
};

// The Status View command of the main window: makes the window the first time
// (a window of its own that owner destroys with itself) and shows it again on
// every later call. devices must live as long as owner.
CDlgORVI_Device_Status* ShowDeviceStatusView(const CDeviceList& devices, QWidget* owner);
