// The shared "Data" page as a page of one map sheet: the sheet's ID column
// and user limits and its edit copy's variable go in and out of the page.
// Any sheet with GetLayer, GetEditCopy()->variable, m_idColumn, m_userMin,
// m_userMax, EnableOkAndApply and ComputeDataRange serves.
#pragma once

#include <functional>
#include <utility>

#include "document/PlotLayer.h"
#include "linkcommands/DataPage.h"
#include "mapsheets/DataPageVariable.h"
#include "thematic/SharedRecords.h"

template <class Sheet>
class CSheetDataPage : public CDataPage {
 public:
  // afterChange runs when the page reports a change the sheet took.
  CSheetDataPage(Sheet* sheet, std::function<void(Sheet*, int)> afterChange = {})
      : m_sheet(sheet), m_afterChange(std::move(afterChange))
  {
    m_onChange = [this](int kind) {
      if (Take(m_sheet) && m_afterChange) m_afterChange(m_sheet, kind);
    };
  }

  // The sheet's state into the page as the sheet's window opens.
  void Load(Sheet* sheet)
  {
    LoadFrom(sheet);
    m_loaded = true;
  }

  // A page its sheet's window never loaded (a script's commit of a sheet
  // without a window) takes the sheet's state now, so that the commit
  // stores the same data settings as the sheet's OK; a loaded page keeps
  // the user's choices.
  void LoadUnlessShown()
  {
    if (!m_loaded) LoadFrom(m_sheet);
  }

  // The page's choices into the layer and the settings.
  void ApplyToSheetLayer()
  {
    LoadUnlessShown();
    ApplyToLayer();
  }

  // The page's choices into the sheet; a change of the variable, its flags
  // or limits, or another data file, computes the data range again. False
  // when the page refuses its data.
  bool Take(Sheet* sheet)
  {
    if (GetSafeHwnd() && !UpdateData(TRUE)) return false;
    auto* r = sheet->GetEditCopy();
    bool changed = sheet->m_idColumn != m_idColumn || m_worksheet != m_takenWorksheet;
    m_takenWorksheet = m_worksheet;
    if (m_flags & DPF_USER_LIMITS)
      changed = changed || sheet->m_userMin != m_userMin || sheet->m_userMax != m_userMax;
    changed = TakeDataPageVariable(*this, &r->variable) || changed;
    sheet->m_idColumn = m_idColumn;
    if (m_flags & DPF_USER_LIMITS) {
      sheet->m_userMin = m_userMin;
      sheet->m_userMax = m_userMax;
    }
    if (changed) sheet->EnableOkAndApply(sheet->ComputeDataRange(true));
    return true;
  }

 private:
  void LoadFrom(Sheet* sheet)
  {
    const auto* r = sheet->GetEditCopy();
    SetLayer(sheet->GetLayer());
    LoadFromLayer();
    m_idColumn = sheet->m_idColumn;
    m_valueColumn = r->variable.column;
    m_flags = static_cast<WORD>(r->variable.options & (DPF_GLOBAL | DPF_USER_LIMITS | DPF_ABSOLUTE));
    m_userMin = sheet->m_userMin;
    m_userMax = sheet->m_userMax;
    m_takenWorksheet = m_worksheet;
  }

  Sheet* m_sheet;
  // The sheet's window loaded the page: it holds the user's choices.
  bool m_loaded = false;
  // The worksheet the sheet's ranges were last computed from.
  LXWksDoc* m_takenWorksheet = nullptr;
  std::function<void(Sheet*, int)> m_afterChange;
};
