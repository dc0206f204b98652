#pragma once
// The pages of the meter settings views, one function per tab. A page that is not
// part of the program yet is an empty page.

class CSettingPage;

CSettingPage* NewDlgSettingORVI3100_Sheet_Main();
CSettingPage* NewDlgSettingORVI3100_Sheet_Feeder();
CSettingPage* NewDlgSettingORVI3500_Sheet_Main();
CSettingPage* NewDlgSettingORVI3500_Sheet_Feeder();
CSettingPage* NewDlgSettingORVI3500_Sheet_Main_3512();
CSettingPage* NewDlgSettingORVI3512_Sheet_Feeder();  // on the 3500 feeder template (492)
CSettingPage* NewDlgSettingORVI3600_Sheet_Main();
CSettingPage* NewDlgSettingORVI3600_Sheet_Feeder();
