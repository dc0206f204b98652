#include "settings/SettingPages.h"

#include "settings/DlgSettingORVI3500_Sheet_Main.h"
#include "settings/SettingPage.h"

CSettingPage* NewDlgSettingORVI3100_Sheet_Main() { return new CSettingEmptyPage; }
CSettingPage* NewDlgSettingORVI3100_Sheet_Feeder() { return new CSettingEmptyPage; }
CSettingPage* NewDlgSettingORVI3500_Sheet_Main() { return new CDlgSettingORVI3500_Sheet_Main; }
CSettingPage* NewDlgSettingORVI3500_Sheet_Feeder() { return new CSettingEmptyPage; }
CSettingPage* NewDlgSettingORVI3500_Sheet_Main_3512() { return new CSettingEmptyPage; }
CSettingPage* NewDlgSettingORVI3512_Sheet_Feeder() { return new CSettingEmptyPage; }
CSettingPage* NewDlgSettingORVI3600_Sheet_Main() { return new CSettingEmptyPage; }
CSettingPage* NewDlgSettingORVI3600_Sheet_Feeder() { return new CSettingEmptyPage; }
