// ValidateAnswer over a whole frame on either link, for a request made from the
// first input bytes.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Request r;
    if (!fuzz::TakeRequest(data, size, r) || size < 1) return 0;
    const int comType = data[0] & 1 ? COM_TCP : COM_SERIAL;
    ++data;
    --size;
    if (size > MAX_FRAME_BYTES) return 0;
    CommObject comm;
    fuzz::Begin(r, comm, comType);
    const int result = ValidateAnswer(comm, data, static_cast<int>(size), r.start, comType);
    if (result == ANSWER_LINK_LOST) std::abort();  // never a result of the check itself
    fuzz::CheckResult(result);
    fuzz::CheckOutside(r);
    return 0;
}
