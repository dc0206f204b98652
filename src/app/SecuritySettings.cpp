/*
 * Checks typed passwords against salted SHA-256 hashes, reads those hashes and the guard word from
 * an INI file, and writes new password hashes there. The settings object starts from a built-in
 * table, and loading lays the valid entries of the file over it. Setting a password changes the
 * file and not the settings object, so a running program compares against the new one only after
 * the next load.
 */
#include "app/SecuritySettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <random>

#include "comm/GuardWord.h"
#include "platform/IniFile.h"

namespace {

// The built-in passwords, as salts and the hashes of the salted passwords.
struct DefaultHash {
    const char* salt;
    const char* hash;
};
// Rows follow the order of PasswordSetting, whose value is the index here, in PASSWORD_KEYS and in
// m_entries. A new setting needs a row in both tables and a higher PASSWORD_SETTING_COUNT.
constexpr DefaultHash DEFAULT_HASHES[PASSWORD_SETTING_COUNT] = {
    {"2a0fef97241ab983a4ab74f232e4845e", "a1607236f604db262f37592b4ea31b0b458811477b71ea4d42776b7c9a026f8f"},
    {"b118695af2c40b2fb8b021349e890079", "dbebc77639afa0943e9100dc99258d7b4200e5defb1b9180b20f0b78e2b4e8fa"},
    {"b699657a28deb44f87e7845b99ff3a11", "b55c7965b22246bf98bc50f212bbed45698759f08913aa6d699ca878a35823f6"},
    {"c43c90a3b8373d10d799eeba82723e93", "52779a4bc8e47fc0c9e82f400105824dc8a46d954ae0c318d04a78b87d773093"},
    {"22f1c7dd9f45198fcdf7f059dc91b6c1", "a7393ed4fbf17da35ac489cc1c94f240526b97aa2385794a462e97a5222533f8"},
    {"0ecac574803345754d17461c3d85466a", "2738b0d6e814394139efff5975ba095528af1b8d61831cf2e7b2fcb120438f95"},
};

constexpr const char* PASSWORD_KEYS[PASSWORD_SETTING_COUNT] = {
    "AdminPassword", "AdminLimitedPassword", "CommandPassword1", "CommandPassword2", "CommandPassword3",
    "DiagnosisPassword",
};

constexpr int SALT_BYTES = 16;

// Salt and hash from their hex texts; false when either is not valid.
bool FromHexPair(std::string_view saltHex, std::string_view hashHex, SaltedHash& out) {
    auto salt = orvi::FromHex(saltHex);
    auto hash = orvi::FromHex(hashHex);
    // The hash must have the digest's exact length, 64 hex digits for 32 bytes, because the copy
    // below fills a fixed-size array. Nothing goes into out until both texts have passed, so a
    // failure cannot pair a new salt with an old hash.
    if (!salt || salt->empty() || !hash || hash->size() != out.hash.size()) return false;
    out.salt = std::move(*salt);
    std::copy(hash->begin(), hash->end(), out.hash.begin());
    return true;
}

// Compares every byte, whatever the first difference.
bool SameDigest(const orvi::Sha256Digest& a, const orvi::Sha256Digest& b) {
    uint8_t diff = 0;
    // Equal bytes XOR to zero and OR never clears a bit, so 0x12 against 0x13 leaves bit 0 set in
    // diff to the end.
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<uint8_t>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

const char* PasswordKey(PasswordSetting which) {
    const int i = static_cast<int>(which);
    return (i >= 0 && i < PASSWORD_SETTING_COUNT) ? PASSWORD_KEYS[i] : "";
}

orvi::Sha256Digest HashPassword(const std::vector<uint8_t>& salt, std::string_view password) {
    orvi::Sha256 sha;
    // The order is part of the stored format: with the password first, no stored hash would match
    // any more.
    sha.Update(salt.data(), salt.size());
    sha.Update(password);
    return sha.Final();
}

CSecuritySettings::CSecuritySettings() { SetDefaults(); }

void CSecuritySettings::SetDefaults() {
    for (int i = 0; i < PASSWORD_SETTING_COUNT; ++i) FromHexPair(DEFAULT_HASHES[i].salt, DEFAULT_HASHES[i].hash, m_entries[i]);
    // The guard word is not a member of this object, so creating or reloading any settings object,
    // even a temporary one, sets it again.
    SetGuardWord(DEFAULT_GUARD_WORD);
}

bool CSecuritySettings::Load(const std::string& path) {
    // Starting from the defaults keeps a second load from holding on to values of an earlier file
    // that the new one lacks.
    SetDefaults();
    orvi::IniFile ini;
    if (!ini.Load(path)) return false;
    for (int i = 0; i < PASSWORD_SETTING_COUNT; ++i) {
        const std::string key = PASSWORD_KEYS[i];
        const std::string salt = ini.GetString(SECURITY_SECTION, key + "Salt");
        const std::string hash = ini.GetString(SECURITY_SECTION, key + "Hash");
        SaltedHash read;
        // Salt and hash are replaced as a pair; a salt from the file beside the built-in hash
        // would match no usable password.
        if (FromHexPair(salt, hash, read)) m_entries[i] = std::move(read);
    }
    uint16_t guard = DEFAULT_GUARD_WORD;
    if (ParseGuardWord(ini.GetString(SECURITY_SECTION, GUARD_WORD_KEY), guard)) SetGuardWord(guard);
    return true;
}

bool CSecuritySettings::Matches(PasswordSetting which, std::string_view entry) const {
    const int i = static_cast<int>(which);
    if (i < 0 || i >= PASSWORD_SETTING_COUNT) return false;
    return SameDigest(HashPassword(m_entries[i].salt, entry), m_entries[i].hash);
}

bool CSecuritySettings::IsCommandPassword(std::string_view entry) const {
    bool any = false;
    // Matches stands left of the || so that all three hashes are computed even after a hit; the
    // other way round, the remaining ones would be skipped.
    for (PasswordSetting which : {PasswordSetting::Command1, PasswordSetting::Command2, PasswordSetting::Command3})
        any = Matches(which, entry) || any;
    return any;
}

CSecuritySettings& SecuritySettings() {
    // Built on the first call, and the constructor sets the default guard word at that moment,
    // replacing one set earlier.
    static CSecuritySettings settings;
    return settings;
}

std::string SecurityPathBeside(const std::string& configFile) {
    // A configuration file given without a folder has an empty parent path, so the result is then
    // the bare file name, relative to the working directory.
    return (std::filesystem::path(configFile).parent_path() / SECURITY_FILE_NAME).string();
}

bool WritePasswordSetting(const std::string& path, PasswordSetting which, std::string_view password) {
    const int i = static_cast<int>(which);
    if (i < 0 || i >= PASSWORD_SETTING_COUNT) return false;
    std::random_device random;
    std::vector<uint8_t> salt(SALT_BYTES);
    // Each byte keeps the low 8 bits of one random value. With a new salt, setting the same
    // password twice stores different hashes.
    for (auto& b : salt) b = static_cast<uint8_t>(random());
    const orvi::Sha256Digest hash = HashPassword(salt, password);

    orvi::IniFile ini;
    ini.Load(path);  // a missing file starts empty
    const std::string key = PASSWORD_KEYS[i];
    ini.WriteString(SECURITY_SECTION, key + "Salt", orvi::ToHex(salt.data(), salt.size()));
    ini.WriteString(SECURITY_SECTION, key + "Hash", orvi::ToHex(hash.data(), hash.size()));
    return SaveSecurityFile(ini, path);
}

bool SaveSecurityFile(const orvi::IniFile& ini, const std::string& path) {
    constexpr mode_t OWNER_ONLY = S_IRUSR | S_IWUSR;
    // The rewrite keeps the mode of the file it replaces, so the file is made
    // owner-only first; a new one is created owner-only.
    bool created = false;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISREG(st.st_mode) && ::chmod(path.c_str(), OWNER_ONLY) != 0) return false;
    } else {
        // O_EXCL makes this fail when a file has appeared since the stat, so a file that someone
        // else made is not taken for one created here and removed below.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, OWNER_ONLY);
        if (fd < 0) return false;
        ::close(fd);
        created = true;
    }
    if (!ini.Save(path)) {
        if (created) ::unlink(path.c_str());
        return false;
    }
    // Sets the mode on whatever file the save left in place. A false from here means the mode
    // could not be set, although the new content is already written.
    return ::chmod(path.c_str(), OWNER_ONLY) == 0;
}

bool ParseGuardWord(std::string_view text, uint16_t& out) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    int base = 10;
    // "0x5AA5" loses its prefix and is read in base 16 as 23205. A bare "0x" is too short for this
    // branch, stays decimal and is refused below because parsing stops at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return false;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be used up, so "12ab" is refused, and value is wider than 16 bits, so
    // 65536 is seen as too large and not wrapped to 0. out changes only on success.
    if (ec != std::errc() || end != text.data() + text.size() || value > 0xFFFF) return false;
    out = static_cast<uint16_t>(value);
    return true;
}
