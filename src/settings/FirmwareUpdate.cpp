/*
 * Leads the user through a firmware update and follows the upload until it ends. OnFirmwareUpdate
 * asks for the port, a confirmation and the file in turn, and any refusal ends it with nothing
 * started. It then hands a filled request to the upload job and opens the progress box. From there
 * the poll timer drives everything: it copies the byte counts into the box and, once the job is
 * done, passes the result to Finish. The box pointer also serves as the busy flag until Finish
 * clears it.
 */
#include "settings/FirmwareUpdate.h"

#include <QDir>
#include <QLocale>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include "app/DlgFirmwareUpdatePort.h"
#include "app/MainFrameAccess.h"
#include "app/SecuritySettings.h"
#include "comm/Defs.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"

namespace {

constexpr const char* CAPTION = "FirmwareUpdate";
constexpr const char* MSG_NOT_TCP = "Not Tcp/Ip Mode";
constexpr int PROGRESS_STEPS = 1000;

// Step 1: the port dialog, preset to 3500; nothing when it is not ended with OK.
std::optional<int> AskPort(QWidget* parent) {
    orvi::PromptRequest request;
    request.title = "Frimware Update";
    request.label = "Frimware Update Port";
    // The C locale both writes and parses the number, so the user's regional settings cannot
    // change how it is read.
    request.initial = QLocale::c().toString(FIRMWARE_DEFAULT_PORT);
    request.dialog = [](QWidget* owner) -> std::optional<QString> {
        CDlgFirmwareUpdatePort dlg(owner);
        dlg.m_nPort = FIRMWARE_DEFAULT_PORT;
        if (dlg.exec() != QDialog::Accepted) return std::nullopt;
        return QLocale::c().toString(dlg.m_nPort);
    };
    const std::optional<QString> entry = orvi::Dialogs().Prompt(request, parent);
    if (!entry) return std::nullopt;
    bool ok = false;
    const int port = QLocale::c().toInt(entry->trimmed(), &ok);
    // Text that is not a whole number ends the update just as a cancelled dialog does, without a
    // message.
    if (!ok) return std::nullopt;
    return port;
}

}  // namespace

DeviceRecord FirmwareDeviceRecord(int device) {
    return MainFrameDevice(device);
}

CFirmwareUpdate::CFirmwareUpdate(QWidget* page) : QObject(page), m_page(page), m_timer(new QTimer(this)) {
    m_timer->setInterval(POLL_INTERVAL_MS);
    connect(m_timer, &QTimer::timeout, this, &CFirmwareUpdate::OnPollTimer);
}

CFirmwareUpdate::~CFirmwareUpdate() {
    m_timer->stop();
    // Cancelling before the join lets the worker stop at its next progress callback; otherwise
    // closing the page could wait for the whole transfer.
    m_job.Cancel();
    m_job.TakeResult();  // waits for the worker; nothing is shown any more
    delete m_progress;
}

QString CFirmwareUpdate::VersionText(const CGridCtrl* grid, int row) {
    return grid != nullptr ? grid->GetItemText(row, 1) : QString();
}

std::string CFirmwareUpdate::SecurityFile() const {
    // An explicit path wins. An empty result means no configuration file is known, and the caller
    // then keeps the built-in logins.
    if (!m_strSecurityFile.empty()) return m_strSecurityFile;
    const std::string config = MainFrameConfigFile();
    return config.empty() ? std::string() : SecurityPathBeside(config);
}

void CFirmwareUpdate::OnFirmwareUpdate(const DeviceRecord& device, const QString& versionText) {
    if (Busy()) return;

    const std::optional<int> port = AskPort(m_page);
    if (!port) return;

    // The upload needs an IP address, which a serial connection does not use. The test follows the
    // port question, so cancelling there shows no message.
    if (device.nComType == COM_SERIAL) {
        orvi::ShowMessage(MSG_NOT_TCP, m_page);
        return;
    }

    const QString question = "The current version is " + versionText + ".  Do you want to update? ";
    if (!orvi::AskYesNo(question, CAPTION, m_page)) return;

    orvi::FileRequest file;
    file.title = "DB Open";
    file.defaultExt = "bin";
    file.initialName = "*.bin";
    file.filter = "bin Files(*.bin)|*.bin|All Files(*.*)|*.*|";
    file.folder = QDir::currentPath();
    file.overwritePrompt = true;
    const std::optional<QString> path = orvi::Dialogs().File(file, m_page);
    if (!path) return;

    const std::string localPath = path->toStdString();
    // Checked here for an immediate answer on the GUI thread; the worker checks again when it
    // opens the file.
    if (!IsValidFirmwareFile(localPath)) {
        orvi::ShowMessage(FIRMWARE_MSG_INVALID_FILE, m_page);
        return;
    }

    FirmwareFtpLogins logins;
    const std::string security = SecurityFile();
    if (!security.empty()) logins.Load(security);

    // Starts from m_limits to take over its time-outs; the four fields set below replace whatever
    // it held for them.
    FirmwareUploadRequest request = m_limits;
    request.host = device.strIp;
    request.port = *port;
    request.login = logins.ForPort(*port);
    request.localPath = localPath;
    // The box is created after a successful start, so a refused start leaves nothing to undo.
    if (!m_job.Start(request)) return;

    m_progress = new QProgressDialog(m_page);
    m_progress->setWindowTitle(CAPTION);
    m_progress->setCancelButton(nullptr);
    // Without these two settings the box would hide or reset itself at the last step, before the
    // result is known.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setRange(0, PROGRESS_STEPS);
    m_progress->setMinimumDuration(0);
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setValue(0);
    m_progress->show();
    m_timer->start();
}

void CFirmwareUpdate::OnPollTimer() {
    if (m_progress != nullptr) {
        std::uint64_t sent = 0, total = 0;
        m_job.Progress(sent, total);
        // The total stays 0 until the worker has opened the file. Scaling to 1000 steps keeps the
        // value within int: 500000 of 2000000 bytes gives 250. The product is formed in 64 bits,
        // as 32 MiB times 1000 does not fit in 32.
        if (total > 0) m_progress->setValue(static_cast<int>(std::min(sent, total) * PROGRESS_STEPS / total));
    }
    if (!m_job.Done()) return;
    // The job stays done until its next start, so the timer must stop here or the result would be
    // shown on every tick.
    m_timer->stop();
    Finish(m_job.TakeResult());
}

void CFirmwareUpdate::Finish(const FirmwareUploadResult& result) {
    if (m_progress != nullptr) {
        m_progress->hide();
        m_progress->deleteLater();
        // Clearing the pointer makes Busy() false, so the button works again.
        m_progress = nullptr;
    }
    // Shown without blocking: this runs from the poll timer.
    orvi::ShowMessageNonModal(QString::fromStdString(result.message), m_page);
}
