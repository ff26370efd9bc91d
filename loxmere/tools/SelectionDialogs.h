// The dialogs that act on the active layer's selection: Select by kind
// (563, command 1014), Select/Deselect from List (562, command 1016 and the
// refined block selection), Move or Copy to Layer (529, commands 1011 and
// 1012) and Rotate (558, command 1074); and the objects' list view that the
// list dialogs share.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "VoDivUze3/SpinCtrls.h"
#include "attributes/DialogBases.h"
#include "win/types.h"

class CDisplayList;
class CListCtrl;
class CPlotDoc;
class DisplayObject;
class PlotLayer;

// ---- the objects' list view --------------------------------------------------

// One listed object and the text it is sorted by.
using ObjectListEntry = std::pair<DisplayObject*, std::string>;
// Grid lines and the columns "PID", "SID", "Attrib 1" and "Attrib 2" of the
// widths given in average character widths of the dialog's font.
void SetupObjectListColumns(CWnd* dialog, CListCtrl* list, int pidWidth, int sidWidth, int attrib1Width,
                            int attrib2Width);
// Inserts the object at its place in ascending byte order of its ID text
// (the PID label's text, else its reference point in braces); an equal text
// goes before the first equal one. False (nothing inserted) without a text.
bool InsertObjectEntrySorted(std::vector<ObjectListEntry>& entries, DisplayObject* object);
// The row of an entry: its text, SID text, Attribute 1 and Attribute 2,
// the entry's object as the item data.
int AddObjectListItem(CListCtrl* list, const ObjectListEntry& entry, int index);

// ---- Select by kind ------------------------------------------------------------

// The kinds of the Select dialog's boxes from the selArea ... selScale
// settings (PID and SID labels off by default).
DWORD ReadSelectKindMask();

class CSelectByKindDlg : public CLXDialog {
  DECLARE_DYNAMIC(CSelectByKindDlg)
 public:
  explicit CSelectByKindDlg(CPlotDoc* doc, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  // The boxes into the mask and the settings, then the active layer selects
  // exactly the shown objects of those kinds.
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  DWORD m_kindMask = 0;

 private:
  CPlotDoc* m_doc;
};

// ---- Select/Deselect from List ---------------------------------------------------

enum : unsigned { SBI_DESELECT = 1, SBI_ACCUMULATIVE = 2 };

class CSelectFromListDlg : public CLXDialog {
  DECLARE_DYNAMIC(CSelectFromListDlg)
 public:
  explicit CSelectFromListDlg(CPlotDoc* doc, CWnd* parent = nullptr);
  // Every shown object of the active layer.
  void ListAllObjects();
  // The shown objects of the active layer inside the page rectangle (or
  // touching it with overlap).
  void ListObjectsInRect(const RECT& r, bool overlap);

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  // Selects or deselects the highlighted entries' objects (the flags from
  // the radio buttons and the check box, stored in sbiFlags); nothing
  // without a highlighted entry.
  void Apply();

  const std::vector<ObjectListEntry>& Entries() const { return m_entries; }
  unsigned m_flags = 2;
  bool m_selectAllAtStart = false;

 private:
  CListCtrl* List();
  CPlotDoc* m_doc;
  std::vector<ObjectListEntry> m_entries;
};

// Command 1016: nothing on an empty active layer. False when nothing ran.
bool SelectFromListCommand(CPlotDoc* doc);
// The refined block selection: the objects in the rectangle listed, every
// entry highlighted at the start.
void RefineBlockSelection(CDisplayList* list, const RECT* r, bool touch);

// ---- Move or copy to another layer ---------------------------------------------

class CMoveToLayerDlg : public CLXDialog {
  DECLARE_DYNAMIC(CMoveToLayerDlg)
 public:
  explicit CMoveToLayerDlg(CPlotDoc* doc, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

  bool m_move = false;
  // The chosen layer after OK (null: a new layer).
  PlotLayer* m_layer = nullptr;
  // The layers offered after "[New Layer]", top first.
  std::vector<PlotLayer*> m_offered;

 private:
  CPlotDoc* m_doc;
};

// Commands 1011 (copy) and 1012 (move): the dialog, then the selection to
// the chosen layer (a new one for "[New Layer]") as one undo step. False
// when cancelled or refused.
bool CopyOrMoveObjectsToLayer(CPlotDoc* doc, bool move);

// ---- Rotate ------------------------------------------------------------------

class CRotateDlg : public CLXDialog {
  DECLARE_DYNAMIC(CRotateDlg)
 public:
  explicit CRotateDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  // The angle reduced into [0, 360) and stored in arRotation; the pivot
  // flag from box 102.
  void OnOK() override;

  double m_angle = 0.0;
  bool m_aboutGroupPivot = true;

 private:
  vkc::CSpinIntCtrl m_spin;
};

// The pivot choice of the Rotate dialog, kept for the run.
bool& RotatePivotFlag();
// Commands 1074 (the dialog) and 1075 (the free rotate tool); false when
// nothing is selected (or the dialog was cancelled).
bool RotateCommand(CPlotDoc* doc, UINT commandId);
