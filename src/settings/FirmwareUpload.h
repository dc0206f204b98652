#pragma once
// Firmware upload to a meter's FTP server: the local image goes up as
// "usrApp.bin" in binary mode, in active FTP mode, with the login that belongs
// to the chosen port. The transfer runs on a worker thread of its own
// (FirmwareUploadJob); the GUI thread polls its progress and its result.
//
// The two FTP logins are settings in the security file beside the
// configuration file ("TZR_Security.ini", section [Security]):
//
//   FirmwareFtpUser21=admin        FirmwareFtpPassword21=<scrambled hex>
//   FirmwareFtpUser=quon           FirmwareFtpPassword=<scrambled hex>
//
// The meter needs the password itself, so it cannot be stored as a hash; it is
// kept scrambled so that it never stands in the clear in the file or in the
// source. The password is never logged or shown.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

inline constexpr const char* FIRMWARE_REMOTE_NAME = "usrApp.bin";
// Smallest and largest firmware image accepted, in bytes.
inline constexpr std::uintmax_t FIRMWARE_MIN_SIZE = 128000;
inline constexpr std::uintmax_t FIRMWARE_MAX_SIZE = 32u * 1024u * 1024u;
// The port the port dialog offers first.
inline constexpr int FIRMWARE_DEFAULT_PORT = 3500;
inline constexpr int FTP_DEFAULT_PORT = 21;

inline constexpr const char* FIRMWARE_MSG_INVALID_FILE = "Invalid file";
inline constexpr const char* FIRMWARE_MSG_CONNECT_ERROR = "Connect Error";
inline constexpr const char* FIRMWARE_MSG_UPLOAD_FAIL = "Upload Fail";
inline constexpr const char* FIRMWARE_MSG_UPLOAD_SUCCESS = "Upload success";
// Shown when a failed login gives no error text of its own.
inline constexpr const char* FIRMWARE_MSG_CONNECT_EXCEPTION =
    "An exception occurred when attempting to create an FTP connection.\r\n"
    "  Please check your internet configuration and make sure your environment\r\n"
    " is set up with WININET.DLL in the path.";

struct FtpLogin {
    std::string user;
    std::string password;
};

class FirmwareFtpLogins {
public:
    FirmwareFtpLogins();  // the built-in defaults

    // Reads the keys present in the security file over the defaults; a missing
    // key or a password that does not unscramble keeps its default. False when
    // the file could not be read (the defaults hold).
    bool Load(const std::string& path);

    // Port 21 uses the port-21 login; every other port (0 included) the other one.
    const FtpLogin& ForPort(int port) const { return port == FTP_DEFAULT_PORT ? m_port21 : m_other; }

private:
    FtpLogin m_port21;
    FtpLogin m_other;
};

// Writes one of the two logins into the security file (other keys kept; the
// file is replaced through a temporary file). False when it could not be written.
bool WriteFirmwareFtpLogin(const std::string& path, bool port21, const FtpLogin& login);

// Whether path names a firmware image worth sending: an existing regular file
// (a link to one counts) of FIRMWARE_MIN_SIZE to FIRMWARE_MAX_SIZE bytes. Its
// name plays no part, and nothing of the content is read.
bool IsValidFirmwareFile(const std::string& path);

struct FirmwareUploadRequest {
    std::string host;  // the device's IPv4 address, dotted
    int port = FIRMWARE_DEFAULT_PORT;  // 0 means the FTP default port
    FtpLogin login;
    std::string localPath;
    // Bounds of every wait: the TCP connect, each server reply, a transfer that
    // moves no data for stallTimeoutS, and the whole run.
    long connectTimeoutMs = 20000;
    long replyTimeoutS = 30;
    long stallTimeoutS = 30;
    long totalTimeoutS = 600;
};

enum class FirmwareUploadOutcome { InvalidFile, ConnectFailed, UploadFailed, Success };

struct FirmwareUploadResult {
    FirmwareUploadOutcome outcome = FirmwareUploadOutcome::UploadFailed;
    std::string message;  // the text to show
};

// Shared between the uploading thread and its owner.
struct FirmwareUploadControl {
    std::atomic<bool> cancel{false};
    std::atomic<std::uint64_t> sent{0};
    std::atomic<std::uint64_t> total{0};
};

// The whole upload, blocking: the file check, connect and login, the transfer.
// Never throws; every wait is bounded by the request's time-outs.
FirmwareUploadResult UploadFirmware(const FirmwareUploadRequest& request, FirmwareUploadControl* control = nullptr);

// One upload on a worker thread. The owner polls Done(), Progress() and
// Result(); the destructor cancels a running upload and joins.
class FirmwareUploadJob {
public:
    FirmwareUploadJob() = default;
    ~FirmwareUploadJob();
    FirmwareUploadJob(const FirmwareUploadJob&) = delete;
    FirmwareUploadJob& operator=(const FirmwareUploadJob&) = delete;

    // Starts the upload; false when one is still running.
    bool Start(const FirmwareUploadRequest& request);
    bool Running() const { return m_thread.joinable() && !m_done.load(); }
    // True once the started upload has ended (its result is ready).
    bool Done() const { return m_done.load(); }
    void Progress(std::uint64_t& sent, std::uint64_t& total) const;
    // The result of the ended upload; joins the worker.
    FirmwareUploadResult TakeResult();
    // Asks a running upload to stop (it then ends as failed).
    void Cancel() { m_control.cancel = true; }

private:
    void Join();

    FirmwareUploadControl m_control;
    std::atomic<bool> m_done{false};
    mutable std::mutex m_mutex;
    FirmwareUploadResult m_result;
    std::thread m_thread;
};
