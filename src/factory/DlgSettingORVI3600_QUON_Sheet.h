#pragma once
// The factory view of the 3600 meter (view kind 54): the calibration page, the
// energy page and the demand page on the factory view host; the export energy
// page is created without a tab.

#include "factory/DlgDemandPages.h"
#include "factory/DlgEnergy3600.h"
#include "factory/DlgSettingORVI3600_QUON_Sheet_CAL.h"
#include "factory/FactoryViewHost.h"

class CDlgSettingORVI3600_QUON_Sheet : public CFactoryViewHost {
    Q_OBJECT
public:
    explicit CDlgSettingORVI3600_QUON_Sheet(QWidget* parent = nullptr);
};
