/*
 * Maps the map view's command ids to handlers of one static command target, which work on the
 * active layer's display list. Each handler looks up the document, layer or list when it runs, so
 * nothing is cached between commands. The helpers above the class pass a null along when a link of
 * that chain is absent. Delete and Align open their own undo scope and close it with whether
 * anything changed, while re-routing leaves the step to its worker. InstallEditCommands hands the
 * target to the map's command routing.
 */
#include "inspector/EditCommands.h"

#include "afx/CmdTarget.h"
#include "analysis/area.h"
#include "base/Undo.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "inspector/SelectionCommands.h"
#include "mapview/PlotView.h"
#include "mapview/SelectionHandles.h"
#include "mapview/StatusBar.h"
#include "objects/BitmapEditDlgs.h"
#include "objects/DL_Bitmap.h"
#include "objects/DisplayList.h"
#include "shell/MapApp.h"

namespace {

PlotLayer* ActiveLayer()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  return doc ? doc->GetActiveLayer() : nullptr;
}

// A null layer gives a null list, so callers need to test only this one result.
CDisplayList* ActiveList()
{
  PlotLayer* layer = ActiveLayer();
  return layer ? layer->GetDisplayList() : nullptr;
}

void ShowSelectionCount()
{
  if (CMapStatusBar* bar = GetMapStatusBar())
    bar->ShowSelectionCount();
}

// The one selected object of the active layer when it is an image.
DL_Bitmap* OnlySelectedBitmap()
{
  // The count is tested before the object is asked for, so two or more selected objects give null
  // and not just one of them. The static_cast is valid only because m_kind was checked first.
  CDisplayList* list = ActiveList();
  DisplayObject* one = list && list->GetSelectedCount() == 1 ? list->GetSelectedObject() : nullptr;
  return one && one->m_kind == DOK_BITMAP ? static_cast<DL_Bitmap*>(one) : nullptr;
}

class CEditCommands : public CCmdTarget {
 public:
  // 57632: one "Deletion" step, kept when an object went.
  void OnDelete()
  {
    PlotLayer* layer = ActiveLayer();
    if (!layer)
      return;
    // Opened only once a layer is known, so a command without one starts no step. End(false), when
    // nothing was deleted, keeps none.
    CUndoScope undo(7306);
    undo.End(DeleteSelectedObjects(layer) > 0);
  }
  // 1013, 1017, 1018: the handles hidden meanwhile (shown again, also
  // when the list throws), then the status bar's count.
  void OnSelectAll() { Select([](CDisplayList* list) { list->SelectAll(); }); }
  void OnInvertSelection() { Select([](CDisplayList* list) { list->InvertSelection(); }); }
  void OnDeselectAll() { Select([](CDisplayList* list) { list->DeselectAll(true, true); }); }

  void OnMoveToBackCmd() { ::OnMoveToBack(GetCurrentPlotDoc()); }
  void OnMoveForwardCmd() { ::OnMoveForward(GetCurrentPlotDoc()); }
  void OnMoveBackwardCmd() { ::OnMoveBackward(GetCurrentPlotDoc()); }
  void OnMoveToFrontCmd() { ::OnMoveToFront(GetCurrentPlotDoc()); }

  // 1300-1305: one "Align" step kept when an object moved.
  void OnAlign(UINT id)
  {
    // Each pair holds the two arguments of AlignSelected, and exactly one of the two is -1. Id
    // 1304 has index 4 and so passes -1 and 1.
    static const int kAlign[6][2] = {{0, -1}, {1, -1}, {2, -1}, {-1, 0}, {-1, 1}, {-1, 2}};
    CDisplayList* list = ActiveList();
    CPlotDoc* doc = GetCurrentPlotDoc();
    // The id test guards the table index below. Fewer than two selected objects end the command
    // before an undo step is opened.
    if (!list || !doc || list->GetSelectedCount() < 2 || id < 1300 || id > 1305)
      return;
    CUndoScope undo(7307);
    const int moved = list->AlignSelected(kAlign[id - 1300][0], kAlign[id - 1300][1]);
    if (moved > 0)
      doc->SetModifiedFlag(true);
    undo.End(moved > 0);
  }

  // 1324: the worker holds its own "Self-intersections" step.
  void OnReroute()
  {
    if (CDisplayList* list = ActiveList())
      RerouteSelfIntersectingAreas(list);
  }

  // 1142-1148: the image dialogs on the one selected bitmap.
  void OnBitmapFilter(UINT id)
  {
    DL_Bitmap* bitmap = OnlySelectedBitmap();
    if (!bitmap)
      return;
    CWnd* parent = AfxGetMainWnd();
    switch (id) {
      case 1142:
      case 1145:
      case 1146:
      case 1147: {
        // For 1145 to 1147 the mode is the id less 1143, so 1147 gives 4. 1142 would come out as
        // -1 and is therefore set apart.
        const int mode = id == 1142 ? 1 : int(id) - 1143;  // 1 sharpen, 2 brightness, 3 contrast, 4 saturation
        CBitmapFilterDlg dlg(bitmap, mode, parent);
        dlg.DoModal();
        break;
      }
      case 1143: {
        CBitmapMedianFilterDlg dlg(bitmap, parent);
        dlg.DoModal();
        break;
      }
      case 1144: {
        CBitmapSpatialFilterDlg dlg(bitmap, parent);
        dlg.DoModal();
        break;
      }
      case 1148: {
        // The bit count is filled in before DoModal so the dialog can use it, and the image is
        // unlocked again before the dialog starts waiting for the user. When LockImage gives null,
        // m_nBitCount stays as the dialog's constructor left it.
        CConvertImageTo8BitDepthDlg dlg(parent);
        // the image's bits per pixel, read from its header while it is locked
        if (const BITMAPINFO* info = bitmap->m_image.LockImage()) {
          dlg.m_nBitCount = info->bmiHeader.biBitCount;
          bitmap->m_image.UnlockImage();
        }
        if (dlg.DoModal() == IDOK)
          ConvertBitmapColorDepth(bitmap, dlg.m_bToGrayScale);
        break;
      }
      default:
        break;
    }
  }
  DECLARE_MESSAGE_MAP()

 private:
  template <class Operation>
  void Select(Operation operation)
  {
    CDisplayList* list = ActiveList();
    if (!list)
      return;
    {
      // The inner braces fix the order: `hidden` is destroyed at their end, before the status bar
      // is updated.
      CHideHandles hidden;
      operation(list);
    }
    ShowSelectionCount();
  }
};

BEGIN_MESSAGE_MAP(CEditCommands, CCmdTarget)
ON_COMMAND(57632, OnDelete)
ON_COMMAND(1013, OnSelectAll)
ON_COMMAND(1017, OnInvertSelection)
ON_COMMAND(1018, OnDeselectAll)
ON_COMMAND(1070, OnMoveToFrontCmd)
ON_COMMAND(1071, OnMoveToBackCmd)
ON_COMMAND(1072, OnMoveForwardCmd)
ON_COMMAND(1073, OnMoveBackwardCmd)
ON_COMMAND_RANGE(1300, 1305, OnAlign)
ON_COMMAND(1324, OnReroute)
ON_COMMAND_RANGE(1142, 1148, OnBitmapFilter)
END_MESSAGE_MAP()

CEditCommands g_editCommands;

}  // namespace

// The target has static storage, so the pointer stays valid while the program runs.
void InstallEditCommands() { AddMapCommandTarget(&g_editCommands); }
