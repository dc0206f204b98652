// The serial answer assembler: bytes as they come off the line, one by one, for a
// request made from the first input bytes.

#include "FuzzSupport.h"
#include "comm/Link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Request r;
    if (!fuzz::TakeRequest(data, size, r)) return 0;
    fuzz::FillSlot(r);
    CommObject comm;
    fuzz::SetUpComm(comm, r, COM_SERIAL);
    fuzz::Send(r);
    comm.m_bRxRestart = 1;
    for (size_t i = 0; i < size; ++i) {
        const int result = AccumulateRtuByte(data[i], fuzz::kDevice, comm, r.start, COM_SERIAL);
        if (result != -1 && result != ANSWER_GOOD && result != ANSWER_NOT_YET && result != ANSWER_EXCEPTION)
            __builtin_trap();
    }
    fuzz::CheckOutside(r);
    return 0;
}
