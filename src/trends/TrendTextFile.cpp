#include "trends/TrendTextFile.h"

#include <cstdio>
#include <fstream>

#include "comm/Defs.h"
#include "trends/TrendDatabase.h"

namespace orvi {

std::filesystem::path TrendTextFileName(int device, int panel, const std::tm& local) {
    if (panel < 1 || panel > TREND_TEXT_PANELS) return {};
    char name[64];
    std::snprintf(name, sizeof name, "%02d_Trend_%02d_%04d%02d%02d_%02d.txt", ClampDeviceIndex(device) + 1, panel,
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour);
    return std::filesystem::path(TREND_FOLDER) / name;
}

std::string TrendTextLine(const std::tm& local, const std::array<std::string, TREND_TEXT_FIELDS>& texts) {
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d", local.tm_hour, local.tm_min, local.tm_sec);
    std::string line = time;
    for (const std::string& text : texts) {
        line += ',';
        line += text;
    }
    line += "\r\n";
    return line;
}

bool AppendTrendTextLine(int device, int panel, const std::tm& local,
                         const std::array<std::string, TREND_TEXT_FIELDS>& texts) {
    const auto path = TrendTextFileName(device, panel, local);
    if (path.empty()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out) return false;
    const std::string line = TrendTextLine(local, texts);
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.close();
    return !out.fail();
}

}  // namespace orvi
