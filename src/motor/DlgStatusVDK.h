#pragma once
// The status view of the older motor-monitor family (view kind 1): the main
// measurements, energies and running times on the left, twelve supervision items
// shown as "OK", "Warning" or "Alarm" on the right. It reads the register image
// once a second and sends nothing to the device.

#include <array>
#include <cstdint>

#include "motor/MotorTimedView.h"
#include "records/RecordConverters.h"

class CGridCtrl;
class QLabel;

constexpr int TIMER_STATUS_VDK = 9050;
constexpr int STATUS_VDK_PERIOD_MS = 1000;
constexpr int REG_VDK_SUPERVISION = 322;  // 16 words, 322-337

// State of a supervision item. Undecided: the words hold a combination that
// decides nothing and the cell keeps what it showed.
enum class VdkSupervision { Ok, Warning, Alarm, Undecided };

// An item with an alarm word and a warning word (rows 1 to 4).
constexpr VdkSupervision VdkWordState(uint16_t alarm, uint16_t warning) {
    if (alarm == 0 && warning == 0) return VdkSupervision::Ok;
    if (alarm == 0 && warning == 1) return VdkSupervision::Warning;
    if (alarm == 1) return VdkSupervision::Alarm;
    return VdkSupervision::Undecided;
}

// An item with an alarm flag only (rows 5 to 12).
constexpr VdkSupervision VdkFlagState(uint16_t flag) {
    return flag == 0 ? VdkSupervision::Ok : VdkSupervision::Alarm;
}

class CDlgStatusVDK : public CMotorTimedView {
    Q_OBJECT
public:
    explicit CDlgStatusVDK(QWidget* parent = nullptr);

    int m_bInitialised = 0;
    MotorStatusRecord m_Status{};
    std::array<uint16_t, 16> m_Supervision{};  // registers 322-337

    CGridCtrl* m_GridMeasure = nullptr;      // 1120, 24 x 3
    CGridCtrl* m_GridSupervision = nullptr;  // 1054, 13 x 2
    QLabel* m_FontSource = nullptr;          // 1121, hidden: the grids' font

    // Builds the grids (done by the constructor); the first refresh comes with
    // the first timer tick.
    void OnInitialUpdate();
    void OnTimer(int id) override;
    void Refresh();
    // A click on the supervision grid: a status cell selects that item for the
    // device's alarm waveform view.
    void OnSupervisionClick(int row, int col);
    void ArrangeControls(int cx, int cy) override;

};
