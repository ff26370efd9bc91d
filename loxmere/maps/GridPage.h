// The "Gridding" page (dialog 660) that the contour and gradient map sheets
// embed: the gridding method, the grid size, the bounds of all layers and
// keeping the options, and "Advanced &Options..." for the method's own
// options. It edits the gridding block of the sheet's edit copy; every
// accepted change sets the block's needsRegrid (flag5) and tells the owner.
#pragma once

#include <functional>

#include "afx/PropSheet.h"

struct GridSource;
namespace grd {
class CData;
}

enum : int { GRID_OWNER_GRADIENT = 109, GRID_OWNER_CONTOUR = 112, GRID_OWNER_VECTOR = 113 };

class CGridPage : public CPropertyPage {
 public:
  explicit CGridPage(int ownerKind);

  // The block edited and the data its counts and ranges come from (both
  // the owner's, outliving the page's window).
  void SetBlock(GridSource* block, grd::CData* data);
  GridSource* Block() const { return m_block; }
  int OwnerKind() const { return m_owner; }

  // Offers "Triangulation with Border Color Interpolation" (the gradient map).
  bool m_allowMethod12 = false;
  // The owner's notification: the options changed (the data to be read
  // again with dataChanged; filtered anew with refilter).
  std::function<void(bool dataChanged, bool refilter)> m_onOptionsChanged;
  // Told with kind 2 when the page loads its controls.
  std::function<void(int kind)> m_onPageChange;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnKillActive() override;

  // Opens the options dialog of the block's method over the data; on OK the
  // block takes the fields and needsRegrid. False when cancelled or when
  // the method has no options dialog.
  static bool EditMethodOptions(CWnd* parent, GridSource* block, const grd::CData& data);

 private:
  void Notify(bool dataChanged, bool refilter);
  void Enable();
  void ReadCounts(bool checked);

  int m_owner;
  GridSource* m_block = nullptr;
  grd::CData* m_data = nullptr;
  bool m_firstSelection = true;
};

// "Save Grids And Triangles" (dialog 673): the grid file and, for natural
// neighbour and triangulation, the triangles file are chosen, checked and
// written by gridding at once.
class CSaveGridsDlg : public CDialog {
 public:
  CSaveGridsDlg(GridSource* block, grd::CData* data, CWnd* parent);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;

 private:
  void Enable();
  GridSource* m_block;
  grd::CData* m_data;
};

// Grid file kinds of the export formats 0..6: 3, 0, 1, 2, 3, 3, 3.
int GridExportFormatToFileKind(int format);
// "Save Grid As": the path (its extension following the format) and format
// chosen, one of 1, 2, 3 and 6; false when cancelled.
bool SaveGridAs(CWnd* parent, CString* path, int* format);

// The method names of the page's list, by method code (0-12).
const char* GridMethodName(int method);
