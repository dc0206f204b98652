#include "app/DeviceView.h"

#include "app/AppGlobals.h"
#include "app/ORVI_UtilityDoc.h"

CDeviceView::CDeviceView(int viewKind, QWidget* parent)
    : QWidget(parent), m_nDevice(ClampDeviceIndex(g_nSelectDevice)), m_nViewKind(viewKind) {
    TheDocument().Register(this, m_nDevice, m_nViewKind);
}

CDeviceView::~CDeviceView() { TheDocument().Unregister(this, m_nDevice, m_nViewKind); }
