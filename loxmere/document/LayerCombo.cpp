// The layer combo boxes of the dialogs that offer a target layer.
#include "afx/Controls.h"
#include "document/LayerList.h"
#include "document/PlotLayer.h"

// Fills a combo box with the layers of this list, walking from the tail so that the topmost layer
// is added first. Each layer row carries its PlotLayer pointer as item data; the "[New Layer]" row
// carries 0, which tells it from a real layer.
void CLayerList::FillLayerCombo(CComboBox* combo, bool includeLocked, bool includePrismAndCartogram,
                                bool newLayerEntry) const
{
  combo->ResetContent();
  if (newLayerEntry) {
    int i = combo->AddString("[New Layer]");
    combo->SetItemData(i, 0);
  }
  int selected = -1;
  for (POSITION pos = GetTailPosition(); pos;) {
    PlotLayer* layer = GetPrevLayer(pos);
    if (!includeLocked && layer->IsLocked())
      continue;
    WORD type = layer->GetMapType();
    if (!includePrismAndCartogram && (type == MAP_PRISM || type == MAP_CARTOGRAM))
      continue;
    int i = combo->AddString(layer->GetName().c_str());
    combo->SetItemDataPtr(i, layer);
    if (layer == m_pActiveLayer)
      selected = i;
  }
  // When the active layer was filtered out or there is none, row 0 is selected instead.
  combo->SetCurSel(selected >= 0 ? selected : 0);
}
