// The serial answer assembler: bytes as they come off the line, one by one, for a
// request made from the first input bytes.

#include "FuzzSupport.h"
#include "comm/Link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Request r;
    if (!fuzz::TakeRequest(data, size, r)) return 0;
    CommObject comm;
    fuzz::Begin(r, comm, COM_SERIAL);
    comm.m_bRxRestart = 1;
    for (size_t i = 0; i < size; ++i) {
        const int result = AccumulateRtuByte(data[i], fuzz::kDevice, comm, r.start, COM_SERIAL);
        if (result != -1) fuzz::CheckResult(result);
    }
    fuzz::CheckOutside(r);
    return 0;
}
