// The territory list: one row per territory with its active mark, number,
// name, fill, object count and the chosen statistics. The same control
// serves the Territory Manager pane, where every change is an undoable
// change of the document's record followed by a legend rebuild, and the
// "Territories" page of the sheet, where changes go to the sheet's edit
// copy only and the manager-only commands do nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "shell/EditListCtrl.h"
#include "win/types.h"

class CPlotDoc;
class CWksDoc;
class PlotLayer;
class TerritoryMapData;

// The discrete colours of "Interpolate Fills" (0x00BBGGRR).
extern const COLORREF kTerritoryDiscreteColors[25];

class CTerritoryListCtrl : public CEditListCtrl {
 public:
  // In the manager the list shows the current document's active layer; on
  // a page it shows the edit copy given.
  CTerritoryListCtrl() = default;
  void AttachEditCopy(TerritoryMapData* edit, PlotLayer* layer)
  {
    m_edit = edit;
    m_layer = layer;
    m_inManager = false;
  }
  void AttachDocument(CPlotDoc* doc)
  {
    m_doc = doc;
    m_inManager = true;
  }
  bool InManager() const { return m_inManager; }

  // The record the list shows, or null; its document (manager) or null.
  TerritoryMapData* GetTerritoryData() const;
  CPlotDoc* GetDocument() const;
  PlotLayer* GetLayer() const;

  // The column captions from 4 on ("Left Limit" ..., "Sum(Column C)" ...).
  static std::vector<std::string> StatisticCaptions(const TerritoryMapData& data, CWksDoc* linked);
  // The texts of one row: "Active" number, name, fill ("NONE" without a
  // pattern, else empty: the swatch), count, and (count not 0) the
  // statistics.
  std::vector<std::string> RowTexts(int row) const;
  // The base columns "Active", "Name", "Fill", "Counts".
  void SetupBaseColumns();
  // The statistic columns from 4 on (withData: the captions; else none).
  bool SetupColumns(CWksDoc* linked, const TerritoryMapData* data, bool withData);
  // Refills the rows from the record.
  void FillList(CWksDoc* linked, const TerritoryMapData* data);
  void ClearList();

  // Left button in column 0: the row becomes the active territory.
  void SetActiveTerritory(int row);
  // The end of an edit: kind 0 the active mark, kind 1 the name (31
  // characters kept). In the manager one undo step "Map".
  void OnItemChanged(int kind, int row, const char* text);
  // Ctrl-click on a fill: the spectra's nodes at row / (count - 1) take the
  // colours and the fills are interpolated; in the manager one undo step.
  void RecolourSpectraAt(int row, COLORREF foreground, COLORREF background);
  // The fill of a row changed (double click in column 2).
  void SetTerritoryFill(int row, const FILLBUNDLE& fill);

  // Manager-only commands (nothing on a page).
  bool OnTerritoryRecords();                 // 1203
  bool OnSaveTerritoryAssignments();         // 1308
  bool OnCombineTerritoryAreas();            // 1307
  void OnInterpolateFills();                 // 1278

  // The manager's context menu 125 at a screen point; the chosen command
  // goes to the frame (the map view handles them). Nothing on a page.
  // Answers the command chosen, 0 for none.
  UINT ShowContextMenu(POINT screen);
  // The menu resource of the manager (menu 125), registered once.
  static void RegisterContextMenu();
  // The fill swatches: the cell of column 2 drawn with the territory's
  // fill ("NONE" is left to the list), for the list's cell painter.
  bool PaintFillCell(int row, int width, int height, std::vector<uint32_t>& pixels) const;

  void OnLButtonDown(UINT nFlags, POINT point);
  void OnRButtonDown(UINT nFlags, POINT point);
  LRESULT OnRButtonUpMsg(WPARAM wParam, LPARAM lParam);
  void OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
  void OnLButtonDblClk(UINT nFlags, POINT point);
  void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  // What the page does after its edit copy changed (a page's handler).
  void (*onChanged)(void* context) = nullptr;
  void* changedContext = nullptr;
  DECLARE_MESSAGE_MAP()

 private:
  // In the manager: the inspector's pending edits land and the current
  // tool ends (the add-to-territory tool stays); false when the tool will
  // not end, and the action is dropped.
  bool BeginManagerAction();
  // Opens the manager's undo step with the pane marker; false on a page.
  bool BeginManagerStep();
  void EndManagerStep(bool keep);

  TerritoryMapData* m_edit = nullptr;
  PlotLayer* m_layer = nullptr;
  CPlotDoc* m_doc = nullptr;
  bool m_inManager = false;
};
