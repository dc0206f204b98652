#pragma once
// How views reach the main frame: the application's top-level CMainFrame, the
// owner of the device list, the grid font size and the feeder counts.

#include <string>

#include "comm/DeviceRecord.h"

class CMainFrame;

// The program's main frame; null while none exists (views made without one, as
// in tests, fall back to the defaults below).
CMainFrame* TheMainFrame();

// The grid font size of the main frame (m_nFontSize); 8, the start-up value,
// when there is no main frame.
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
