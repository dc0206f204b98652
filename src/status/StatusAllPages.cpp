/*
 * Allocates the page object behind a status tab and returns it as the common base class. The page
 * headers are included here because that conversion needs the full class definitions, while
 * callers get by with the base alone. No function here passes a parent or builds a grid, so the
 * caller has to take over the object, set its device and run OnInitDialog.
 */
#include "status/StatusAllPages.h"

#include "status/DlgStatusAllORVI3100_Pages.h"
#include "status/DlgStatusAllORVI3500_Pages.h"
#include "status/DlgStatusAllORVI3500_SheetMinMax.h"
#include "status/DlgStatusAllORVI3600_SheetAll.h"
#include "status/StatusAllPage.h"

CStatusAllPage* NewDlgStatusAllORVI3100_SheetAll() { return new CDlgStatusAllORVI3100_SheetAll; }
CStatusAllPage* NewDlgStatusAllORVI3100_SheetSimple() { return new CDlgStatusAllORVI3100_SheetSimple; }
CStatusAllPage* NewDlgStatusAllORVI3100_SheetTotal() { return new CDlgStatusAllORVI3100_SheetTotal; }
CStatusAllPage* NewDlgStatusAllORVI3100_SheetR() { return new CDlgStatusAllORVI3100_SheetR; }
CStatusAllPage* NewDlgStatusAllORVI3100_SheetS() { return new CDlgStatusAllORVI3100_SheetS; }
CStatusAllPage* NewDlgStatusAllORVI3100_SheetT() { return new CDlgStatusAllORVI3100_SheetT; }
CStatusAllPage* NewDlgStatusAllORVI3100_SheetSimpleTobrel() { return new CDlgStatusAllORVI3100_SheetSimpleTobrel; }

// One class serves both the 3500 and the 3512 tabs: Meter35 selects the model and Page35 the tab.
// A mixed-up pair still compiles, so check both arguments when adding a function.
CStatusAllPage* NewDlgStatusAllORVI3500_SheetAll() { return new CDlgStatusAllORVI3500_FeederPage(Meter35::M3500, Page35::All); }
CStatusAllPage* NewDlgStatusAllORVI3500_SheetSimple() { return new CDlgStatusAllORVI3500_FeederPage(Meter35::M3500, Page35::Simple); }
CStatusAllPage* NewDlgStatusAllORVI3500_SheetTotal() { return new CDlgStatusAllORVI3500_FeederPage(Meter35::M3500, Page35::Total); }
// R, S and T stand for PhaseL1, PhaseL2 and PhaseL3 in that order, here and for the 3512.
CStatusAllPage* NewDlgStatusAllORVI3500_SheetR() { return new CDlgStatusAllORVI3500_FeederPage(Meter35::M3500, Page35::PhaseL1); }
CStatusAllPage* NewDlgStatusAllORVI3500_SheetS() { return new CDlgStatusAllORVI3500_FeederPage(Meter35::M3500, Page35::PhaseL2); }
CStatusAllPage* NewDlgStatusAllORVI3500_SheetT() { return new CDlgStatusAllORVI3500_FeederPage(Meter35::M3500, Page35::PhaseL3); }
// Takes no meter argument; the 3512 sheet shows this page too, so a change to its class affects
// both models.
CStatusAllPage* NewDlgStatusAllORVI3500_SheetMinMax() { return new CDlgStatusAllORVI3500_SheetMinMax; }

CStatusAllPage* NewDlgStatusAllORVI3512_SheetAll() { return new CDlgStatusAllORVI3500_FeederPage(Meter35::M3512, Page35::All); }
CStatusAllPage* NewDlgStatusAllORVI3512_SheetSimple() { return new CDlgStatusAllORVI3500_FeederPage(Meter35::M3512, Page35::Simple); }
CStatusAllPage* NewDlgStatusAllORVI3512_SheetTotal() { return new CDlgStatusAllORVI3500_FeederPage(Meter35::M3512, Page35::Total); }
CStatusAllPage* NewDlgStatusAllORVI3512_SheetR() { return new CDlgStatusAllORVI3500_FeederPage(Meter35::M3512, Page35::PhaseL1); }
CStatusAllPage* NewDlgStatusAllORVI3512_SheetS() { return new CDlgStatusAllORVI3500_FeederPage(Meter35::M3512, Page35::PhaseL2); }
CStatusAllPage* NewDlgStatusAllORVI3512_SheetT() { return new CDlgStatusAllORVI3500_FeederPage(Meter35::M3512, Page35::PhaseL3); }

CStatusAllPage* NewDlgStatusAllORVI3600_SheetAll() { return new CDlgStatusAllORVI3600_SheetAll; }
