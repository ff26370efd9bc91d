// CLayerList: the ordered layers of a map document. List order is drawing
// order: the first layer is drawn first (at the back), the last on top. The
// list knows its document, the active layer (the one commands, tools and
// imports work on) and the graticule layer.
#pragma once

#include "afx/Collections.h"
#include "afx/CString.h"
#include "win/types.h"

class CArchive;
class CComboBox;
class CPlotDoc;
class PlotLayer;

class CLayerList : public CObList {
  DECLARE_SERIAL(CLayerList)
 public:
  // One default layer, inserted and active; no graticule layer.
  CLayerList();
  // An empty list without document (the undo journal holds removed layers
  // in one). Tag type only selects this constructor.
  struct EmptyTag {};
  explicit CLayerList(EmptyTag);
  ~CLayerList() override;

  void Serialize(CArchive& ar) override;

  CPlotDoc* GetDocument() const { return m_pDocument; }
  void SetDocument(CPlotDoc* doc) { m_pDocument = doc; }

  PlotLayer* GetLayerAt(POSITION pos) const;
  PlotLayer* GetNextLayer(POSITION& pos) const;
  PlotLayer* GetPrevLayer(POSITION& pos) const;
  PlotLayer* GetFirstLayer() const;
  PlotLayer* GetLastLayer() const;
  POSITION FindLayer(const PlotLayer* layer) const;

  // Removes and deletes every layer (with the document current).
  void DeleteAllLayers();

  // --- Active and graticule layer --------------------------------------------
  PlotLayer* GetActiveLayer() const { return m_pActiveLayer; }
  void SetActiveLayer(PlotLayer* layer);
  PlotLayer** ActiveLayerSlot() { return &m_pActiveLayer; }
  PlotLayer* GetGraticuleLayer() const { return m_pGraticuleLayer; }
  void SetGraticuleLayerRef(PlotLayer* layer) { m_pGraticuleLayer = layer; }
  PlotLayer** GraticuleLayerSlot() { return &m_pGraticuleLayer; }

  // --- Order and search --------------------------------------------------------
  PlotLayer* NextLayer(const PlotLayer* layer) const;
  PlotLayer* PreviousLayer(const PlotLayer* layer) const;
  PlotLayer* FindByName(const char* name) const;
  // From *position (the first layer when null) to the end, then from the
  // first up to it; the match's position is stored back.
  PlotLayer* FindUnlockedByName(const char* name, POSITION* position) const;
  bool Contains(const PlotLayer* layer) const { return FindLayer(layer) != nullptr; }
  // Walks from the last layer (fromTop) or the first: true when b is met
  // before a.
  bool IsBefore(const PlotLayer* a, const PlotLayer* b, bool fromTop) const;
  PlotLayer* FindNonPrismLayerFrom(PlotLayer* layer) const;
  bool AnyLayerHasKindZero() const;
  bool OtherLayerHasMapObjects(const PlotLayer* layer) const;
  int CountVisibleLayers() const;

  // --- Insertion and removal ---------------------------------------------------
  POSITION InsertLayer(POSITION position, PlotLayer* layer);        // after; tail when null
  POSITION InsertLayerBefore(POSITION position, PlotLayer* layer);  // before; head when null
  void RemoveAt(POSITION position);  // the layer is not deleted
  // Takes the layer out of whatever list holds it and inserts it before
  // other (mode -1) or after it (other modes); other null: head or tail.
  void MoveLayer(PlotLayer* layer, PlotLayer* other, int mode);
  bool MoveLayerBeforeAuto(PlotLayer* layer, PlotLayer* other);
  int MoveLayersAfter(CLayerList* source, PlotLayer* anchor, bool markedOnly);
  bool MoveMarkedLayers(int direction);
  bool MoveLayerStep(PlotLayer* layer, POSITION position, int direction);

  // --- Creating and deleting layers --------------------------------------------
  PlotLayer* AddLayer(const char* name, bool activate);
  // The name AddLayer gives when none is given: "Layer #" and one more than
  // the largest number after "Layer #" in the names of the layers.
  CString MakeNewLayerName() const;
  PlotLayer* RemoveLayer(PlotLayer* layer);
  PlotLayer* DeleteMarkedLayers();

  // --- Layer manager support ---------------------------------------------------
  struct ManagerRow {
    PlotLayer* layer;
    int detail;  // 0 the layer's own row, 1..n its detail rows
  };
  int CountManagerRows() const;
  bool GetManagerRowItems(int first, int count, ManagerRow* out) const;
  int CountMarkedLayers() const;
  PlotLayer* FirstMarkedLayer() const;
  void MarkAllLayers(bool mark);
  void MarkLayerRange(PlotLayer* a, PlotLayer* b);
  bool LockLayers(bool lock, bool markedOnly);
  bool ShowLayers(bool show, bool markedOnly);
  bool ToggleLayersVisible(bool markedOnly);

  // The layers from the top one down (item data: the layer), after a first
  // item "[New Layer]" (item data 0) when asked; locked layers only with
  // includeLocked, prism and cartogram layers only when asked. The active
  // layer's item is selected, else the first item.
  void FillLayerCombo(CComboBox* combo, bool includeLocked, bool includePrismAndCartogram,
                      bool newLayerEntry) const;

  void* m_pAutoLayers = nullptr;

 private:
  bool ChangeVisibility(int mode, bool markedOnly);  // 0 hide, 1 show, 2 toggle
  bool PaneShowsThisDocument() const;

  CPlotDoc* m_pDocument = nullptr;
  PlotLayer* m_pActiveLayer = nullptr;
  PlotLayer* m_pGraticuleLayer = nullptr;
};

// Makes a layer active for one operation; the destructor puts the previous
// active layer back. Nothing without a list.
class ActiveLayerScope {
 public:
  ActiveLayerScope(CLayerList* list, PlotLayer* layer);
  virtual ~ActiveLayerScope();
  ActiveLayerScope(const ActiveLayerScope&) = delete;
  ActiveLayerScope& operator=(const ActiveLayerScope&) = delete;

 private:
  CLayerList* m_pList;
  PlotLayer* m_pPrevious;
};

// Index of the item counted from the last element (0 = the top), -1 absent.
int ListIndexFromTail(const CObList* list, const CObject* item);

// Copy or move the selected objects of the active layer to the target layer
// (null: a new layer at the top, not activated), as one undo transaction.
bool CopyOrMoveObjectsToLayerAuto(PlotLayer* target, bool move);
