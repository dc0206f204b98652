#pragma once
// The password settings (administrator, limited administrator and the three
// command passwords) and the guard word setting. They live in
// "TZR_Security.ini" beside the configuration file:
//
//   [Security]
//   AdminPasswordSalt=<hex>
//   AdminPasswordHash=<hex of SHA-256(salt bytes, then the password's UTF-8 bytes)>
//   AdminLimitedPasswordSalt=...   AdminLimitedPasswordHash=...
//   CommandPassword1Salt=...       CommandPassword1Hash=...   (also 2 and 3)
//   DiagnosisPasswordSalt=...      DiagnosisPasswordHash=...  (the motor diagnosis
//                                  page's detail mode, besides the administrator's)
//   GuardWord=0x5AA5
//
// A password is never kept in the clear: only salted hashes are stored, read and
// compared. The file also holds the FTP logins of the firmware upload, whose
// passwords are only scrambled; so it is written 0600. A key that is missing or not valid hex keeps the built-in default
// (itself only a salt and a hash). Entries are upper-cased by the caller before
// they are compared, so a stored password must be upper case to ever match.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Sha256.h"

namespace orvi {
class IniFile;
}

inline constexpr const char* SECURITY_FILE_NAME = "TZR_Security.ini";
inline constexpr const char* SECURITY_SECTION = "Security";
inline constexpr const char* GUARD_WORD_KEY = "GuardWord";

enum class PasswordSetting { Admin, AdminLimited, Command1, Command2, Command3, Diagnosis };
inline constexpr int PASSWORD_SETTING_COUNT = 6;

// "AdminPassword", "AdminLimitedPassword", "CommandPassword1" ... "CommandPassword3",
// "DiagnosisPassword".
const char* PasswordKey(PasswordSetting which);

struct SaltedHash {
    std::vector<uint8_t> salt;
    orvi::Sha256Digest hash{};
};

// SHA-256 of the salt bytes followed by the password's bytes.
orvi::Sha256Digest HashPassword(const std::vector<uint8_t>& salt, std::string_view password);

class CSecuritySettings {
public:
    CSecuritySettings();

    // The built-in salts and hashes; the guard word back to its default.
    void SetDefaults();
    // Reads the keys present in the file at path over the defaults and applies
    // the guard word (its default when the key is missing or not a 16-bit
    // number). False when the file could not be read (the defaults hold).
    bool Load(const std::string& path);

    // Whether entry (already upper-cased) is the password of that setting.
    bool Matches(PasswordSetting which, std::string_view entry) const;
    // Whether entry is any of the three command passwords.
    bool IsCommandPassword(std::string_view entry) const;

private:
    std::array<SaltedHash, PASSWORD_SETTING_COUNT> m_entries;
};

// The settings in use.
CSecuritySettings& SecuritySettings();

// "TZR_Security.ini" in the folder of the configuration file.
std::string SecurityPathBeside(const std::string& configFile);

// Sets a password: a fresh random salt and the hash of password, written into
// the file at path (other keys kept; the file is replaced through a temporary
// file). Give the password as it is compared, in upper case. False when the file
// could not be written.
bool WritePasswordSetting(const std::string& path, PasswordSetting which, std::string_view password);

// Writes the security file: readable and writable by its owner only (0600), an
// existing file included, replaced through a temporary file. False when it
// could not be written (a file that did not exist is then not left behind).
bool SaveSecurityFile(const orvi::IniFile& ini, const std::string& path);

// A guard word value from its setting text: "0x5AA5" or "23205"; false when it
// is no number in 0..0xFFFF.
bool ParseGuardWord(std::string_view text, uint16_t& out);
