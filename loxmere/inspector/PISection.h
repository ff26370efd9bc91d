// The sections of the property inspector: one titled group of rows for the
// selection of the active layer. A section keeps its own copy of the values
// it shows and a change mask (one bit per value group the user changed);
// the changed groups are written into every selected object at once ("PI
// Auto Update" on) or when the pane's Apply is pressed, one undo step
// "Edit Properties" each time.
#pragma once

#include <unordered_set>
#include <vector>

#include "VIDuvUzu/OptionTree.h"
#include "VoDivUze3/Attrib.h"

class CPlotDoc;
class DisplayObject;

// The Auto Update state of the pane ("Settings" / "PI Auto Update").
extern bool g_piAutoUpdate;

class CLXPISection : public vkpi::CPISection {
 public:
  CLXPISection(const char* title, CPlotDoc* doc);

  // The user changed the item's value: the section stores it and sets the
  // item's bits (NoteChange). The base knows no item.
  virtual void OnItemChanged(vkpi::COptionTreeItem* item) {}
  // Writes the groups of mask into one object; true when the object's
  // extent may have changed.
  virtual bool ApplyToObject(DisplayObject* object, DWORD mask) { return false; }
  // Whether a change of this selected object needs the prism map
  // recomputed (prism layers only): none for the base.
  virtual bool AffectsPrismObject(const DisplayObject* object) const { return false; }
  // Whether a change of these groups, with boundary objects selected on a
  // layer whose map is made from its objects, has that map made again
  // rather than the changed area drawn: none for the base.
  virtual bool RemakesDerivedMap(DWORD mask) const { return false; }
  bool CreateInTree(vkpi::COptionTree* tree, UINT id);
  // A section that keeps the rectangle of what it touched (labels made or
  // moved) gives it here; the apply then uses it instead of the objects'
  // bounds. Null for the others.
  virtual const RECT* GetDirtyRect() const { return nullptr; }
  virtual void ResetDirtyRect() {}
  // Whether an apply always counts as a change (kept in the undo step and
  // the document marked modified).
  virtual bool AlwaysKeepsStep() const { return false; }
  // The name (string id) of the undo step of this section's own applies.
  virtual int GetUndoNameId() const { return 7326; }

  // Builds the program's own rows (hyperlink, symbol, text, scale bar,
  // dialog button) and hands every other kind to the control.
  vkpi::COptionTreeItem* AddItem(int kind, UINT id, const char* label, const char* info, LPARAM data,
                                 vkpi::COptionTreeItem* anchor, int mode) override;

  static CLXPISection* FindSection(vkpi::COptionTree* tree, UINT id);

  // min and max in inches (times 2.54 in a centimetre document). Outside:
  // message 5051 with the limits, the old value back, false.
  bool ValidatePageLength(vkpi::COptionTreeItem* item, double value, double min, double max, bool store);
  // min <= value <= max, else message 5051 with the limits and the old
  // value back (false).
  static bool ValidateMinMax(vkpi::COptionTreeItem* item, double value, double min, double max, bool store);
  // min < value <= max, else message 5049 and the old value back.
  static bool ValidateRange(vkpi::COptionTreeItem* item, double value, double min, double max, bool store);

  DWORD GetChangeMask() const { return m_changeMask; }
  void ClearChangeMask() { m_changeMask = 0; }
  CPlotDoc* GetPlotDoc() const { return m_doc; }
  // Page units of the document: 1 inches, 2 centimetres.
  int GetPageUnits() const;

 protected:
  // Records bits as changed; with Auto Update on they are applied at once.
  void NoteChange(DWORD bits);

  CPlotDoc* m_doc;
  DWORD m_changeMask = 0;
};

// One section and the groups to write.
struct PISectionChange {
  CLXPISection* section;
  DWORD mask;
};

// Writes the changes into every selected object of the document's active
// layer in one undo step "Edit Properties" (kept only when an object was
// touched), invalidates what changed and marks the document modified. The
// sections' masks are cleared. Returns whether anything changed. With
// objects given, the changes go to those objects of the active layer
// instead of the selected ones.
bool ApplySectionChanges(CPlotDoc* doc, const std::vector<PISectionChange>& changes,
                         const std::unordered_set<const DisplayObject*>* objects = nullptr);
