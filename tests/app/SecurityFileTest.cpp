// The security file: its hashes (from libcrypto) keep the stored defaults valid,
// and it is written readable by its owner only, whoever writes it and whatever
// mode an older file had.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/SecuritySettings.h"
#include "platform/Sha256.h"
#include "settings/FirmwareUpload.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

struct TempDir : testsupport::TempFolder {
    TempDir() : TempFolder("orvi_security") {
        fs::permissions(path, fs::perms(0755));  // others may look in, as in a program folder
    }
};

mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Whether the user "nobody" can open the file for reading (-1: could not tell).
int NobodyCanRead(const fs::path& p) {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(3);
        std::ifstream in(p);
        ::_exit(in.is_open() ? 0 : (errno == EACCES ? 1 : 2));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) return -1;
    const int code = WEXITSTATUS(status);
    return code == 0 ? 1 : code == 1 ? 0 : -1;
}

std::string Hex(const orvi::Sha256Digest& d) { return orvi::ToHex(d.data(), d.size()); }

TEST(SecurityHashes, LibraryHashesGiveTheKnownDigestsAndTheStoredDefaultsStillMatch) {
    // FIPS 180-2 examples, whole and fed in pieces that straddle the 64-byte blocks.
    const std::string million(1000000, 'a');
    EXPECT_EQ(Hex(orvi::Sha256Of("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Hex(orvi::Sha256Of(million)), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    orvi::Sha256 pieces;
    for (size_t i = 0; i < million.size(); i += 4093) pieces.Update(million.substr(i, 4093));
    EXPECT_EQ(Hex(pieces.Final()), Hex(orvi::Sha256Of(million)));

    // Salt bytes, then the password: "abc" split between them hashes as "abc".
    EXPECT_EQ(Hex(HashPassword({'a', 'b'}, "c")), Hex(orvi::Sha256Of("abc")));

    // The built-in salts and hashes, written with the earlier hashing, still
    // accept the default passwords and nothing else.
    const CSecuritySettings defaults;
    EXPECT_TRUE(defaults.Matches(PasswordSetting::Admin, "WALD2864"));
    EXPECT_TRUE(defaults.Matches(PasswordSetting::AdminLimited, "DELMORISTEQUA71"));
    EXPECT_TRUE(defaults.IsCommandPassword("LOMEK7318"));
    EXPECT_TRUE(defaults.Matches(PasswordSetting::Diagnosis, "MTRD"));
    EXPECT_FALSE(defaults.Matches(PasswordSetting::Diagnosis, "WALD2864"));
    EXPECT_FALSE(defaults.IsCommandPassword("MTRD"));
    EXPECT_FALSE(defaults.Matches(PasswordSetting::Admin, "WALD2865"));
    EXPECT_FALSE(defaults.Matches(PasswordSetting::Admin, ""));

    // A hash stored by the README's shell recipe (sha256sum over salt + password).
    TempDir dir;
    const fs::path file = dir.path / SECURITY_FILE_NAME;
    std::ofstream(file) << "[Security]\r\nAdminPasswordSalt=00ff10\r\n"
                           "AdminPasswordHash=" << Hex(orvi::Sha256Of(std::string("\x00\xff\x10NEWPASS", 10)))
                        << "\r\n";
    CSecuritySettings loaded;
    ASSERT_TRUE(loaded.Load(file.string()));
    EXPECT_TRUE(loaded.Matches(PasswordSetting::Admin, "NEWPASS"));
    EXPECT_FALSE(loaded.Matches(PasswordSetting::Admin, "WALD2864"));
}

TEST(SecurityFile, EveryWriterLeavesTheFileReadableByItsOwnerOnly) {
    const struct {
        const char* what;
        bool existsAs0644;
        bool ftpLogin;
    } cases[] = {
        {"new file, password", false, false},
        {"new file, FTP login", false, true},
        {"older 0644 file, password", true, false},
        {"older 0644 file, FTP login", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path file = dir.path / SECURITY_FILE_NAME;
        if (c.existsAs0644) {
            std::ofstream(file) << "[Security]\r\nGuardWord=0x1234\r\n";
            fs::permissions(file, fs::perms(0644));
        }
        const bool written = c.ftpLogin ? WriteFirmwareFtpLogin(file.string(), false, {"meter", "Secret#1"})
                                        : WritePasswordSetting(file.string(), PasswordSetting::Admin, "NEWPASS1");
        ASSERT_TRUE(written);
        EXPECT_EQ(ModeOf(file), 0600u);
        const int readable = NobodyCanRead(file);
        if (readable >= 0) {
            EXPECT_EQ(readable, 0) << "another user can read the file";
        }
        // Nothing else (no temporary file) is left beside it, and the older keys stay.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
        if (c.existsAs0644) {
            std::ifstream in(file);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_NE(text.find("GuardWord=0x1234"), std::string::npos);
        }
    }
}

TEST(SecurityFile, AFileThatCannotBeWrittenLeavesNothingBehind) {
    TempDir dir;
    const fs::path missingFolder = dir.path / "no such folder" / SECURITY_FILE_NAME;
    EXPECT_FALSE(WritePasswordSetting(missingFolder.string(), PasswordSetting::Admin, "X"));
    EXPECT_FALSE(fs::exists(missingFolder));
}

}  // namespace
