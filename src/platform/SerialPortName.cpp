/*
 * Turns port numbers into device paths and lists the ports that can be offered. Entries in the
 * "ports" folder come first and /dev/ttyS devices fill the numbers left over, both when one port
 * is resolved and when all are listed. Listing collects into a map keyed by port number, which
 * keeps numbers unique and in ascending order.
 */
#include "platform/SerialPortName.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace orvi {

namespace {

// n of a name "COMn" (digits only, n >= 1), else 0.
int PortNumberOf(const std::string& name) {
    if (name.size() < 4 || name.compare(0, 3, "COM") != 0) return 0;
    int n = 0;
    const char* first = name.data() + 3;
    const char* last = name.data() + name.size();
    const auto [end, ec] = std::from_chars(first, last, n);
    // The end check rejects names such as "COM3a", and a number too large for int arrives as an
    // error in ec.
    if (ec != std::errc() || end != last || n < 1) return 0;
    return n;
}

bool LinkOrFileExists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Whether /dev/ttyS<k> has a port behind it. The 8250 driver registers every
// possible port; those without hardware report the type PORT_UNKNOWN.
bool SerialDevicePresent(int k) {
    const std::string name = "ttyS" + std::to_string(k);
    std::error_code ec;
    if (!fs::exists("/dev/" + name, ec)) return false;
    const fs::path sysDevice = "/sys/class/tty/" + name + "/device";
    if (!fs::exists(sysDevice, ec)) return false;
    const fs::path driver = fs::read_symlink(sysDevice / "driver", ec);
    // Only the 8250 driver registers ports without hardware, so a device of another driver, or one
    // whose driver link cannot be read, counts as present without being opened.
    if (ec || driver.filename() != "serial8250") return true;
    // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the port from
    // becoming the controlling terminal.
    const int fd = ::open(("/dev/" + name).c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == EACCES || errno == EBUSY;  // there, but not for us to probe
    serial_struct info{};
    // A failed query counts as present; only a clear PORT_UNKNOWN hides the port.
    const bool present = ::ioctl(fd, TIOCGSERIAL, &info) != 0 || info.type != PORT_UNKNOWN;
    ::close(fd);
    return present;
}

}  // namespace

fs::path ExecutableFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path();
}

std::string SerialPortPath(int port, const fs::path& exeFolder) {
    if (port < 1) return {};
    if (!exeFolder.empty()) {
        const fs::path link = exeFolder / "ports" / ("COM" + std::to_string(port));
        if (LinkOrFileExists(link)) return link.string();
    }
    return "/dev/ttyS" + std::to_string(port - 1);
}

std::vector<SerialPortInfo> ListSerialPorts(const fs::path& exeFolder) {
    std::map<int, SerialPortInfo> ports;
    std::error_code ec;
    if (!exeFolder.empty()) {
        // A missing folder sets ec and skips the loop; an error midway ends it with the ports
        // found so far.
        for (fs::directory_iterator it(exeFolder / "ports", ec), end; !ec && it != end; it.increment(ec)) {
            const int n = PortNumberOf(it->path().filename().string());
            if (n > 0) ports[n] = {n, "COM" + std::to_string(n), it->path().string()};
        }
    }
    for (fs::directory_iterator it("/dev", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() < 5 || name.compare(0, 4, "ttyS") != 0) continue;
        int k = -1;
        const auto [p, err] = std::from_chars(name.data() + 4, name.data() + name.size(), k);
        // Drops other devices with the same prefix, such as "ttySAC0", where no digit follows
        // "ttyS".
        if (err != std::errc() || p != name.data() + name.size() || k < 0) continue;
        const int n = k + 1;
        // A link already holds its number, and testing that first avoids opening the device for
        // nothing.
        if (ports.count(n) != 0 || !SerialDevicePresent(k)) continue;
        ports[n] = {n, "COM" + std::to_string(n), SerialPortPath(n, exeFolder)};
    }
    std::vector<SerialPortInfo> list;
    list.reserve(ports.size());
    for (auto& [n, info] : ports) list.push_back(std::move(info));
    return list;
}

}  // namespace orvi
