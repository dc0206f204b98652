// The factory views of the three models: each is its list of pages over the
// factory view host.

#include "app/ViewKinds.h"
#include "factory/DlgSettingORVI3100_QUON_Sheet.h"
#include "factory/DlgSettingORVI3500_QUON_Sheet.h"
#include "factory/DlgSettingORVI3600_QUON_Sheet.h"
#include "factory/FactoryPage.h"

namespace {

using Page = CFactoryViewHost::PageSpec;
using L = CFactoryViewHost::PageLayout;
template <class P>
constexpr auto Make = CreateFactoryPageWidget<P>;

// Tab label with its trailing blanks (null: created without a tab), whether it is
// the calibration tab, the page, its layout.
const Page PAGES_3100[] = {
    {"Calibration ", true, Make<CDlgSettingORVI3100_QUON_Sheet_CAL>, L::Calibration},
    {"KWH         ", false, Make<CDlgSettingORVI3100_QUON_Sheet_KWH>, L::Energy},
};
const Page PAGES_3500[] = {
    {"Calibration  ", true, Make<CDlgSettingORVI3500_QUON_Sheet_CAL>, L::Calibration},
    {"Import   kWh ", false, Make<CDlgSettingORVI3500_QUON_Sheet_KWH>, L::Energy},
    {"Export   kWh ", false, Make<CDlgSettingORVI3500_QUON_Sheet_KWH_EXPORT>, L::Energy},
    {"Demand       ", false, Make<CDlgSettingORVI3500_QUON_Sheet_Demand>, L::Demand},
};
const Page PAGES_3600[] = {
    {"Calibration  ", true, Make<CDlgSettingORVI3600_QUON_Sheet_CAL>, L::Calibration},
    {"kWh          ", false, Make<CDlgSettingORVI3600_QUON_Sheet_KWH>, L::Energy},
    {nullptr, false, Make<CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT>, L::Energy},
    {"Demand       ", false, Make<CDlgSettingORVI3600_QUON_Sheet_Demand>, L::Demand},
};

}  // namespace

CDlgSettingORVI3100_QUON_Sheet::CDlgSettingORVI3100_QUON_Sheet(QWidget* parent)
    : CFactoryViewHost(VIEW_FACTORY_3100, "CDlgSettingORVI3100_QUON_Sheet", PAGES_3100, parent) {}

CDlgSettingORVI3500_QUON_Sheet::CDlgSettingORVI3500_QUON_Sheet(QWidget* parent)
    : CFactoryViewHost(VIEW_FACTORY_3500, "CDlgSettingORVI3500_QUON_Sheet", PAGES_3500, parent) {}

CDlgSettingORVI3600_QUON_Sheet::CDlgSettingORVI3600_QUON_Sheet(QWidget* parent)
    : CFactoryViewHost(VIEW_FACTORY_3600, "CDlgSettingORVI3600_QUON_Sheet", PAGES_3600, parent) {}
