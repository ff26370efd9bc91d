/*
 * Runs the dialogs of the map view's image commands on the selected image. Each handler fetches
 * the image again through SelectedImageObject, so no pointer is kept between commands, and a
 * command without a suitable selection does nothing. InstallImageCommands puts the one command
 * target in place.
 */
#include "tools/ImageCommands.h"

#include "afx/CmdTarget.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "objects/BitmapEditDlgs.h"
#include "objects/DL_Bitmap.h"
#include "objects/DisplayList.h"

DL_Bitmap* SelectedImageObject()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  if (!list || list->GetSelectedCount() != 1)
    return nullptr;
  DisplayObject* one = list->GetSelectedObject();
  // The kind is tested before the cast, because the display list holds objects of other kinds too.
  return one && one->m_kind == DOK_BITMAP ? static_cast<DL_Bitmap*>(one) : nullptr;
}

namespace {
class CImageCommands : public CCmdTarget {
 public:
  void OnFilter(UINT id)
  {
    DL_Bitmap* bitmap = SelectedImageObject();
    if (!bitmap)
      return;
    // The dialog mode follows from the command id: 1142 gives 1, 1145 gives 2, 1146 gives 3, and
    // the last id of the mapped ranges, 1147, gives 4.
    const int mode = id == 1142 ? 1 : id == 1145 ? 2 : id == 1146 ? 3 : 4;
    CBitmapFilterDlg dlg(bitmap, mode, nullptr);
    dlg.DoModal();
  }
  void OnMedian()
  {
    if (DL_Bitmap* bitmap = SelectedImageObject()) {
      CBitmapMedianFilterDlg dlg(bitmap, nullptr);
      dlg.DoModal();
    }
  }
  void OnSpatial()
  {
    if (DL_Bitmap* bitmap = SelectedImageObject()) {
      CBitmapSpatialFilterDlg dlg(bitmap, nullptr);
      dlg.DoModal();
    }
  }
  void OnConvertDepth()
  {
    DL_Bitmap* bitmap = SelectedImageObject();
    if (!bitmap)
      return;
    CConvertImageTo8BitDepthDlg dlg;
    {
      // The read scope ends before DoModal, so it is not held while the user has the dialog open.
      CModelReadScope read;
      const BITMAPINFO* info = bitmap->m_image.LockImage();
      dlg.m_nBitCount = info ? info->bmiHeader.biBitCount : 0;
      bitmap->m_image.UnlockImage();
    }
    if (dlg.DoModal() == IDOK)
      ConvertSelectedBitmapColorDepth(dlg.m_bToGrayScale);
  }
  void OnUpdateImage(CCmdUI* ui)
  {
    CPlotDoc* doc = GetCurrentPlotDoc();
    PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
    ui->Enable(layer && !layer->IsLocked() && layer->GetMapType() != MAP_PRISM && SelectedImageObject() != nullptr);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CImageCommands, CCmdTarget)
ON_COMMAND_RANGE(1142, 1142, OnFilter)
ON_COMMAND_RANGE(1145, 1147, OnFilter)
ON_COMMAND(1143, OnMedian)
ON_COMMAND(1144, OnSpatial)
ON_COMMAND(1148, OnConvertDepth)
ON_UPDATE_COMMAND_UI_RANGE(1142, 1148, OnUpdateImage)
END_MESSAGE_MAP()
}  // namespace

void InstallImageCommands()
{
  // Static, because the registered pointer must stay valid after this function returns; the flag
  // keeps a repeated call from registering it twice.
  static CImageCommands commands;
  static bool added = false;
  if (!added) {
    added = true;
    AddMapCommandTarget(&commands);
  }
}
