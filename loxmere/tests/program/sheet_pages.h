// The page of a property sheet that holds a control, each page shown in
// turn until it is found (pages make their controls when first shown).
#pragma once

#include "afx/PropSheet.h"
#include "afx/Wnd.h"

namespace lxtest {

inline CPropertyPage* PageHolding(CPropertySheet* sheet, int controlId)
{
  for (int i = 0; i < sheet->GetPageCount(); ++i) {
    sheet->SetActivePage(i);
    AfxPumpMessages();
    if (sheet->GetActivePage()->GetDlgItem(controlId))
      return sheet->GetActivePage();
  }
  return nullptr;
}

}  // namespace lxtest
