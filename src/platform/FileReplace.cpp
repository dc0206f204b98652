#include "platform/FileReplace.h"

#include <cstdio>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <string_view>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace orvi {
namespace {

// The process's file-creation mask, read without changing it (umask() would,
// for every thread at once).
mode_t CurrentUmask()
{
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (status == nullptr) return 022;
    char line[256];
    mode_t mask = 022;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        unsigned value = 0;
        if (std::sscanf(line, "Umask: %o", &value) == 1) {
            mask = static_cast<mode_t>(value & 0777);
            break;
        }
    }
    std::fclose(status);
    return mask;
}

bool WriteAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string ErrnoText(int err) { return std::strerror(err); }

// The temporary files of a target are "." + its name + ".<pid>-<n>.tmp". The
// pid of such a file names the program that wrote it.
bool TemporaryOwner(const std::string& name, const std::string& prefix, pid_t& pid)
{
    constexpr std::string_view suffix = ".tmp";
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const std::size_t dash = middle.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == middle.size()) return false;
    for (std::size_t i = 0; i < middle.size(); ++i)
        if (i != dash && (middle[i] < '0' || middle[i] > '9')) return false;
    if (dash > 9) return false;
    pid = static_cast<pid_t>(std::stol(middle.substr(0, dash)));
    return pid > 0;
}

// Whether the program with that pid is gone: no such process, or one that
// runs another program now.
bool WriterGone(pid_t pid)
{
    if (pid == ::getpid()) return false;  // another thread of ours may be writing it
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::error_code ec, ecSelf;
    const auto theirs = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    const auto ours = std::filesystem::read_symlink("/proc/self/exe", ecSelf);
    if (ec || ecSelf) return false;  // not ours to judge
    return theirs != ours;
}

// Removes the temporary files of target that a program killed while saving left behind.
void RemoveStaleTemporaries(const std::filesystem::path& folder, const std::string& filename)
{
    namespace fs = std::filesystem;
    const std::string prefix = "." + filename + ".";
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        pid_t pid = 0;
        const std::string name = it->path().filename().string();
        if (!TemporaryOwner(name, prefix, pid) || !WriterGone(pid)) continue;
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || it->is_symlink(typeError)) continue;
        ::unlink(it->path().c_str());
    }
}

}  // namespace

std::string ResolveLinks(const std::string& path)
{
    namespace fs = std::filesystem;
    fs::path current(path);
    for (int hop = 0; hop < 40; ++hop) {  // the kernel's own limit for a chain of links
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::error_code ec;
        const fs::path target = fs::read_symlink(current, ec);
        if (ec) break;
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current.string();
}

bool ReplaceFileContents(const std::string& path, const std::string& text)
{
    namespace fs = std::filesystem;
    static std::atomic<unsigned> counter{0};

    if (path.empty()) return false;
    const fs::path target(ResolveLinks(path));
    if (target.filename().empty()) return false;
    const fs::path folder = target.parent_path();

    // What is replaced: a regular file the user may write, or nothing yet.
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists) {
        if (!S_ISREG(old.st_mode)) return false;
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return false;
    } else if (errno != ENOENT) {
        return false;
    }

    RemoveStaleTemporaries(folder, target.filename().string());

    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        const std::string name = "." + target.filename().string() + "." + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter.fetch_add(1)) + ".tmp";
        tmp = (folder / name).string();
        // Owner-only until the final mode is set, so nobody else can open the
        // temporary file in between and read what is written later.
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    // The rewritten file keeps the owner (where the user may give it) and the
    // permissions of the one it replaces.
    if (exists) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) { /* an ordinary user keeps the file as its own */ }
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        ::fchmod(fd, 0666 & ~CurrentUmask());  // what a plain create would have given
    }

    bool ok = WriteAll(fd, text);
    ok = (::fsync(fd) == 0) && ok;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

FileReadResult ReadWholeFile(const std::string& path, std::size_t maxBytes)
{
    FileReadResult result;
    if (path.empty()) return result;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return result;  // Missing
        result.status = FileReadResult::Status::Unreadable;
        result.reason = ErrnoText(errno);
        return result;
    }
    result.status = FileReadResult::Status::Unreadable;
    if (S_ISDIR(st.st_mode)) {
        result.reason = "it is a folder";
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.reason = "it is not a regular file";
        return result;
    }
    const std::string tooLarge = "it is larger than " + std::to_string(maxBytes) + " bytes";
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        result.reason = tooLarge;
        return result;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        result.reason = ErrnoText(errno);
        return result;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        result.reason = "it is not a regular file";
        ::close(fd);
        return result;
    }
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            result.reason = ErrnoText(errno);
            ::close(fd);
            return result;
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        if (text.size() > maxBytes) {
            result.reason = tooLarge;
            ::close(fd);
            return result;
        }
    }
    ::close(fd);
    result.status = FileReadResult::Status::Read;
    result.text = std::move(text);
    return result;
}

}  // namespace orvi
