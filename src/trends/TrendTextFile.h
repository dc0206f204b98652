#pragma once
// Hourly text records of the real-time trend panels: one file per device, panel
// and clock hour in "Trend" under the current directory, one line per panel tick
// with the tick's time and the panel's ten texts.

#include <array>
#include <ctime>
#include <filesystem>
#include <string>

namespace orvi {

constexpr int TREND_TEXT_FIELDS = 10;
constexpr int TREND_TEXT_PANELS = 4;

// "Trend/05_Trend_03_20240315_09.txt" for device 4, panel 3, 15 March 2024 09:xx.
// An empty path for a panel outside 1..4.
std::filesystem::path TrendTextFileName(int device, int panel, const std::tm& local);

// "094107,231.52,230.98,0.00,,,,,,,\r\n": the time, then ten times a comma and a text.
std::string TrendTextLine(const std::tm& local, const std::array<std::string, TREND_TEXT_FIELDS>& texts);

// Appends the tick's line to its file (created when missing; the folder is not
// created), whole or not at all: a line cut short by a full disk is taken back.
// Returns false when the file could not be opened or written; the failure goes
// to WriteFailures() (said once per device and cause until a line is written).
bool AppendTrendTextLine(int device, int panel, const std::tm& local,
                         const std::array<std::string, TREND_TEXT_FIELDS>& texts);

}  // namespace orvi
