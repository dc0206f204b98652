/*
 * Sends a firmware image to a meter by FTP through libcurl and reports how it ended.
 * UploadFirmware does the whole blocking run: it checks the file, sets up the transfer and turns
 * libcurl's result into an outcome with a text. While it runs, callbacks share one TransferState,
 * which supplies the file data, publishes the bytes sent, reads the cancel flag and notes whether
 * the login succeeded. FirmwareUploadJob runs it on a thread and passes progress through atomics
 * and the result through a mutex and a done flag. The logins come from built-in defaults overlaid
 * with the security file.
 */
#include "settings/FirmwareUpload.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/SecuritySettings.h"
#include "platform/IniFile.h"
#include "platform/Sha256.h"

namespace {

constexpr const char* KEY_USER_21 = "FirmwareFtpUser21";
constexpr const char* KEY_PASSWORD_21 = "FirmwareFtpPassword21";
constexpr const char* KEY_USER = "FirmwareFtpUser";
constexpr const char* KEY_PASSWORD = "FirmwareFtpPassword";
// A default no profile value can be: tells a missing key from an empty one.
constexpr const char* MISSING = "\x7f";

// The built-in logins; the passwords scrambled as they are stored.
constexpr const char* DEFAULT_USER_21 = "admin";
constexpr const char* DEFAULT_PASSWORD_21 = "";
constexpr const char* DEFAULT_USER = "quon";
constexpr const char* DEFAULT_PASSWORD = "1e80e916";

// Passwords are XORed with this stream before they are stored. It keeps them
// out of sight in the file and the source; it is not encryption.
const orvi::Sha256Digest& ScrambleStream() {
    // Computed on first use; the language guarantees that concurrent first calls initialise it
    // once.
    static const orvi::Sha256Digest stream = [] {
        orvi::Sha256 sha;
        sha.Update(std::string_view("TZR firmware login"));
        return sha.Final();
    }();
    return stream;
}

std::string Scramble(std::string_view password) {
    const auto& stream = ScrambleStream();
    std::string bytes(password);
    // The stream is a 32-byte digest and repeats for longer passwords. The hex text is twice as
    // long as the password.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ stream[i % stream.size()]);
    return orvi::ToHex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// XOR with the same stream undoes Scramble. On invalid hex the output argument is left untouched,
// which is how ReadLogin keeps the default password.
bool Unscramble(std::string_view hex, std::string& password) {
    const auto bytes = orvi::FromHex(hex);
    if (!bytes) return false;
    const auto& stream = ScrambleStream();
    std::string out(bytes->size(), '\0');
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>((*bytes)[i] ^ stream[i % stream.size()]);
    password = std::move(out);
    return true;
}

void ReadLogin(const orvi::IniFile& ini, const char* userKey, const char* passwordKey, FtpLogin& login) {
    const std::string user = ini.GetString(SECURITY_SECTION, userKey, MISSING);
    // An empty user name counts as missing and keeps the default, whereas a password key that is
    // present is handed on even when its value is empty.
    if (user != MISSING && !user.empty()) login.user = user;
    const std::string password = ini.GetString(SECURITY_SECTION, passwordKey, MISSING);
    if (password != MISSING) Unscramble(password, login.password);
}

// Both bounds are inclusive: 128000 bytes pass, 127999 do not.
bool SaneFirmwareSize(std::uintmax_t size) { return size >= FIRMWARE_MIN_SIZE && size <= FIRMWARE_MAX_SIZE; }

FirmwareUploadResult Outcome(FirmwareUploadOutcome outcome, std::string message) {
    return FirmwareUploadResult{outcome, std::move(message)};
}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
struct CurlCleanup {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// What the callbacks of one transfer share.
struct TransferState {
    // Borrowed from UploadFirmware, which opens and closes it.
    FILE* file = nullptr;
    // Null when the caller wants neither progress nor cancelling.
    FirmwareUploadControl* control = nullptr;
    // Separates a failed transfer from a failed connection once libcurl has returned.
    bool loggedIn = false;
};

size_t ReadChunk(char* buffer, size_t size, size_t count, void* user) {
    auto* state = static_cast<TransferState*>(user);
    // A return of 0 tells libcurl that the data has ended; the byte count compared after the
    // transfer decides whether all of it was sent.
    return std::fread(buffer, size, count, state->file);
}

int TransferProgress(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
    auto* state = static_cast<TransferState*>(user);
    if (state->control == nullptr) return 0;
    // Clamped at 0 because the libcurl type is signed and the counter is not.
    state->control->sent = static_cast<std::uint64_t>(std::max<curl_off_t>(ulnow, 0));
    // A non-zero return makes libcurl abort the transfer; this is how Cancel() takes effect.
    return state->control->cancel.load() ? 1 : 0;
}

// Watches the server's replies for the end of the login ("230"). Nothing of the
// exchange is kept or written anywhere: it carries the password.
int WatchReplies(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    // The data is not zero-terminated, so its length is tested before the three characters.
    if (type == CURLINFO_HEADER_IN && size >= 3 && data[0] == '2' && data[1] == '3' && data[2] == '0')
        static_cast<TransferState*>(user)->loggedIn = true;
    return 0;
}

void InitCurlOnce() {
    // Jobs may run on several threads, and the global set-up must happen once before any handle is
    // created.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

FirmwareFtpLogins::FirmwareFtpLogins() {
    m_port21.user = DEFAULT_USER_21;
    m_port21.password = DEFAULT_PASSWORD_21;
    m_other.user = DEFAULT_USER;
    Unscramble(DEFAULT_PASSWORD, m_other.password);
}

// Goes back to the defaults first, so that keys missing from this file do not keep values from an
// earlier Load.
bool FirmwareFtpLogins::Load(const std::string& path) {
    *this = FirmwareFtpLogins();
    orvi::IniFile ini;
    if (!ini.Load(path)) return false;
    ReadLogin(ini, KEY_USER_21, KEY_PASSWORD_21, m_port21);
    ReadLogin(ini, KEY_USER, KEY_PASSWORD, m_other);
    return true;
}

bool WriteFirmwareFtpLogin(const std::string& path, bool port21, const FtpLogin& login) {
    orvi::IniFile ini;
    // Loading before writing preserves the other keys, including the login not being changed here.
    ini.Load(path);  // a missing file starts empty
    ini.WriteString(SECURITY_SECTION, port21 ? KEY_USER_21 : KEY_USER, login.user);
    ini.WriteString(SECURITY_SECTION, port21 ? KEY_PASSWORD_21 : KEY_PASSWORD, Scramble(login.password));
    return SaveSecurityFile(ini, path);
}

bool IsValidFirmwareFile(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p(path);
    // The error_code overloads report a missing or unreadable path as false instead of throwing.
    if (!std::filesystem::is_regular_file(p, ec) || ec) return false;
    const std::uintmax_t size = std::filesystem::file_size(p, ec);
    return !ec && SaneFirmwareSize(size);
}

FirmwareUploadResult UploadFirmware(const FirmwareUploadRequest& request, FirmwareUploadControl* control) {
    using O = FirmwareUploadOutcome;
    if (!IsValidFirmwareFile(request.localPath)) return Outcome(O::InvalidFile, FIRMWARE_MSG_INVALID_FILE);

    // Check the file that is actually sent, not only its name.
    std::unique_ptr<FILE, FileCloser> file(std::fopen(request.localPath.c_str(), "rbe"));
    struct stat st {};
    // fstat looks at the open handle, so type and size belong to the very file that is read, even
    // if the path has been replaced since the first check.
    if (!file || ::fstat(::fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode) ||
        !SaneFirmwareSize(static_cast<std::uintmax_t>(st.st_size)))
        return Outcome(O::InvalidFile, FIRMWARE_MSG_INVALID_FILE);
    // This one size is published as the total, announced to libcurl and compared with the uploaded
    // count at the end.
    const curl_off_t size = st.st_size;
    if (control != nullptr) {
        control->sent = 0;
        control->total = static_cast<std::uint64_t>(size);
    }

    // Only a dotted IPv4 address goes into the URL, and a port the FTP server can have.
    in_addr addr{};
    // Port 0 becomes 21 here, after the caller has picked the login, so a request made with port 0
    // carries the login of the other ports. Values such as -1 or 65536 end as a connect error
    // before any network use.
    const int port = request.port == 0 ? FTP_DEFAULT_PORT : request.port;
    if (::inet_pton(AF_INET, request.host.c_str(), &addr) != 1 || port < 1 || port > 65535)
        return Outcome(O::ConnectFailed, FIRMWARE_MSG_CONNECT_ERROR);

    InitCurlOnce();
    std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
    if (!curl) return Outcome(O::ConnectFailed, FIRMWARE_MSG_CONNECT_ERROR);
    CURL* c = curl.get();

    TransferState state;
    state.file = file.get();
    state.control = control;
    char error[CURL_ERROR_SIZE] = {};
    const std::string url = "ftp://" + request.host + "/" + FIRMWARE_REMOTE_NAME;

    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c, CURLOPT_PORT, static_cast<long>(port));
    curl_easy_setopt(c, CURLOPT_USERNAME, request.login.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, request.login.password.c_str());
    // The meter opens the data connection back to this machine, and "-" lets libcurl pick the
    // local address for it. The accept time-out below bounds the wait for that connection.
    curl_easy_setopt(c, CURLOPT_FTPPORT, "-");  // active mode
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, size);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadChunk);
    curl_easy_setopt(c, CURLOPT_READDATA, &state);
    // libcurl switches progress reports off by default; without this line the callback would not
    // run, and neither progress nor cancelling would work.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, TransferProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);  // feeds WatchReplies only
    // Replaces libcurl's default output, which would print the exchange to stderr.
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, WatchReplies);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &state);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    // Keeps libcurl from using signals for its time-outs, which matters because this runs on a
    // worker thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, request.replyTimeoutS);
    // The accept limit is in milliseconds while the request holds seconds: 30 becomes 30000.
    curl_easy_setopt(c, CURLOPT_ACCEPTTIMEOUT_MS, request.replyTimeoutS * 1000L);
    // Together with the next option: less than 1 byte per second for stallTimeoutS seconds aborts
    // the transfer.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, request.stallTimeoutS);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, request.totalTimeoutS);

    const CURLcode rc = curl_easy_perform(c);
    curl_off_t uploaded = 0;
    curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    // Success needs both a clean return code and every byte of the measured size.
    if (rc == CURLE_OK && uploaded == size) return Outcome(O::Success, FIRMWARE_MSG_UPLOAD_SUCCESS);
    // A cancel before the login also counts as a failed upload; without this test it would be
    // reported as a connection error.
    if (state.loggedIn || (control != nullptr && control->cancel.load()))
        return Outcome(O::UploadFailed, FIRMWARE_MSG_UPLOAD_FAIL);

    // No login: either no TCP connection at all, or the server turned us away.
    curl_off_t connectTime = 0;
    curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connectTime);
    // A connect time of 0 means that the TCP connection was never completed.
    if (rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST || connectTime <= 0)
        return Outcome(O::ConnectFailed, FIRMWARE_MSG_CONNECT_ERROR);
    // Takes the most specific text there is: the error buffer, then libcurl's general text for the
    // code, then the fixed message.
    std::string text = error[0] != '\0' ? std::string(error) : std::string(curl_easy_strerror(rc));
    if (text.empty()) text = FIRMWARE_MSG_CONNECT_EXCEPTION;
    return Outcome(O::ConnectFailed, text);
}

