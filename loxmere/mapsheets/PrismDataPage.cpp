#include "mapsheets/PrismDataPage.h"

#include "document/PlotLayer.h"
#include "linkcommands/DataPage.h"
#include "maps/PrismMapSheet.h"
#include "mapsheets/DataPageVariable.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "thematic/SharedRecords.h"

namespace {

class CPrismDataPage : public CDataPage {
 public:
  explicit CPrismDataPage(CPrismMapSheet* sheet) : m_sheet(sheet)
  {
    m_onChange = [this](int kind) {
      if (TakePrismDataPage(this, m_sheet)) m_sheet->OnDataPageChange(kind);
    };
  }
  CPrismMapSheet* m_sheet;
};

}  // namespace

CPropertyPage* MakePrismDataPage(CPrismMapSheet* sheet) { return new CPrismDataPage(sheet); }

void LoadPrismDataPage(CPropertyPage* p, CPrismMapSheet* sheet)
{
  auto* page = static_cast<CPrismDataPage*>(p);
  const PrismMapData* r = sheet->GetEditCopy();
  page->SetLayer(sheet->GetLayer());
  page->LoadFromLayer();
  page->m_idColumn = sheet->m_idColumn;
  page->m_valueColumn = r->variable.column;
  page->m_flags = static_cast<WORD>(r->variable.options & (DPF_GLOBAL | DPF_USER_LIMITS | DPF_ABSOLUTE));
  page->m_userMin = sheet->m_userMin;
  page->m_userMax = sheet->m_userMax;
}

bool TakePrismDataPage(CPropertyPage* p, CPrismMapSheet* sheet)
{
  auto* page = static_cast<CPrismDataPage*>(p);
  if (page->GetSafeHwnd() && !page->UpdateData(TRUE)) return false;
  PrismMapData* r = sheet->GetEditCopy();
  bool changed = sheet->m_idColumn != page->m_idColumn;
  if (page->m_flags & DPF_USER_LIMITS)
    changed = changed || sheet->m_userMin != page->m_userMin || sheet->m_userMax != page->m_userMax;
  changed = TakeDataPageVariable(*page, &r->variable) || changed;
  sheet->m_idColumn = page->m_idColumn;
  if (page->m_flags & DPF_USER_LIMITS) {
    sheet->m_userMin = page->m_userMin;
    sheet->m_userMax = page->m_userMax;
  }
  if (changed) sheet->EnableOkAndApply(sheet->ComputeDataRange(true));
  return true;
}

void DestroyPrismDataPage(CPropertyPage* page) { delete static_cast<CPrismDataPage*>(page); }
