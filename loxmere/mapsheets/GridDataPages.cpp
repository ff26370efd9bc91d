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
