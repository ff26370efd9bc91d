// The prism map sheet's "Data" page: the shared page of the data-link
// commands over the sheet's ID column, user limits and the edit copy's
// height variable; installed into the prism sheet by InstallMapSheets.
#pragma once

class CPropertyPage;
class LXWksDoc;
class CPrismMapSheet;

CPropertyPage* MakePrismDataPage(CPrismMapSheet* sheet);
void LoadPrismDataPage(CPropertyPage* page, CPrismMapSheet* sheet);
// The page's choices into the sheet; a change of the variable, its flags or
// limits computes the height range again (OK and Apply follow it). False
// when the page refuses its data (the sheet stays open).
bool TakePrismDataPage(CPropertyPage* page, CPrismMapSheet* sheet);
void DestroyPrismDataPage(CPropertyPage* page);
// The worksheet the page shows (another data file once one was chosen).
LXWksDoc* PrismDataPageWorksheet(CPropertyPage* page);
// The page's data file, ID column, limits and variable into the layer.
void ApplyPrismDataPage(CPropertyPage* page);
