/*
 * Holds one global pointer to the main frame and answers the views' queries through it, or with
 * fixed defaults while it is null. The pointer does not own the frame, so a frame has to clear
 * itself before it is destroyed.
 */
#include "app/MainFrameAccess.h"

#include <atomic>

#include "comm/Defs.h"

namespace {
// Set and read on the GUI thread; atomic so a stray reader never sees a torn value.
std::atomic<MainFrameAccess*> g_frame{nullptr};
}  // namespace

MainFrameAccess* TheMainFrame() { return g_frame.load(); }

void SetMainFrame(MainFrameAccess* frame) { g_frame.store(frame); }

void ClearMainFrame(const MainFrameAccess* frame) {
    MainFrameAccess* expected = const_cast<MainFrameAccess*>(frame);
    // Swaps in null only if the pointer still equals this frame, so an old frame going late does
    // not remove its successor.
    g_frame.compare_exchange_strong(expected, nullptr);
}

int MainFrameFontSize() {
    const MainFrameAccess* frame = TheMainFrame();
    return frame != nullptr ? frame->FontSize() : 8;
}

int MainFrameViewMode(int device) { return MainFrameDevice(device).nViewMode; }

DeviceRecord MainFrameDevice(int device) {
    const MainFrameAccess* frame = TheMainFrame();
    return frame != nullptr ? frame->Device(ClampDeviceIndex(device)) : DeviceRecord{};
}

int MainFrameFeederCount(int device) {
    const MainFrameAccess* frame = TheMainFrame();
    return frame != nullptr ? frame->FeederCount(device) : 0;
}

std::string MainFrameConfigFile() {
    const MainFrameAccess* frame = TheMainFrame();
    return frame != nullptr ? frame->ConfigFile() : std::string();
}
