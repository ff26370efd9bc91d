#include "mapsheets/SymbolDataPage.h"

#include "maps/SymbolMapSheet.h"
#include "mapsheets/SheetDataPage.h"
#include "thematic/SymbolRecords.h"

using CSymbolDataPage = CSheetDataPage<CSymbolMapSheet>;

CPropertyPage* MakeSymbolDataPage(CSymbolMapSheet* sheet) { return new CSymbolDataPage(sheet); }

void LoadSymbolDataPage(CPropertyPage* p, CSymbolMapSheet* sheet) { static_cast<CSymbolDataPage*>(p)->Load(sheet); }

bool TakeSymbolDataPage(CPropertyPage* p, CSymbolMapSheet* sheet)
{
  return static_cast<CSymbolDataPage*>(p)->Take(sheet);
}

void DestroySymbolDataPage(CPropertyPage* page) { delete static_cast<CSymbolDataPage*>(page); }
