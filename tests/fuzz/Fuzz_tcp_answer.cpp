// The TCP answer assembly: the input after the request arrives on the device's
// socket (a socket pair) and is read as the engine reads it, across calls, until
// the far end has closed.

#include <sys/socket.h>
#include <unistd.h>

#include "FuzzSupport.h"
#include "comm/Link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Request r;
    if (!fuzz::TakeRequest(data, size, r)) return 0;
    // An MBAP header is made for the request as the engine does (id 1); the
    // answers in the input carry that id or another.
    CommObject comm;
    fuzz::Begin(r, comm, COM_TCP);
    g_wTransactionId[fuzz::kDevice] = 0;  // the request goes out with id 1
    uint8_t header[6];
    BuildMbapHeader(fuzz::kDevice, 6, header);

    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::send(fds[1], data + done, size - done, MSG_NOSIGNAL);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fds[1]);
    g_hSocket[fuzz::kDevice].store(fds[0]);
    for (int call = 0; call < 10000; ++call) {
        const int result = ReceiveAnswer(fuzz::kDevice, COM_TCP, comm, r.start);
        fuzz::CheckResult(result);
        if (result == ANSWER_LINK_LOST) break;
    }
    CloseLink(fuzz::kDevice, comm, COM_TCP);  // closes fds[0] and empties the assembly buffer
    fuzz::CheckOutside(r);
    return 0;
}
