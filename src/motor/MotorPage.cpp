#include "motor/MotorPage.h"

#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "platform/DialogLayer.h"

bool CMotorPage::ValidDevice() const { return m_nDevice >= 0 && m_nDevice < MAX_DEVICE; }

bool CMotorPage::TakeTag(int tag) const {
    if (!ValidDevice() || tag <= 0 || tag >= MAX_TAG) return false;
    if (g_nTagState[m_nDevice][tag].load(std::memory_order_relaxed) != 3) return false;
    g_nTagState[m_nDevice][tag].store(0, std::memory_order_relaxed);
    return true;
}

bool CMotorPage::Push(const RequestRecord& request) { return PushAll({request}); }

bool CMotorPage::PushAll(const std::vector<RequestRecord>& requests) {
    if (!ValidDevice() || requests.empty()) return false;
    if (g_RequestQueue[m_nDevice].PushRequests(requests.data(), static_cast<int>(requests.size())) != 0) {
        orvi::ShowMessage("Control Fail", this);
        return false;
    }
    return true;
}
