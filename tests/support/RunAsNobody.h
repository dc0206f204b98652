#pragma once
// Permission cases run as the unprivileged user "nobody" in a forked child, so they
// cannot pass by being root. The check returns "" when everything held, else what
// went wrong; it runs in the child, whose memory (the register image included) is
// its own copy. When the tests already run unprivileged, the child keeps the user.

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace orvi::test {

struct NobodyIds {
    uid_t uid = 65534;
    gid_t gid = 65534;
};

inline NobodyIds Nobody() {
    NobodyIds ids;
    if (const passwd* pw = ::getpwnam("nobody")) {
        ids.uid = pw->pw_uid;
        ids.gid = pw->pw_gid;
    }
    return ids;
}

// Gives path to nobody (when we are root) with the given mode.
inline void OwnByNobody(const std::filesystem::path& path, mode_t mode) {
    if (::geteuid() == 0) {
        const NobodyIds n = Nobody();
        if (::lchown(path.c_str(), n.uid, n.gid) != 0) { /* the check in the child then fails visibly */ }
    }
    ::chmod(path.c_str(), mode);
}

inline std::string RunAsNobody(const std::function<std::string()>& check) {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid < 0) return "no fork";
    if (pid == 0) {
        ::close(fds[0]);
        std::string out;
        if (::geteuid() == 0) {
            const NobodyIds n = Nobody();
            if (::setgroups(0, nullptr) != 0 || ::setgid(n.gid) != 0 || ::setuid(n.uid) != 0)
                out = "cannot become nobody";
            else if (::geteuid() == 0)
                out = "still root";
        }
        if (out.empty()) out = check();
        size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string result;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) result.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result += " (the child ended abnormally)";
    return result;
}

}  // namespace orvi::test
