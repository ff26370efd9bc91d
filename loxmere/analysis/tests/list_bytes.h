// The stored bytes of a display list but for the selection (undo brings
// objects back unselected): the selection bits are cleared while it is
// written and set again after.
#pragma once

#include <vector>

#include "document/tests/doc_test_support.h"
#include "objects/DisplayList.h"

namespace lxtest {

inline std::vector<unsigned char> BytesIgnoringSelection(CDisplayList& list)
{
  std::vector<DisplayObject*> selected;
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    DisplayObject* o = list.GetNextObject(pos);
    if (o->IsSelected()) selected.push_back(o);
    o->m_flags &= ~DOF_SELECTED;
  }
  list.MarkSelectionStale();
  list.GetSelectedCount();
  auto bytes = WriteList(list, false);
  for (DisplayObject* o : selected) o->m_flags |= DOF_SELECTED;
  list.MarkSelectionStale();
  return bytes;
}

}  // namespace lxtest
