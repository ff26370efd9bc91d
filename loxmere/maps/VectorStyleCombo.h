// The drop-down list of the ten vector symbol styles, each item a drawn
// sample of its style: an arrow across the item pointing right.
#pragma once

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/WinDefs.h"

class CListBoxItemCanvas;

// The number of vector symbol styles.
int GetVectorStyleCount();

class CVectorStyleCombo : public CComboBox {
 public:
  // The sample of item->itemID drawn into item->rcItem: the item's
  // background (highlighted when selected, with a focus frame when
  // focused), the arrow in the item's text colour filled with the button
  // face colour.
  void DrawItem(const DRAWITEMSTRUCT& item, CListBoxItemCanvas& canvas);
  // Takes over the list id of the dialog and draws its items.
  BOOL Attach(UINT id, CWnd* parent);
  bool Attached() const { return m_attached; }

 private:
  bool m_attached = false;
};

// Subclasses the list on the first exchange; loading fills it with the ten
// (empty) items and selects the style, saving reads the selection.
void DDX_VectorStyleCombo(CDataExchange* pDX, int id, CVectorStyleCombo& combo, int& style);
