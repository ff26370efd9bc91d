// The Property Inspector's sections and rows in the program tests: a
// section found by its control id, and a row's edit committed with the
// inspector applying at once.
#pragma once

#include "afx/Wnd.h"
#include "inspector/PISection.h"
#include "inspector/PropertyInspectorPane.h"

namespace lxtest {

// The shown section of the given control id (null without the pane or the
// section).
inline CLXPISection* InspectorSection(UINT id)
{
  CPropertyInspectorPane* pane = CPropertyInspectorPane::GetInstance();
  return pane ? CLXPISection::FindSection(&pane->Tree(), id) : nullptr;
}

// `edit` sets the row's value; the row is committed with "PI Auto Update"
// on, so the change is applied at once, and the setting is put back.
template <class Edit>
void CommitAtOnce(vkpi::COptionTreeItem* row, Edit edit)
{
  const bool autoUpdate = g_piAutoUpdate;
  g_piAutoUpdate = true;
  edit();
  row->CommitChanges();
  AfxPumpMessages();
  g_piAutoUpdate = autoUpdate;
}

}  // namespace lxtest
