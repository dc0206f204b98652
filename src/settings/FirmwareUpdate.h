#pragma once
// The firmware button (1225) of the 3500, 3512 and 3600 main settings pages.
// A page owns one CFirmwareUpdate and calls OnFirmwareUpdate from its button:
//
//   m_firmware.OnFirmwareUpdate(FirmwareDeviceRecord(m_nDevice),
//                               CFirmwareUpdate::VersionText(m_gridStatus, FIRMWARE_VERSION_ROW_3500));
//
// The questions (port, confirmation, file) are asked on the GUI thread; the
// transfer then runs on a worker thread while a window-modal progress box
// shows the bytes sent, so the window never blocks. A poll timer on the GUI
// thread picks up the result and shows it; the worker never touches a widget.

#include <QObject>
#include <QString>
#include <memory>
#include <string>

#include "comm/DeviceRecord.h"
#include "settings/FirmwareUpload.h"

class CGridCtrl;
class QProgressDialog;
class QTimer;
class QWidget;

// Row of the version cell (column 1) in each page's status grid (control 1222).
inline constexpr int FIRMWARE_VERSION_ROW_3500 = 3;  // "Program Ver."
inline constexpr int FIRMWARE_VERSION_ROW_3512 = 2;  // "Program Ver."
inline constexpr int FIRMWARE_VERSION_ROW_3600 = 15; // "FW Version   "

// The device's record from the main frame (a default record without one).
DeviceRecord FirmwareDeviceRecord(int device);

class CFirmwareUpdate : public QObject {
    Q_OBJECT
public:
    static constexpr int POLL_INTERVAL_MS = 100;

    explicit CFirmwareUpdate(QWidget* page);
    ~CFirmwareUpdate() override;  // stops a running upload and waits for it

    // Column 1 of row in the status grid; empty when the cell does not exist.
    static QString VersionText(const CGridCtrl* grid, int row);

    // The button's handler. Does nothing while an upload runs.
    void OnFirmwareUpdate(const DeviceRecord& device, const QString& versionText);
    bool Busy() const { return m_job.Running() || m_progress != nullptr; }
    // The poll timer's tick: progress into the box, and the result once the
    // upload has ended.
    void OnPollTimer();

    // Where the FTP logins are read from; empty: the security file beside the
    // main frame's configuration file (the defaults when there is none).
    std::string m_strSecurityFile;
    // Time-outs of the transfer (host, port, login and file are filled in).
    FirmwareUploadRequest m_limits;

    QProgressDialog* m_progress = nullptr;

private:
    std::string SecurityFile() const;
    void Finish(const FirmwareUploadResult& result);

    QWidget* m_page;
    QTimer* m_timer;
    FirmwareUploadJob m_job;
};
