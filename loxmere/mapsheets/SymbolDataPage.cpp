#include "mapsheets/SymbolDataPage.h"

#include "maps/SymbolMapSheet.h"
#include "mapsheets/SheetDataPage.h"
#include "thematic/SymbolRecords.h"

using CSymbolDataPage = CSheetDataPage<CSymbolMapSheet>;

// A change the sheet took also reaches the symbol sheet itself (the angle
// column chosen again in another data file).
CPropertyPage* MakeSymbolDataPage(CSymbolMapSheet* sheet)
{
  return new CSymbolDataPage(sheet, [](CSymbolMapSheet* s, int kind) { s->OnDataPageChange(kind); });
}

void LoadSymbolDataPage(CPropertyPage* p, CSymbolMapSheet* sheet) { static_cast<CSymbolDataPage*>(p)->Load(sheet); }

bool TakeSymbolDataPage(CPropertyPage* p, CSymbolMapSheet* sheet)
{
  return static_cast<CSymbolDataPage*>(p)->Take(sheet);
}

void DestroySymbolDataPage(CPropertyPage* page) { delete static_cast<CSymbolDataPage*>(page); }

LXWksDoc* SymbolDataPageWorksheet(CPropertyPage* page) { return static_cast<CSymbolDataPage*>(page)->m_worksheet; }

void ApplySymbolDataPage(CPropertyPage* page) { static_cast<CSymbolDataPage*>(page)->ApplyToSheetLayer(); }
