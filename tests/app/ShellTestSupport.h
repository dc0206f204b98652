#pragma once
// Fixture pieces shared by the application-shell tests: a scratch folder with a
// configuration path, the scripted dialog layer, a fake device view.

#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/DeviceList.h"
#include "app/DeviceView.h"
#include "shell/MainFrame.h"
#include "platform/DialogLayer.h"
#include "support/FrameTestSupport.h"

// A device view with nothing on it.
class FakeView : public CDeviceView {
public:
    explicit FakeView(int kind) : CDeviceView(kind) {}
};

struct TestDevice {
    std::string name;
    int type = DEV_3500;
    std::string ip = "127.0.0.1";
    int port = 502;
};

// Writes a configuration file with the given devices.
inline void WriteConfig(const std::string& path, const std::vector<TestDevice>& devices) {
    CDeviceList list;
    list.m_nDeviceCount = static_cast<int>(devices.size());
    for (size_t i = 0; i < devices.size(); ++i) {
        DeviceRecord& r = list.m_Device[i];
        r.strName = devices[i].name;
        r.nType = devices[i].type;
        r.nComType = COM_TCP;
        r.strIp = devices[i].ip;
        r.nTcpPort = devices[i].port;
        r.nCommCycle = 1;
        r.nCommWait = 10;
    }
    list.SaveConfig(path);
}

class ShellFixture {
public:
    ShellFixture() {
        dialogs = new orvi::ScriptedDialogs;
        orvi::SetDialogs(std::unique_ptr<orvi::DialogLayer>(dialogs));
        configPath = QDir(dir.path()).filePath("TZR_Config.ini").toStdString();
    }
    ~ShellFixture() { orvi::SetDialogs(nullptr); }

    // A frame that neither connects nor runs its timers.
    std::unique_ptr<CMainFrame> MakeFrame(bool connect = false) {
        return frametest::ShownFrame(configPath, connect, false);
    }

    QTemporaryDir dir;
    std::string configPath;
    orvi::ScriptedDialogs* dialogs = nullptr;
};
