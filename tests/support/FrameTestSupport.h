#pragma once
// A main frame for GUI tests: a configuration file of its own in the test's
// temporary folder, no connection at start and no timers; shown, so that views open
// in its MDI area as they do for a user.

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "app/AppGlobals.h"
#include "app/Application.h"
#include "app/ViewKinds.h"
#include "platform/DialogLayer.h"
#include "shell/MainFrame.h"

namespace frametest {

// A shown main frame over the configuration file.
inline std::unique_ptr<CMainFrame> ShownFrame(const std::string& configFile, bool connect, bool startTimers) {
    MainFrameOptions options;
    options.configFile = configFile;
    options.connectAtStart = connect;
    options.startTimers = startTimers;
    auto frame = std::make_unique<CMainFrame>(options);
    frame->show();
    return frame;
}
inline std::unique_ptr<CMainFrame> OfflineFrame(const std::string& configFile, bool startTimers = false) {
    return ShownFrame(configFile, false, startTimers);
}
inline std::unique_ptr<CMainFrame> OfflineFrame(const QTemporaryDir& dir) {
    return OfflineFrame(QDir(dir.path()).filePath("TZR_Config.ini").toStdString());
}

// No view kind has a factory any more.
inline void ClearViewFactories() {
    for (const auto& info : VIEW_KIND_TABLE) SetViewFactory(info.nKind, {});
}

// A test with such a frame, scripted dialogs and every view factory registered; the
// factories are cleared again afterwards. Base's own set-up runs first and its
// tear-down last.
template <class Base = ::testing::Test>
class FrameFixture : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        orvi::SetDialogs(std::make_unique<orvi::ScriptedDialogs>());
        frame = OfflineFrame(dir);
        RegisterViewFactories();
    }
    void TearDown() override {
        frame.reset();
        ClearViewFactories();
        orvi::SetDialogs(nullptr);
        g_nSelectDevice = 0;
        Base::TearDown();
    }
    QTemporaryDir dir;
    std::unique_ptr<CMainFrame> frame;
};

}  // namespace frametest
