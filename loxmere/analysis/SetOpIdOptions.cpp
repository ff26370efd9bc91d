/*
 * Reads and writes the four identifiers of an object by number, 0 to 3, and builds their texts for
 * new objects. CIdAssigner keeps the running index between calls, so the order of the Assign calls
 * decides the numbering.
 */
#include "analysis/SetOpIdOptions.h"

#include <cstdio>

#include "objects/DL_Text.h"
#include "objects/DisplayObject.h"

namespace {

void WriteIdentifier(DisplayObject* object, int which, const std::string& text)
{
  if (which < 2)
    SetIDLabel(nullptr, object, text.c_str(), which == 0, false, nullptr);
  else if (which == 2)
    object->AssignAttrib1(text.c_str());
  else
    object->AssignAttrib2(text.c_str());
}

}  // namespace

bool GetIdentifierText(DisplayObject* object, int which, std::string& out)
{
  if (object == nullptr) return false;
  if (which < 2) {
    const DL_Text* label = which == 0 ? object->GetPIDLabel() : object->GetSIDLabel();
    // A label with empty text still counts as present, while an empty attribute below does not.
    if (label == nullptr) return false;
    out = label->m_text.c_str();
    return true;
  }
  const CString text = which == 2 ? object->GetAttrib1() : object->GetAttrib2();
  out = text.c_str();
  return !out.empty();
}

void CIdAssigner::Assign(DisplayObject* object, const std::vector<DisplayObject*>& sources, const char* combineLead)
{
  if (object == nullptr) return;
  const SetOpIdOptions& o = m_options;
  if (o.idMethod == 1) {
    const bool flags[4] = {o.setPID, o.setSID, o.setAttrib1, o.setAttrib2};
    for (int k = 0; k < 4; ++k) {
      if (!flags[k]) continue;
      std::string text = o.prefix[k];
      if (m_next != -1) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d", m_next);
        text += buf;
      }
      text += o.suffix[k];
      WriteIdentifier(object, k, text);
    }
    // One step per object, not per identifier: with start 7, prefix "A" and suffix "x", each
    // chosen identifier becomes "A7x" and the next object gets 8.
    if (m_next != -1) ++m_next;
    return;
  }
  if (o.idMethod != 2 || sources.empty()) return;
  // Method 2 ignores the set flags and treats all four identifiers.
  if (combineLead == nullptr) {
    for (int k = 0; k < 4; ++k) {
      std::string text;
      if (GetIdentifierText(sources.front(), k, text)) WriteIdentifier(object, k, text);
    }
    return;
  }
  for (int k = 0; k < 4; ++k) {
    std::string text = combineLead;
    bool any = false;
    for (DisplayObject* s : sources) {
      std::string part;
      // Sources without a value leave no gap: A, none and B give "A and B" after the lead. If none
      // has a value, nothing is written.
      if (!GetIdentifierText(s, k, part)) continue;
      if (any) text += " and ";
      text += part;
      any = true;
    }
    if (any) WriteIdentifier(object, k, text);
  }
}
