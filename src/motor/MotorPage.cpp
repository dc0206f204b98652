// Tabs whose pages are not part of the program yet show an empty page. Each
// function is replaced by the page's own when that page joins.

#include "motor/MotorPage.h"

CMotorPage* CreateDiagnosticMeasurementPage(QWidget* parent) { return new CMotorPage(parent); }
CMotorPage* CreateMotorAndAlarmPage(QWidget* parent) { return new CMotorPage(parent); }
CMotorPage* CreatePhaseOrderPage(QWidget* parent) { return new CMotorPage(parent); }
CMotorPage* CreatePhysicalParamsPage(QWidget* parent) { return new CMotorPage(parent); }
CMotorPage* CreateVectorPage(QWidget* parent) { return new CMotorPage(parent); }
