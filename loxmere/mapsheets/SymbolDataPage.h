// The symbol map sheet's "Data" page: the shared page of the data-link
// commands over the sheet's ID column, user limits and the edit copy's size
// variable; installed into the symbol sheet by InstallMapSheets.
#pragma once

class CPropertyPage;
class LXWksDoc;
class CSymbolMapSheet;

CPropertyPage* MakeSymbolDataPage(CSymbolMapSheet* sheet);
void LoadSymbolDataPage(CPropertyPage* page, CSymbolMapSheet* sheet);
// The page's choices into the sheet; a change of the variable, its flags or
// limits computes the size range again. False when the page refuses its
// data (the sheet stays open).
bool TakeSymbolDataPage(CPropertyPage* page, CSymbolMapSheet* sheet);
void DestroySymbolDataPage(CPropertyPage* page);
// The worksheet the page shows (another data file once one was chosen).
LXWksDoc* SymbolDataPageWorksheet(CPropertyPage* page);
// The page's data file, ID column, limits and variable into the layer.
void ApplySymbolDataPage(CPropertyPage* page);
