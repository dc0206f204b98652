#include "app/SettingRequests.h"

#include <QString>
#include <algorithm>

#include "app/AppGlobals.h"
#include "comm/DeviceState.h"
#include "platform/DialogLayer.h"

namespace orvi {

RequestRecord MakeSettingRequest(const SettingRequest& q) {
    RequestRecord r;
    r.nCommand = q.command;
    r.nStart = static_cast<uint16_t>(q.start);
    r.nCount = static_cast<uint16_t>(q.count);
    r.nEvent = q.event;
    r.nTag = q.tag;
    if (q.data != nullptr)
        for (int i = 0; i < q.count && i < MAX_REQUEST_WORDS; ++i) r.wData[i] = q.data[i];
    return r;
}

SettingRequestPlan& SettingRequestPlan::Add(const SettingRequest& q) {
    if (q.adminOnly && g_nAdminLevel != LOGIN_ADMIN) return *this;
    m_requests.push_back(MakeSettingRequest(q));
    return *this;
}

SettingRequestPlan& SettingRequestPlan::Add(std::span<const SettingRequest> requests) {
    for (const SettingRequest& q : requests) Add(q);
    return *this;
}

SettingRequestPlan& SettingRequestPlan::AddChunked(uint16_t command, int start, int count, const uint16_t* data,
                                                   uint16_t lastEvent, uint16_t lastTag, uint16_t quietEvent) {
    for (int done = 0; done < count; done += kSettingWriteChunk) {
        const int n = std::min(kSettingWriteChunk, count - done);
        const bool last = done + n >= count;
        Add({command, start + done, n, last ? lastEvent : quietEvent, last ? lastTag : uint16_t{0}, data + done});
    }
    return *this;
}

bool QueueSettingRequests(int device, const RequestRecord* requests, int count, QWidget* parent, bool fromTimer) {
    if (g_RequestQueue[ClampDeviceIndex(device)].PushRequests(requests, count) == 0) return true;
    if (fromTimer) ShowMessageNonModal(QStringLiteral("Control Fail"), parent);
    else ShowMessage(QStringLiteral("Control Fail"), parent);
    return false;
}

bool SettingRequestPlan::Queue(int device, QWidget* parent, bool fromTimer) const {
    return QueueSettingRequests(device, m_requests.data(), static_cast<int>(m_requests.size()), parent, fromTimer);
}

}  // namespace orvi
