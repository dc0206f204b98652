#pragma once
// Device Add/Remove: after OK, the state and files kept by device index follow
// their record.

#include <chrono>
#include <string>
#include <vector>

class QMdiArea;
class QWidget;
namespace orvi {
class TrendRecorder;
}

// What the moves need of the main frame.
struct DeviceMoveContext {
    int deviceCount = 0;                           // records now in use
    int* feederCounts = nullptr;                   // per device, moved along
    orvi::TrendRecorder* trendRecorder = nullptr;  // waited for before files move
    QWidget* parent = nullptr;                     // of the message when a file could not move
    QMdiArea* childWindows = nullptr;              // the windows of the views
};

// Device Add/Remove moved records: origins[j] is the index record j had before
// (-1 for a record added), for the newCount records now in use; oldCount were
// in use before. The state kept by device index follows its record; it is
// all in one list in DeviceMoves.cpp, which is where state kept by index
// belongs when it is added: the register image slot (with settings loaded
// from a setting file), the "setting file loaded" flag, the settings pages'
// caches (3100, 3500, 3600), the feeder count (feederCounts, may be null), the
// trend time, the alarm, login and watch states and the tree's feeder choice.
// An added record (or one whose type changed) and every slot no
// record uses any more start from the start-up values (feeder count 54, trend
// time now); the request and result queues and reply tags of every index whose
// record changed are emptied. Call only while no communication thread runs.
// Returns the indexes whose record changed (moved, added or gone).
std::vector<int> MoveDeviceState(const std::vector<int>& origins, int newCount, int oldCount, int* feederCounts,
                                 std::chrono::system_clock::time_point now);

// The files kept by device number follow their device the same way: the trend
// folder "Trend/NN", the trend text files "Trend/NN_Trend_..." and the protocol
// logs "Log/NN_Log_..." (relative to the current directory) of a moved device
// are renamed to its new number; those of a device that is gone, or that are
// left at the number an added device takes, move into "Trend/Removed_<time>" and
// "Log/Removed_<time>" (time of now, local), so no device writes into or shows
// another's files and nothing is deleted. Returns false when a rename failed
// (what was renamed stays renamed); error then says what.
bool MoveDeviceFiles(const std::vector<int>& origins, int newCount, int oldCount,
                     std::chrono::system_clock::time_point now, std::string* error = nullptr);

// After an accepted Device Add/Remove, with every device disconnected: every
// window of a device whose record moved, went or changed its type is closed
// (second windows and views outside the table of open views included), and
// the state and numbered files follow the records (MoveDeviceState, MoveDeviceFiles;
// the trend recorder is waited for first). Says so when a file could not be
// moved. oldCount: the device count before the dialog. A record whose origin is
// -1 is a new device, also where the dialog kept the slot but changed its type.
void ApplyDeviceMoves(const DeviceMoveContext& frame, const std::vector<int>& origins, int oldCount);
