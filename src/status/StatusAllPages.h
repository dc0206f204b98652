#pragma once
// The pages of the "Status All" sheets: one function per tab, each making the
// (not yet initialised) page object of its tab. The sheets call them in tab order,
// give each page its device and then let it build itself.
//
// A tab whose page class is not in the program yet gets a placeholder page with the
// tab's timer; adding the page class means changing that one function to return it.

class CStatusAllPage;

// 3100 ("Status All    " ... "Simple Data   ")
CStatusAllPage* NewDlgStatusAllORVI3100_SheetAll();
CStatusAllPage* NewDlgStatusAllORVI3100_SheetSimple();
CStatusAllPage* NewDlgStatusAllORVI3100_SheetTotal();
CStatusAllPage* NewDlgStatusAllORVI3100_SheetR();
CStatusAllPage* NewDlgStatusAllORVI3100_SheetS();
CStatusAllPage* NewDlgStatusAllORVI3100_SheetT();
CStatusAllPage* NewDlgStatusAllORVI3100_SheetSimpleTobrel();

// 3500 ("Status All    " ... "Status Min Max")
CStatusAllPage* NewDlgStatusAllORVI3500_SheetAll();
CStatusAllPage* NewDlgStatusAllORVI3500_SheetSimple();
CStatusAllPage* NewDlgStatusAllORVI3500_SheetTotal();
CStatusAllPage* NewDlgStatusAllORVI3500_SheetR();
CStatusAllPage* NewDlgStatusAllORVI3500_SheetS();
CStatusAllPage* NewDlgStatusAllORVI3500_SheetT();
CStatusAllPage* NewDlgStatusAllORVI3500_SheetMinMax();  // also the 3512 sheet's seventh tab

// 3512
CStatusAllPage* NewDlgStatusAllORVI3512_SheetAll();
CStatusAllPage* NewDlgStatusAllORVI3512_SheetSimple();
CStatusAllPage* NewDlgStatusAllORVI3512_SheetTotal();
CStatusAllPage* NewDlgStatusAllORVI3512_SheetR();
CStatusAllPage* NewDlgStatusAllORVI3512_SheetS();
CStatusAllPage* NewDlgStatusAllORVI3512_SheetT();

// 3600 ("Status All    ")
CStatusAllPage* NewDlgStatusAllORVI3600_SheetAll();
