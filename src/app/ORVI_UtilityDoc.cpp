/*
 * Finds open views by device index and kind in one process-wide table, where lookup, registration
 * and removal share a single range check, so a bad index reads as no view and writes nothing.
 */
#include "app/ORVI_UtilityDoc.h"

namespace {
bool InRange(int device, int kind) { return device >= 0 && device < MAX_DEVICE && kind >= 0 && kind < VIEW_KIND_COUNT; }
}  // namespace

CDeviceView* CORVI_UtilityDoc::View(int device, int kind) const {
    return InRange(device, kind) ? m_pView[device][kind] : nullptr;
}

void CORVI_UtilityDoc::Register(CDeviceView* view, int device, int kind) {
    if (InRange(device, kind)) m_pView[device][kind] = view;
}

void CORVI_UtilityDoc::Unregister(const CDeviceView* view, int device, int kind) {
    // The comparison matters when a newer view has taken the slot: removing the older one then
    // leaves the newer entry in place.
    if (InRange(device, kind) && m_pView[device][kind] == view) m_pView[device][kind] = nullptr;
}

int CORVI_UtilityDoc::OpenViewCount() const {
    int count = 0;
    for (const auto& device : m_pView)
        for (const CDeviceView* view : device) count += view != nullptr;
    return count;
}

CORVI_UtilityDoc& TheDocument() {
    static CORVI_UtilityDoc doc;
    return doc;
}

bool IsViewOpen(int device, int kind) { return TheDocument().View(device, kind) != nullptr; }
