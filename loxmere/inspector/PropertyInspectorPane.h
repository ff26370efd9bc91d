// The "Property Inspector" pane of the main frame: the tree of sections for
// the selection of the current document's active layer, with Auto Update,
// Apply, Cancel and help under it.
#pragma once

#include <unordered_set>
#include <vector>

#include "VIDuvUzu/OptionTree.h"
#include "afx/Controls.h"
#include "app/MainFrame.h"
#include "inspector/AttributeSections.h"
#include "inspector/DescriptionSections.h"

class CPlotDoc;
class DisplayObject;

class CPropertyInspectorPane : public CWnd, public CPaneContents {
 public:
  CPropertyInspectorPane();
  ~CPropertyInspectorPane() override;

  enum : UINT { kTreeId = 100, kAutoUpdateId = 101, kApplyId = 102, kCancelId = 103, kHelpId = 104, kPaneId = 182 };

  // Makes the pane's windows inside the docking pane bar (its title is set
  // there too). False when the tree or a button cannot be made.
  bool CreateIn(CWnd* bar);

  // Rebuilds the sections for the document's selection (null: nothing
  // shown). Edits not yet applied are first applied to the objects they
  // were made for, so a change of selection loses none of them.
  void Refresh(CPlotDoc* doc);
  void Clear() override;
  // Applies the changed sections to the selected objects in one undo step.
  bool ApplyToSelection();
  // Every section re-reads its values; the tree is repainted.
  void UpdateAllSections();
  void MakeReadOnly();

  // What the main frame asks of its panes.
  void AttachDocument(CDocument* doc) override;
  void Refresh(bool whole) override;
  bool CancelEditing() override;
  // At idle time: when the keyboard focus went into the pane or left it,
  // the pane's caption is painted again to show it active or not.
  void UpdateCommandStates() override;

  // Sections by id (the pane's Add operations): the existing section with
  // that id, else a new one.
  CPILineSection* AddLineSection(UINT id, CPlotDoc* doc, const LINEBUNDLE& line);
  CPIFillSection* AddFillSection(UINT id, CPlotDoc* doc, const FILLBUNDLE& fill);
  CPIFontSection* AddTextSection(UINT id, CPlotDoc* doc, const FONTBUNDLE& font, const char* text, bool horizontalRow,
                                 bool verticalRow);
  CPIObjectDescriptionSection* AddObjectDescriptionSection(UINT id, CPlotDoc* doc, const char* pid, const char* sid,
                                                           const char* attrib1, const char* attrib2,
                                                           const char* hyperlink, const IdLabelPositionEntry& pidRecord,
                                                           const IdLabelPositionEntry& sidRecord);
  CPIIdPositionSection* AddIdPositionSection(UINT id, CPlotDoc* doc, const IdLabelPositionEntry& pid,
                                             const IdLabelPositionEntry& sid);

  vkpi::COptionTree& Tree() { return m_tree; }
  CButton& AutoUpdateButton() { return m_autoUpdate; }
  CButton& ApplyButton() { return m_apply; }
  CButton& CancelButton() { return m_cancel; }
  CPlotDoc* GetShownDocument() const { return m_doc; }
  CString GetTitle() const { return m_title; }
  bool HasPendingEdits() const;
  // The help context of the clicked item's section (0x50000 + its id).
  DWORD GetHelpContext() const;
  // Shows or hides the pane's five windows (the tree, Auto Update, Apply,
  // Cancel, help) together; the pane forgets its current item.
  void ShowInfoArea(bool show);
  // The tree made again at its place with or without its information area
  // (the sections of the shown document again).
  void SetInfoArea(bool show) override;
  // From the current item up to its section: that section's id + 0x50000
  // (the tree's first section when the item's is not one of the tree's);
  // 0x50000 + 182 without a current item or a section.
  DWORD GetFocusedHelpContext() const;
  DWORD PaneHelpContext() const override { return GetFocusedHelpContext(); }
  // Every row read-only, the tree repainted, Apply and Cancel disabled.
  void SetReadOnly();
  // The section with that control id, in section order; null when none.
  vkpi::COptionTreeItem* FindSection(UINT controlId) const;
  // The row last pressed or changed (the first section after a refresh).
  vkpi::COptionTreeItem* GetCurrentItem() const { return m_clicked; }
  void Layout(int cx, int cy);

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // A left press in the tree makes the row under the mouse (none below the
  // rows) the current item, the starting point of the help context.
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // The one pane of the program (null before the main frame made it).
  static CPropertyInspectorPane* GetInstance();

 private:
  void SetTitle(const char* title);
  void OnItemChanged(vkpi::COptionTreeItem* item);
  std::vector<PISectionChange> PendingChanges() const;
  void EnableApplyCancel(bool enable);
  void AddSectionsForSelection(CPlotDoc* doc);

  vkpi::COptionTree m_tree;
  CButton m_autoUpdate, m_apply, m_cancel, m_help;
  CWnd* m_bar = nullptr;
  CPlotDoc* m_doc = nullptr;
  CDocument* m_attached = nullptr;
  CString m_title;
  // The objects the sections were made for.
  std::unordered_set<const DisplayObject*> m_shownObjects;
  vkpi::COptionTreeItem* m_clicked = nullptr;
  bool m_inNotify = false;
  bool m_refreshPending = false;
  bool m_focusInside = false;  // at the last idle update
};

// With Auto Update on, whatever a section still holds is applied; otherwise
// nothing.
void CommitPropertyInspectorEdits();

class CMapApp;
struct ProgramWindows;
// Makes the pane in the main frame's "Property Inspector" docking pane as
// soon as the frame exists (after the application's own frame step).
void InstallPropertyInspector(CMapApp& app, ProgramWindows& windows);
