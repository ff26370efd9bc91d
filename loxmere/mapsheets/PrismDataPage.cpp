#include "mapsheets/PrismDataPage.h"

#include "maps/PrismMapSheet.h"
#include "mapsheets/SheetDataPage.h"
#include "thematic/PrismPinTerritoryRecords.h"

using CPrismDataPage = CSheetDataPage<CPrismMapSheet>;

// A change the sheet took also reaches the prism sheet itself (new classes
// for a new column, new height colours for a new range).
CPropertyPage* MakePrismDataPage(CPrismMapSheet* sheet)
{
  return new CPrismDataPage(sheet, [](CPrismMapSheet* s, int kind) { s->OnDataPageChange(kind); });
}

void LoadPrismDataPage(CPropertyPage* p, CPrismMapSheet* sheet) { static_cast<CPrismDataPage*>(p)->Load(sheet); }

bool TakePrismDataPage(CPropertyPage* p, CPrismMapSheet* sheet) { return static_cast<CPrismDataPage*>(p)->Take(sheet); }

void DestroyPrismDataPage(CPropertyPage* page) { delete static_cast<CPrismDataPage*>(page); }

LXWksDoc* PrismDataPageWorksheet(CPropertyPage* page) { return static_cast<CPrismDataPage*>(page)->m_worksheet; }

void ApplyPrismDataPage(CPropertyPage* page) { static_cast<CPrismDataPage*>(page)->ApplyToSheetLayer(); }
