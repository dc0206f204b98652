#pragma once
// The factory view of the 3100 meter (view kind 43; the spare kind 26 opens the same
// view): the calibration page and the energy page on the factory view host.

#include "factory/DlgEnergy3100.h"
#include "factory/DlgSettingORVI3100_QUON_Sheet_CAL.h"
#include "factory/FactoryViewHost.h"

class CDlgSettingORVI3100_QUON_Sheet : public CFactoryViewHost {
    Q_OBJECT
public:
    explicit CDlgSettingORVI3100_QUON_Sheet(QWidget* parent = nullptr);
};
