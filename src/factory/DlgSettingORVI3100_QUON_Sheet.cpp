/*
 * Hands the view host a table of the 3100's two pages and keeps a pointer to each page under its
 * own type.
 */
#include "factory/DlgSettingORVI3100_QUON_Sheet.h"

#include "app/ViewKinds.h"
#include "factory/FactoryPage.h"

namespace {

using Host = CFactoryViewHost;
// The constructor below fetches pages by position, so reordering entries means changing the Page()
// indexes and casts too.
const Host::PageSpec PAGES[] = {
    {TAB_3100_CALIBRATION, true, CreateFactoryPageWidget<CDlgSettingORVI3100_QUON_Sheet_CAL>,
     Host::PageLayout::Calibration},
    {TAB_3100_KWH, false, CreateFactoryPageWidget<CDlgSettingORVI3100_QUON_Sheet_KWH>, Host::PageLayout::Energy},
};

}  // namespace

CDlgSettingORVI3100_QUON_Sheet::CDlgSettingORVI3100_QUON_Sheet(QWidget* parent)
    : CFactoryViewHost(VIEW_FACTORY_3100, "CDlgSettingORVI3100_QUON_Sheet", PAGES, parent),
      m_pageCalibration(static_cast<CDlgSettingORVI3100_QUON_Sheet_CAL*>(Page(0))),
      m_pageKwh(static_cast<CDlgSettingORVI3100_QUON_Sheet_KWH*>(Page(1))) {}
