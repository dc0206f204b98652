#pragma once
// How views reach the main frame: the frame implements MainFrameAccess and
// hands itself to the views when it is made (SetMainFrame); the views read it
// through the functions below, which give the start-up defaults while no frame
// exists (views made without one, as in tests).

#include <string>

#include "comm/DeviceRecord.h"

class CDeviceView;

class MainFrameAccess {
public:
    // The grid font size (m_nFontSize).
    virtual int FontSize() const = 0;
    // A copy of the record of a device index in 0..199.
    virtual DeviceRecord Device(int device) const = 0;
    // The configuration file the frame reads and writes.
    virtual std::string ConfigFile() const = 0;
    // The feeder count a device reports, as the frame last read it.
    virtual int FeederCount(int device) const = 0;
    // Opens the view of a kind for the device with that number (device index + 1)
    // in a child window captioned like the last view opened with a caption, or
    // activates the open one. Returns the view, or null.
    virtual CDeviceView* OpenView(int kind, int deviceNumber) = 0;

protected:
    ~MainFrameAccess() = default;
};

// The program's main frame; null while none exists.
MainFrameAccess* TheMainFrame();

// Hands the frame to the views; null when it goes. A frame clears only itself.
void SetMainFrame(MainFrameAccess* frame);
void ClearMainFrame(const MainFrameAccess* frame);

// The grid font size of the main frame; 8, the start-up value, when there is no
// main frame.
int MainFrameFontSize();

// The View Mode (nViewMode) of a device's record; 0 (Full) when there is no main
// frame. An index outside 0..199 reads the record of device 0.
int MainFrameViewMode(int device);

// A copy of a device's record in the main frame's list; the default record when
// there is no main frame. An index outside 0..199 reads the record of device 0.
DeviceRecord MainFrameDevice(int device);

// The feeder count a device reports (its settings register, as the main frame
// last read it); 0 while unknown or when there is no main frame.
int MainFrameFeederCount(int device);

// The configuration file the main frame reads and writes; empty without a frame.
std::string MainFrameConfigFile();
