#include "status/StatusAllPages.h"

#include "status/DlgStatusAllORVI3500_SheetMinMax.h"
#include "status/StatusAllPage.h"

namespace {
CStatusAllPage* Placeholder(int timerId) { return new CStatusAllPlaceholderPage(timerId); }
}  // namespace

CStatusAllPage* NewDlgStatusAllORVI3100_SheetAll() { return Placeholder(TIMER_STATUSALL_ALL); }
CStatusAllPage* NewDlgStatusAllORVI3100_SheetSimple() { return Placeholder(TIMER_STATUSALL_SIMPLE); }
CStatusAllPage* NewDlgStatusAllORVI3100_SheetTotal() { return Placeholder(TIMER_STATUSALL_TOTAL); }
CStatusAllPage* NewDlgStatusAllORVI3100_SheetR() { return Placeholder(TIMER_STATUSALL_PHASE1); }
CStatusAllPage* NewDlgStatusAllORVI3100_SheetS() { return Placeholder(TIMER_STATUSALL_PHASE2); }
CStatusAllPage* NewDlgStatusAllORVI3100_SheetT() { return Placeholder(TIMER_STATUSALL_PHASE3); }
CStatusAllPage* NewDlgStatusAllORVI3100_SheetSimpleTobrel() { return Placeholder(TIMER_STATUSALL_SIMPLE); }

CStatusAllPage* NewDlgStatusAllORVI3500_SheetAll() { return Placeholder(TIMER_STATUSALL_ALL); }
CStatusAllPage* NewDlgStatusAllORVI3500_SheetSimple() { return Placeholder(TIMER_STATUSALL_SIMPLE); }
CStatusAllPage* NewDlgStatusAllORVI3500_SheetTotal() { return Placeholder(TIMER_STATUSALL_TOTAL); }
CStatusAllPage* NewDlgStatusAllORVI3500_SheetR() { return Placeholder(TIMER_STATUSALL_PHASE1); }
CStatusAllPage* NewDlgStatusAllORVI3500_SheetS() { return Placeholder(TIMER_STATUSALL_PHASE2); }
CStatusAllPage* NewDlgStatusAllORVI3500_SheetT() { return Placeholder(TIMER_STATUSALL_PHASE3); }
CStatusAllPage* NewDlgStatusAllORVI3500_SheetMinMax() { return new CDlgStatusAllORVI3500_SheetMinMax; }

CStatusAllPage* NewDlgStatusAllORVI3512_SheetAll() { return Placeholder(TIMER_STATUSALL_ALL); }
CStatusAllPage* NewDlgStatusAllORVI3512_SheetSimple() { return Placeholder(TIMER_STATUSALL_SIMPLE); }
CStatusAllPage* NewDlgStatusAllORVI3512_SheetTotal() { return Placeholder(TIMER_STATUSALL_TOTAL); }
CStatusAllPage* NewDlgStatusAllORVI3512_SheetR() { return Placeholder(TIMER_STATUSALL_PHASE1); }
CStatusAllPage* NewDlgStatusAllORVI3512_SheetS() { return Placeholder(TIMER_STATUSALL_PHASE2); }
CStatusAllPage* NewDlgStatusAllORVI3512_SheetT() { return Placeholder(TIMER_STATUSALL_PHASE3); }

CStatusAllPage* NewDlgStatusAllORVI3600_SheetAll() { return Placeholder(TIMER_STATUSALL_ALL); }
