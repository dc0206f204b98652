#pragma once
// How views reach the main frame: the application's top-level CMainFrame, the
// owner of the device list, the grid font size and the feeder counts.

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
