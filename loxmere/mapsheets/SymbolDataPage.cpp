#include "mapsheets/SymbolDataPage.h"

#include "document/PlotLayer.h"
#include "linkcommands/DataPage.h"
#include "maps/SymbolMapSheet.h"
#include "mapsheets/DataPageVariable.h"
#include "thematic/SharedRecords.h"
#include "thematic/SymbolRecords.h"

namespace {

class CSymbolDataPage : public CDataPage {
 public:
  explicit CSymbolDataPage(CSymbolMapSheet* sheet) : m_sheet(sheet)
  {
    m_onChange = [this](int) { TakeSymbolDataPage(this, m_sheet); };
  }
  CSymbolMapSheet* m_sheet;
};

}  // namespace

CPropertyPage* MakeSymbolDataPage(CSymbolMapSheet* sheet) { return new CSymbolDataPage(sheet); }

void LoadSymbolDataPage(CPropertyPage* p, CSymbolMapSheet* sheet)
{
  auto* page = static_cast<CSymbolDataPage*>(p);
  const SymbolMapData* r = sheet->GetEditCopy();
  page->SetLayer(sheet->GetLayer());
  page->LoadFromLayer();
  page->m_idColumn = sheet->m_idColumn;
  page->m_valueColumn = r->variable.column;
  page->m_flags = static_cast<WORD>(r->variable.options & (DPF_GLOBAL | DPF_USER_LIMITS | DPF_ABSOLUTE));
  page->m_userMin = sheet->m_userMin;
  page->m_userMax = sheet->m_userMax;
}

bool TakeSymbolDataPage(CPropertyPage* p, CSymbolMapSheet* sheet)
{
  auto* page = static_cast<CSymbolDataPage*>(p);
  if (page->GetSafeHwnd() && !page->UpdateData(TRUE))
    return false;
  SymbolMapData* r = sheet->GetEditCopy();
  bool changed = sheet->m_idColumn != page->m_idColumn;
  if (page->m_flags & DPF_USER_LIMITS)
    changed = changed || sheet->m_userMin != page->m_userMin || sheet->m_userMax != page->m_userMax;
  changed = TakeDataPageVariable(*page, &r->variable) || changed;
  sheet->m_idColumn = page->m_idColumn;
  if (page->m_flags & DPF_USER_LIMITS) {
    sheet->m_userMin = page->m_userMin;
    sheet->m_userMax = page->m_userMax;
  }
  if (changed)
    sheet->EnableOkAndApply(sheet->ComputeDataRange(true));
  return true;
}

void DestroySymbolDataPage(CPropertyPage* page) { delete static_cast<CSymbolDataPage*>(page); }
