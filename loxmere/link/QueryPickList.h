// The values the query dialogs offer for a column of the layer's worksheet
// or an attribute of its map objects ("Add To Query String").
#pragma once

#include "shell/ListControlDlg.h"

class PlotLayer;

class LayerPickListSource : public IPickListSource {
 public:
  explicit LayerPickListSource(PlotLayer* layer) : m_layer(layer) {}

  bool GetUsedRange(long& firstRow, long& lastRow, int& firstCol, int& lastCol) override;
  int GetCell(long row, int col, double* number, char* text, int textSize) override;
  bool HasLayer() override;
  void GetObjectTexts(int kind, std::vector<CString>& out) override;
  void GetObjectNumbers(int kind, std::vector<double>& out) override;
  const vkc::LABELFORMAT* GetNumberFormat() override;

 private:
  PlotLayer* m_layer;
};
