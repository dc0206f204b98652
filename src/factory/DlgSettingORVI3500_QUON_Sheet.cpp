/*
 * Hands the view host a table of the 3500's four pages, of which only the calibration page has its
 * flag set to true, and keeps a pointer to each page under its own type.
 */
#include "factory/DlgSettingORVI3500_QUON_Sheet.h"

#include "app/ViewKinds.h"
#include "factory/FactoryPage.h"

namespace {

using Host = CFactoryViewHost;
using L = Host::PageLayout;
// Positions 0 to 3 are what Page() is asked for below. The static_casts do not check the type, so
// an entry moved here without its cast would leave a pointer of the wrong class.
const Host::PageSpec PAGES[] = {
    {TAB_3500_CALIBRATION, true, CreateFactoryPageWidget<CDlgSettingORVI3500_QUON_Sheet_CAL>, L::Calibration},
    {TAB_3500_IMPORT_KWH, false, CreateFactoryPageWidget<CDlgSettingORVI3500_QUON_Sheet_KWH>, L::Energy},
    {TAB_3500_EXPORT_KWH, false, CreateFactoryPageWidget<CDlgSettingORVI3500_QUON_Sheet_KWH_EXPORT>, L::Energy},
    {TAB_3500_DEMAND, false, CreateFactoryPageWidget<CDlgSettingORVI3500_QUON_Sheet_Demand>, L::Demand},
};

}  // namespace

CDlgSettingORVI3500_QUON_Sheet::CDlgSettingORVI3500_QUON_Sheet(QWidget* parent)
    : CFactoryViewHost(VIEW_FACTORY_3500, "CDlgSettingORVI3500_QUON_Sheet", PAGES, parent),
      m_pageCalibration(static_cast<CDlgSettingORVI3500_QUON_Sheet_CAL*>(Page(0))),
      m_pageKwh(static_cast<CDlgSettingORVI3500_QUON_Sheet_KWH*>(Page(1))),
      m_pageKwhExport(static_cast<CDlgSettingORVI3500_QUON_Sheet_KWH_EXPORT*>(Page(2))),
      m_pageDemand(static_cast<CDlgSettingORVI3500_QUON_Sheet_Demand*>(Page(3))) {}