FirmwareUploadJob::~FirmwareUploadJob() {
    // Must precede Join, or the destructor could block until the total time-out, 600 seconds by
    // default.
    Cancel();
    Join();
}

void FirmwareUploadJob::Join() {
    // The test allows repeated calls, and calls before any start, where join() would throw.
    if (m_thread.joinable()) m_thread.join();
}

bool FirmwareUploadJob::Start(const FirmwareUploadRequest& request) {
    if (Running()) return false;
    // A finished thread stays joinable until joined, and assigning a new thread over a joinable
    // one would terminate the program.
    Join();
    // Reset before the thread starts; a cancel left from the last run would otherwise abort the
    // new one at once.
    m_control.cancel = false;
    m_control.sent = 0;
    m_control.total = 0;
    m_done = false;
    // The request is copied into the thread, so the caller's object may go away. The captured job
    // outlives the thread because its destructor joins.
    m_thread = std::thread([this, request] {
        FirmwareUploadResult result = UploadFirmware(request, &m_control);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_result = std::move(result);
        }
        // Set after the result is stored, so whoever sees Done() finds the result in place.
        m_done = true;
    });
    return true;
}

void FirmwareUploadJob::Progress(std::uint64_t& sent, std::uint64_t& total) const {
    // Two separate loads, not one snapshot, so the pair may be slightly out of step while the
    // worker runs.
    sent = m_control.sent.load();
    total = m_control.total.load();
}

FirmwareUploadResult FirmwareUploadJob::TakeResult() {
    // Joins before locking, because the worker needs the same mutex to store its result and would
    // deadlock otherwise. This blocks if the upload still runs. The result is copied out, so a
    // second call returns it again.
    Join();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_result;
}
