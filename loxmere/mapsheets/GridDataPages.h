// The contour and gradient map sheets' "Data" page: the shared page of the
// data-link commands over the sheet's ID column, user limits and the edit
// copy's variable; installed into both sheets by InstallMapSheets.
#pragma once

class CPropertyPage;
class CGridMapSheet;

CPropertyPage* MakeGridDataPage(CGridMapSheet* sheet);
void LoadGridDataPage(CPropertyPage* page, CGridMapSheet* sheet);
// The page's choices into the sheet; a change of the variable, its flags or
// limits gathers the data again (OK and Apply follow it). False when the
// page refuses its data (the sheet stays open).
bool TakeGridDataPage(CPropertyPage* page, CGridMapSheet* sheet);
void DestroyGridDataPage(CPropertyPage* page);
// The page's choices into the layer (the value range the sheet found, or
// the user limits) and its remembered settings.
void ApplyGridDataPage(CPropertyPage* page, CGridMapSheet* sheet);
