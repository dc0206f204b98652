/*
 * Gives code without a frame pointer the main frame's font size, device records, feeder counts and
 * configuration path. Each getter looks the frame up anew and returns a fixed default, such as
 * font size 8, when there is none.
 */
#include "app/MainFrameAccess.h"

#include <QApplication>
#include <QWidget>

#include "shell/MainFrame.h"
#include "comm/Defs.h"

CMainFrame* TheMainFrame() {
    if (auto* active = qobject_cast<CMainFrame*>(QApplication::activeWindow())) return active;
    const QWidgetList tops = QApplication::topLevelWidgets();
    // When the active window is no CMainFrame, as with a dialog in front, the first frame among
    // the top-level windows is taken.
    for (QWidget* w : tops)
        if (auto* frame = qobject_cast<CMainFrame*>(w)) return frame;
    return nullptr;
}

int MainFrameFontSize() {
    const CMainFrame* frame = TheMainFrame();
    return frame != nullptr ? frame->m_nFontSize : 8;
}

int MainFrameViewMode(int device) {
    const CMainFrame* frame = TheMainFrame();
    return frame != nullptr ? frame->m_Device[ClampDeviceIndex(device)].nViewMode : 0;
}

DeviceRecord MainFrameDevice(int device) {
    const CMainFrame* frame = TheMainFrame();
    return frame != nullptr ? frame->m_Device[ClampDeviceIndex(device)] : DeviceRecord{};
}

int MainFrameFeederCount(int device) {
    const CMainFrame* frame = TheMainFrame();
    return frame != nullptr ? frame->FeederCount(device) : 0;
}

std::string MainFrameConfigFile() {
    const CMainFrame* frame = TheMainFrame();
    return frame != nullptr ? frame->m_strConfigFile : std::string();
}
