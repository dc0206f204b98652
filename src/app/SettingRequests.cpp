/*
 * Collects the blocks of a settings page as request records, checks that each written register has
 * a source, and pushes the records to the device's queue in one call. The Add methods fill the
 * request list, while Typed and OnPurpose mark registers in one shared set. Queue runs Check
 * first, then Outgoing, and both consult that set, so marks, FromImage and ReadFirst must be in
 * place before Queue is called.
 */
#include "app/SettingRequests.h"

#include <QString>
#include <algorithm>

#include "app/AppGlobals.h"
#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "comm/KnownRegisters.h"
#include "platform/DialogLayer.h"

namespace orvi {

RequestRecord MakeSettingRequest(const SettingRequest& q) {
    RequestRecord r;
    r.nCommand = q.command;
    r.nStart = static_cast<uint16_t>(q.start);
    r.nCount = static_cast<uint16_t>(q.count);
    r.nEvent = q.event;
    r.nTag = q.tag;
    // The words are copied into the record, so the caller's array need not outlive this call.
    if (q.data != nullptr)
        for (int i = 0; i < q.count && i < MAX_REQUEST_WORDS; ++i) r.wData[i] = q.data[i];
    return r;
}

SettingRequestPlan& SettingRequestPlan::Add(const SettingRequest& q) {
    // A skipped block leaves no record behind, so neither Check nor Outgoing ever sees it.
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
    // With start 1000 and count 250 the writes are 1000/120, 1120/120 and 1240/10, and just the
    // third has done + n reach 250 and takes the closing event and tag. A count of 0 adds nothing.
    for (int done = 0; done < count; done += kSettingWriteChunk) {
        const int n = std::min(kSettingWriteChunk, count - done);
        const bool last = done + n >= count;
        Add({command, start + done, n, last ? lastEvent : quietEvent, last ? lastTag : uint16_t{0}, data + done});
    }
    return *this;
}

void RegisterSet::Add(int start, int count) {
    // Ranges are half-open: start 100 with count 3 covers 100 to 102. They may overlap or repeat,
    // since Contains needs a single hit.
    if (count > 0) m_ranges.emplace_back(start, start + count);
}

void RegisterSet::Add(const RegisterSet& other) {
    m_ranges.insert(m_ranges.end(), other.m_ranges.begin(), other.m_ranges.end());
}

bool RegisterSet::Contains(int reg) const {
    return std::any_of(m_ranges.begin(), m_ranges.end(),
                       [reg](const std::pair<int, int>& r) { return reg >= r.first && reg < r.second; });
}

int ImageRegisterOfWrite(uint16_t command, int start) {
    // The 10K write puts register - 10000 on the wire; the block is read at that address.
    if (command == CMD_WRITE_MULTI_10K && start >= 10000) return start - 10000;
    return start;
}

bool CarriesSettingWords(const RequestRecord& r) {
    switch (r.nCommand) {
        case CMD_WRITE_SINGLE:
        case CMD_WRITE_MULTI:
        case CMD_WRITE_MULTI_SWAP:
        case CMD_WRITE_MULTI_20K:
        case CMD_WRITE_MULTI_10K:
            return r.nCount > 0;
        default:
            return false;
    }
}

std::string UnsourcedWriteMessage(bool readQueued) {
    if (readQueued)
        return "Some of these settings were never read from the device, so nothing was written. "
               "They are being read now: check them and press Write again.";
    return "Some of these settings were never read from the device, so nothing was written. "
           "Press Read, check them and press Write again.";
}

SettingRequestPlan& SettingRequestPlan::Typed(const RegisterSet& registers) {
    m_sourced.Add(registers);
    return *this;
}

SettingRequestPlan& SettingRequestPlan::Typed(int start, int count) {
    m_sourced.Add(start, count);
    return *this;
}

SettingRequestPlan& SettingRequestPlan::OnPurpose(int start, int count) {
    m_sourced.Add(start, count);
    return *this;
}

SettingRequestPlan& SettingRequestPlan::FromImage() {
    m_fromImage = true;
    return *this;
}

SettingRequestPlan& SettingRequestPlan::ReadFirst(std::span<const SettingRequest> reads) {
    // The gate's own read fills only what is missing: registers a setting file loaded
    // keep the file's values, and registers read since the link came up keep what the
    // image holds (edits a page stored there), so the next Write still sends them.
    for (const SettingRequest& q : reads) {
        RequestRecord r = MakeSettingRequest(q);
        // The communication thread reads this bit from each request; OR leaves the other bits of
        // nSpare as they were.
        r.nSpare |= REQUEST_KEEP_LOADED;
        m_readFirst.push_back(r);
    }
    return *this;
}

WriteGateResult SettingRequestPlan::Check(int device) const {
    WriteGateResult result;
    for (const RequestRecord& r : m_requests) {
        if (!CarriesSettingWords(r)) continue;
        // Marks and known registers use image numbering, so the wire start is translated before
        // either is asked.
        const int first = ImageRegisterOfWrite(r.nCommand, r.nStart);
        for (int i = 0; i < r.nCount; ++i) {
            // Either source is enough. The first register with neither reports its whole block,
            // and the break keeps that block from being listed twice.
            if (m_sourced.Contains(first + i) || RegistersKnown(device, first + i, 1)) continue;
            result.unsourced.emplace_back(first, r.nCount);
            break;
        }
    }
    return result;
}

std::vector<RequestRecord> SettingRequestPlan::Outgoing(int device) const {
    // Works on a copy, so the plan keeps its own words and can be queued again.
    std::vector<RequestRecord> out = m_requests;
    if (!m_fromImage) return out;
    for (RequestRecord& r : out) {
        if (!CarriesSettingWords(r)) continue;
        const int first = ImageRegisterOfWrite(r.nCommand, r.nStart);
        // Marked registers keep the plan's word. The others are swapped because the record holds
        // wire order: an image value of 0x1234 is stored as 0x3412.
        for (int i = 0; i < r.nCount && i < MAX_REQUEST_WORDS; ++i)
            if (!m_sourced.Contains(first + i)) r.wData[i] = SwapWord(ReadRegister(device, first + i));
    }
    return out;
}

bool QueueSettingRequests(int device, const RequestRecord* requests, int count, QWidget* parent, bool fromTimer) {
    if (g_RequestQueue[ClampDeviceIndex(device)].PushRequests(requests, count) == 0) return true;
    if (fromTimer) ShowMessageNonModal(QStringLiteral("Control Fail"), parent);
    else ShowMessage(QStringLiteral("Control Fail"), parent);
    return false;
}

bool SettingRequestPlan::Queue(int device, QWidget* parent, bool fromTimer) const {
    // Clamped before use so that the gate, the image lookup and both queue pushes address the same
    // device.
    device = ClampDeviceIndex(device);
    if (!Check(device).Passed()) {
        // True just when the queue accepted the reads, so the message promises a running read only
        // then.
        const bool read = !m_readFirst.empty() &&
                          g_RequestQueue[device].PushRequests(m_readFirst.data(), static_cast<int>(m_readFirst.size())) == 0;
        const QString text = QString::fromStdString(UnsourcedWriteMessage(read));
        if (fromTimer) ShowMessageNonModal(text, parent);
        else ShowMessage(text, parent);
        return false;
    }
    // Built after the gate has passed, so the image words it takes belong to registers found
    // known.
    const std::vector<RequestRecord> out = Outgoing(device);
    return QueueSettingRequests(device, out.data(), static_cast<int>(out.size()), parent, fromTimer);
}

}  // namespace orvi
