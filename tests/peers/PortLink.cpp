#include "peers/PortLink.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/SerialPortName.h"

namespace fs = std::filesystem;

namespace peers {

ScopedPortLink::ScopedPortLink(const std::string& target, int port) {
    const fs::path folder = orvi::ExecutableFolder() / "ports";
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Numbers spread by process id, so test programs running side by side do not meet.
    const int first = port > 0 ? port : 100 + static_cast<int>(::getpid() % 5000) * 10;
    const int tries = port > 0 ? 1 : 1000;
    for (int i = 0; i < tries; ++i) {
        const int n = first + i;
        const fs::path link = folder / ("COM" + std::to_string(n));
        if (port > 0) fs::remove(link, ec);
        fs::create_symlink(target, link, ec);  // fails when the name is taken
        if (!ec) {
            m_port = n;
            m_path = link.string();
            return;
        }
    }
}

ScopedPortLink::~ScopedPortLink() {
    std::error_code ec;
    if (!m_path.empty()) fs::remove(m_path, ec);
}

}  // namespace peers
