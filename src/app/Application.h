#pragma once
// The application: the table of view factories by view kind (filled by the
// shell's one list, RegisterViewFactories), opening device views as child windows
// of the main frame, and the program's start. The views use the first (they open
// other views through MainFrameAccess); the shell (src/shell) defines the last three.

#include <functional>
#include <optional>
#include <string>

class CDeviceView;
class CMainFrame;
class QApplication;

// Makes a new view of one kind; the view takes g_nSelectDevice as its device.
using ViewFactory = std::function<CDeviceView*()>;

// Sets the factory of a kind that has a view class (other kinds are ignored);
// an empty factory removes it. A kind without a factory opens nothing.
void SetViewFactory(int kind, ViewFactory factory);
const ViewFactory& GetViewFactory(int kind);

// Fills the factory table with the program's view classes.
void RegisterViewFactories();

// Opens the view of a kind for the device with that number (device index + 1),
// or activates it when that device's view of the kind is open. The caller selects
// the device (g_nSelectDevice) first. A new child window is captioned title, or
// without one like the last view opened with a caption. The factory views need
// the administrator login: without it "Please Admin Login" is shown and nothing
// opens. Returns the opened or activated view, or null.
CDeviceView* OpenDeviceView(int kind, CMainFrame* frame, int deviceNumber,
                            const std::optional<std::string>& title = std::nullopt);

// Font fallbacks: the faces the screens name ("Arial", "Tahoma", "Fixedsys")
// and the application's own font draw with installed faces of the same metrics,
// and every face falls back to a Korean one for device names and Korean texts.
// Called once after the application object exists, before any window.
void InstallFontFallbacks();

// The Korean face the fallbacks end in.
extern const char* const KOREAN_FONT_FAMILY;

// Sets up the application object, creates and shows the main window and runs the
// event loop. Returns the exit code.
int RunApplication(QApplication& app);
