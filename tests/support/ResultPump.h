#pragma once
// What the main frame's result timers do, for tests that run a page against a real
// communication thread without a frame: answered reply tags become state 3, events
// are collected in order.

#include <vector>

#include "comm/DeviceState.h"
#include "comm/Queues.h"

inline void PumpResults(int device, std::vector<int>& events) {
    CommEventRecord r;
    while (g_ResultQueue[device].PopTag(r) >= 0)
        if (r.nEvent < MAX_TAG) g_nTagState[device][r.nEvent] = 3;
    while (g_ResultQueue[device].PopEvent(r) >= 0) events.push_back(r.nEvent);
}
