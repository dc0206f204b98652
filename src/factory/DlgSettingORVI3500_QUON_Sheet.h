#pragma once
// The factory view of the 3500 and 3512 meters (view kind 37): the calibration
// page, the import and export energy pages and the demand page on the factory
// view host.

#include "factory/DlgDemandPages.h"
#include "factory/DlgSettingORVI3500_QUON_Sheet_CAL.h"
#include "factory/DlgSettingORVI3500_QUON_Sheet_KWH.h"
#include "factory/FactoryViewHost.h"

class CDlgSettingORVI3500_QUON_Sheet : public CFactoryViewHost {
    Q_OBJECT
public:
    explicit CDlgSettingORVI3500_QUON_Sheet(QWidget* parent = nullptr);
};
