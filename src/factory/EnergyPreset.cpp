/*
 * Builds the register writes that preset a feeder's energy counters and puts them on a device's
 * request queue. Typed text becomes a 32-bit count in CounterFromText, the Encode functions turn
 * counts into register words, BuildGuardedBlockWrite sets those words between two guard writes,
 * and QueueGuardedBlockWrite hands the finished list to the queue as one unit. The request
 * builders expect data words that are already in wire order.
 */
#include "factory/EnergyPreset.h"

#include <algorithm>
#include <cmath>

#include "comm/ByteOrder.h"
#include "comm/Defs.h"
#include "comm/DeviceState.h"
#include "comm/GuardWord.h"
#include "app/SettingRequests.h"
#include "records/SettingText.h"

namespace {

// The guard word in its 32-bit form: a zero word, then the word.
RequestRecord GuardWrite32(uint16_t reg, uint16_t event, uint16_t tag) {
    const std::array<uint16_t, 2> words{0, SwapWord(GuardWord())};
    return FactoryRequest(CMD_WRITE_MULTI, reg, 2, event, tag, words);
}

}  // namespace

RequestRecord FactoryRequest(uint16_t command, int start, int count, uint16_t event, uint16_t tag,
                             std::span<const uint16_t> wireData) {
    RequestRecord r = orvi::MakeSettingRequest({command, start, count, event, tag});
    // Words past MAX_REQUEST_WORDS are dropped while count stays as passed, so a longer block has
    // to go through AppendBlockWrites.
    std::copy_n(wireData.begin(), std::min<size_t>(wireData.size(), MAX_REQUEST_WORDS), r.wData);
    return r;
}

RequestRecord GuardWordWrite(uint16_t command, int reg, uint16_t event, uint16_t tag) {
    // The span points at this local; that is enough because FactoryRequest copies the word into
    // the record before it returns.
    const uint16_t word = SwapWord(GuardWord());
    return FactoryRequest(command, reg, 1, event, tag, std::span<const uint16_t>(&word, 1));
}

void AppendBlockWrites(std::vector<RequestRecord>& out, uint16_t command, int start,
                       std::span<const uint16_t> wireBlock, uint16_t lastEvent) {
    orvi::SettingRequestPlan plan;
    plan.AddChunked(command, start, static_cast<int>(wireBlock.size()), wireBlock.data(), lastEvent, 0, EVT_QUIET);
    out.insert(out.end(), plan.Requests().begin(), plan.Requests().end());
}

std::vector<RequestRecord> BuildGuardedBlockWrite(const GuardedBlockWrite& where,
                                                  std::span<const uint16_t> wireBlock) {
    std::vector<RequestRecord> out{GuardWrite32(where.nOpenRegister, EVT_QUIET, 0)};
    // The data writes use the default EVT_QUIET, so the closing guard write after them is the one
    // that reports.
    AppendBlockWrites(out, where.nDataCommand, where.nDataStart, wireBlock);
    out.push_back(GuardWrite32(where.nCloseRegister, EVT_CONTROL, where.nCloseTag));
    return out;
}

bool QueueGuardedBlockWrite(int device, const std::vector<RequestRecord>& requests) {
    const int d = ClampDeviceIndex(device);
    if (g_RequestQueue[d].PushRequests(requests.data(), static_cast<int>(requests.size())) == 0) return true;
    CommEventRecord fail;
    fail.nEvent = EVT_CONTROL + EVT_FAIL_OFFSET;
    fail.nDevice = static_cast<uint16_t>(d);
    fail.nTag = 0;
    g_ResultQueue[d].PushEvent(fail);
    return false;
}

uint32_t CounterFromText(std::string_view text) {
    const double tenfold = std::trunc(orvi::ParseRealText(text) * 10.0);
    // Infinity and NaN have no integer value, and converting them to uint32_t would be undefined.
    if (!std::isfinite(tenfold)) return 0;
    // The low 32 bits of the integer, also beyond the range of a 64-bit integer.
    double low = std::fmod(tenfold, 4294967296.0);
    // fmod keeps the sign of its dividend. "-0.5" gives -5 here, and adding 2^32 makes it
    // 4294967291, which the cast below can hold.
    if (low < 0) low += 4294967296.0;
    return static_cast<uint32_t>(low);
}

std::vector<uint16_t> EncodeCounters(std::span<const uint32_t> counters) {
    std::vector<uint16_t> out;
    out.reserve(counters.size() * 2);
    for (uint32_t c : counters) {
        out.push_back(SwapWord(static_cast<uint16_t>(c >> 16)));
        out.push_back(SwapWord(static_cast<uint16_t>(c & 0xFFFF)));
    }
    return out;
}

std::array<uint16_t, 18> EncodeFeederEnergyRecord(const FeederEnergyRecord& record) {
    std::array<uint16_t, 18> out{};
    const std::vector<uint16_t> words = EncodeCounters(record.counters);
    // The copy has no bound of its own: nine counters give exactly the 18 words of out, so both
    // sizes must change together.
    std::copy(words.begin(), words.end(), out.begin());
    return out;
}

FeederExportCounters SwapFeederExportEnergyRecord(int device, int firstRegister) {
    const auto block = CopyBlock<12>(device, firstRegister);
    FeederExportCounters out{};
    // The image words are joined without SwapWord, unlike in the encoding direction: words 1 and 2
    // give 65538.
    for (size_t k = 0; k < out.size(); ++k)
        out[k] = static_cast<uint32_t>(block[2 * k]) << 16 | block[2 * k + 1];
    return out;
}

std::array<uint16_t, 12> EncodeFeederExportEnergyRecord(const FeederExportCounters& counters) {
    std::array<uint16_t, 12> out{};
    const std::vector<uint16_t> words = EncodeCounters(counters);
    std::copy(words.begin(), words.end(), out.begin());
    return out;
}
