/*
 * Creates the settings pages behind plain functions, so callers need just a forward declaration of
 * CSettingPage and none of the page headers.
 */
#include "settings/SettingPages.h"

#include "settings/DlgSettingORVI3100_Sheet_Feeder.h"
#include "settings/DlgSettingORVI3100_Sheet_Main.h"
#include "settings/DlgSettingORVI3500_Sheet_Feeder.h"
#include "settings/DlgSettingORVI3500_Sheet_Main.h"
#include "settings/DlgSettingORVI3600_Sheet_Feeder.h"
#include "settings/DlgSettingORVI3600_Sheet_Main.h"
#include "settings/DlgSettingORVI3500_Sheet_Main_3512.h"
#include "settings/DlgSettingORVI3512_Sheet_Feeder.h"
#include "settings/SettingPage.h"

// These functions pass no parent, so the caller has to give the page one or delete it. They do not
// start it either: m_nDevice must be set and OnInitDialog called afterwards, in that order.
CSettingPage* NewDlgSettingORVI3100_Sheet_Main() { return new CDlgSettingORVI3100_Sheet_Main; }
CSettingPage* NewDlgSettingORVI3100_Sheet_Feeder() { return new CDlgSettingORVI3100_Sheet_Feeder; }
CSettingPage* NewDlgSettingORVI3500_Sheet_Main() { return new CDlgSettingORVI3500_Sheet_Main; }
CSettingPage* NewDlgSettingORVI3500_Sheet_Feeder() { return new CDlgSettingORVI3500_Sheet_Feeder; }
CSettingPage* NewDlgSettingORVI3500_Sheet_Main_3512() { return new CDlgSettingORVI3500_Sheet_Main_3512; }
CSettingPage* NewDlgSettingORVI3512_Sheet_Feeder() { return new CDlgSettingORVI3512_Sheet_Feeder; }
CSettingPage* NewDlgSettingORVI3600_Sheet_Main() { return new CDlgSettingORVI3600_Sheet_Main; }
CSettingPage* NewDlgSettingORVI3600_Sheet_Feeder() { return new CDlgSettingORVI3600_Sheet_Feeder; }
