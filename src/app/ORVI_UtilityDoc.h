#pragma once
// The shared document's table of open views: which view of which device is open.
// A view stores itself at its device and kind when it is created and clears its
// slot when it is destroyed; the table never owns a view.

#include "app/ViewKinds.h"
#include "comm/Defs.h"

class CDeviceView;

class CORVI_UtilityDoc {
public:
    // The view registered at device index and kind; null when none or when an
    // index is out of range.
    CDeviceView* View(int device, int kind) const;
    // Stores view at device and kind (out-of-range indexes store nothing).
    void Register(CDeviceView* view, int device, int kind);
    // Clears the slot when it still holds view.
    void Unregister(const CDeviceView* view, int device, int kind);
    // Number of registered views.
    int OpenViewCount() const;

    CDeviceView* m_pView[MAX_DEVICE][VIEW_KIND_COUNT] = {};
};

// The program's one document.
CORVI_UtilityDoc& TheDocument();

// Whether a view is registered at that device index and kind.
bool IsViewOpen(int device, int kind);
