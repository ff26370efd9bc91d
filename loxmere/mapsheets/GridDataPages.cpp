/*
 * Makes, loads, reads, applies and deletes the Data page of contour and gradient map sheets behind
 * plain page and sheet pointers. The concrete kind is found by dynamic_cast, contour first.
 * Loading and taking test only the page and cast the sheet statically, so a page must be used with
 * the kind of sheet it was made for.
 */
#include "mapsheets/GridDataPages.h"

#include "maps/ContourMapSheet.h"
#include "maps/GradientMapSheet.h"
#include "mapsheets/SheetDataPage.h"
#include "thematic/GridMapRecords.h"

namespace {

using CContourDataPage = CSheetDataPage<CContourMapSheet>;
using CGradientDataPage = CSheetDataPage<CGradientMapSheet>;

}  // namespace

// A change the sheet took also reaches the sheet's own notice (the data
// gathered again, the gridding defaults and the regrid flag).
CPropertyPage* MakeGridDataPage(CGridMapSheet* sheet)
{
  if (auto* contour = dynamic_cast<CContourMapSheet*>(sheet))
    return new CContourDataPage(contour, [](CContourMapSheet* s, int kind) { s->OnDataPageChange(kind); });
  if (auto* gradient = dynamic_cast<CGradientMapSheet*>(sheet))
    return new CGradientDataPage(gradient, [](CGradientMapSheet* s, int kind) { s->OnDataPageChange(kind); });
  // A sheet of neither kind gets no page.
  return nullptr;
}

void LoadGridDataPage(CPropertyPage* page, CGridMapSheet* sheet)
{
  if (auto* contour = dynamic_cast<CContourDataPage*>(page))
    contour->Load(static_cast<CContourMapSheet*>(sheet));
  else if (auto* gradient = dynamic_cast<CGradientDataPage*>(page))
    gradient->Load(static_cast<CGradientMapSheet*>(sheet));
}

bool TakeGridDataPage(CPropertyPage* page, CGridMapSheet* sheet)
{
  if (auto* contour = dynamic_cast<CContourDataPage*>(page)) return contour->Take(static_cast<CContourMapSheet*>(sheet));
  if (auto* gradient = dynamic_cast<CGradientDataPage*>(page))
    return gradient->Take(static_cast<CGradientMapSheet*>(sheet));
  return true;
}

void DestroyGridDataPage(CPropertyPage* page) { delete page; }

namespace {

// Without user limits the layer's value range is the variable's data range
// the sheet found.
template <class Page, class Sheet>
bool ApplyPage(CPropertyPage* page, CGridMapSheet* sheet)
{
  auto* data = dynamic_cast<Page*>(page);
  auto* owner = dynamic_cast<Sheet*>(sheet);
  // Both kinds must match before anything is touched; false lets the caller try the other pair.
  if (!data || !owner) return false;
  // This precedes the test of the flags, which are read from the page itself.
  data->LoadUnlessShown();
  if (!(data->m_flags & DPF_USER_LIMITS)) {
    data->m_userMin = owner->GetEditCopy()->variable.userMin;
    data->m_userMax = owner->GetEditCopy()->variable.userMax;
  }
  // The call takes no arguments, so the limits have to be in the page's fields by now.
  data->ApplyToLayer();
  return true;
}

}  // namespace

void ApplyGridDataPage(CPropertyPage* page, CGridMapSheet* sheet)
{
  // The gradient pair is tried only when the contour pair did not match.
  if (!ApplyPage<CContourDataPage, CContourMapSheet>(page, sheet))
    ApplyPage<CGradientDataPage, CGradientMapSheet>(page, sheet);
}
