/*
 * Hands the view host a table of the 3600's four pages, one of them without a tab, and keeps a
 * pointer to each page under its own type.
 */
#include "factory/DlgSettingORVI3600_QUON_Sheet.h"

#include "app/ViewKinds.h"
#include "factory/FactoryPage.h"

namespace {

using Host = CFactoryViewHost;
using L = Host::PageLayout;
// The entry with a null tab still takes a position: the export page is Page(2) and demand is
// Page(3). Removing it would shift demand to 2 and break the cast below.
const Host::PageSpec PAGES[] = {
    {TAB_3600_CALIBRATION, true, CreateFactoryPageWidget<CDlgSettingORVI3600_QUON_Sheet_CAL>, L::Calibration},
    {TAB_3600_KWH, false, CreateFactoryPageWidget<CDlgSettingORVI3600_QUON_Sheet_KWH>, L::Energy},
    {nullptr, false, CreateFactoryPageWidget<CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT>, L::Energy},
    {TAB_3600_DEMAND, false, CreateFactoryPageWidget<CDlgSettingORVI3600_QUON_Sheet_Demand>, L::Demand},
};

}  // namespace

CDlgSettingORVI3600_QUON_Sheet::CDlgSettingORVI3600_QUON_Sheet(QWidget* parent)
    : CFactoryViewHost(VIEW_FACTORY_3600, "CDlgSettingORVI3600_QUON_Sheet", PAGES, parent),
      m_pageCalibration(static_cast<CDlgSettingORVI3600_QUON_Sheet_CAL*>(Page(0))),
      m_pageKwh(static_cast<CDlgSettingORVI3600_QUON_Sheet_KWH*>(Page(1))),
      m_pageKwhExport(static_cast<CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT*>(Page(2))),
      m_pageDemand(static_cast<CDlgSettingORVI3600_QUON_Sheet_Demand*>(Page(3))) {}
