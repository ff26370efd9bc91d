// Regions made from existing enclosed objects (areas, rectangles, squares
// and circles): copies of the selected ones ("By Current Selection", dialog
// 663) or of the one carrying a primary ID.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "attributes/DialogBases.h"

class CPlotDoc;
class DisplayObject;

// The region copy of an enclosed object in the active layer (recorded for
// undo, drawn); null for another kind or when it cannot be made.
DisplayObject* CreateRegionCopy(CPlotDoc* doc, DisplayObject* source);
// One undo step "Creation": old regions removed unless regions are added,
// a copy of every selected enclosed object, the sources removed with the
// delete flag. The number of selected objects.
int CreateRegionsFromSelection(CPlotDoc* doc, bool deleteUsed);
// The region of the first enclosed object whose PID label text is the text
// (case-sensitive), or null.
DisplayObject* DefineRegionByPID(CPlotDoc* doc, const char* pid, bool deleteUsed);
// Command 1280: dialog 663, then CreateRegionsFromSelection.
bool RegionsBySelectionCommand(CPlotDoc* doc);

class CRegionsBySelectionDlg : public CLXDialog {
  DECLARE_DYNAMIC(CRegionsBySelectionDlg)
 public:
  explicit CRegionsBySelectionDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  bool m_deleteUsed = false;
};

// Dialog 564 (command 1128): the visible enclosed objects of the active
// layer, sorted by their ID texts; OK makes a region of every highlighted
// one in one undo step "Creation" (old regions removed unless regions are
// added), removing the sources with the delete flag (check box 101).
class CRegionsByPIDDlg : public CLXDialog {
  DECLARE_DYNAMIC(CRegionsByPIDDlg)
 public:
  explicit CRegionsByPIDDlg(CPlotDoc* doc, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  bool m_deleteUsed = false;
  // The objects listed, in the list's order, with their texts.
  const std::vector<std::pair<DisplayObject*, std::string>>& Entries() const { return m_entries; }

 private:
  CPlotDoc* m_doc;
  std::vector<std::pair<DisplayObject*, std::string>> m_entries;
};
// Command 1128's rule: an unlocked active layer that is no prism or
// cartogram layer and holds an area, rectangle, square or circle, with no
// inset active.
bool CanDefineRegionsByPID(CPlotDoc* doc);
