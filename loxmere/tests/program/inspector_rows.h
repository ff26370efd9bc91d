// The Property Inspector's sections and rows in the program tests: a
// section found by its control id, a row's edit committed with the
// inspector applying at once, and a text typed into an edit row.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VIDuvUzu/OptionTree.h"
#include "afx/Wnd.h"
#include "inspector/PISection.h"
#include "inspector/PropertyInspectorPane.h"
#include "testmain/TestInput.h"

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

// The text typed into the edit row of the section, committed as
// CommitAtOnce does; a failure when the section or the row is not shown.
inline void CommitEditRow(UINT section, UINT row, const char* text)
{
  CLXPISection* shown = InspectorSection(section);
  ASSERT_NE(shown, nullptr) << section;
  auto* item = dynamic_cast<vkpi::COptionTreeItemEdit*>(shown->GetPropItem(row));
  ASSERT_NE(item, nullptr) << row;
  CommitAtOnce(item, [&] { item->SetWindowText(text); });
}

// The object of the given bounds (logical units) picked alone with the
// select tool: the list's selection cleared, a click at its centre in the
// map window.
template <class View, class List>
void PickAlone(View* view, List* list, RECT bounds)
{
  list->DeselectAll(false, false);
  view->UpdateWindow();
  view->LogicalToDevice(&bounds);
  Click(view, POINT{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2});
  AfxPumpMessages();
}

// The rows first to last the section shows, each "label|explanation|value",
// each expected to be read only.
inline std::vector<std::string> ReadOnlyRows(const CLXPISection* section, UINT first, UINT last)
{
  std::vector<std::string> shown;
  for (UINT id = first; section && id <= last; ++id)
    if (vkpi::COptionTreeItem* item = section->GetPropItem(id)) {
      EXPECT_TRUE(item->IsReadOnly()) << id;
      shown.push_back(std::string(item->GetLabelText().GetString()) + "|" + item->GetInfoText().GetString() + "|" +
                      item->GetValueText().GetString());
    }
  return shown;
}

}  // namespace lxtest
