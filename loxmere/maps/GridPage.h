// The "Gridding" page (dialog 660) that the contour and gradient map sheets
// embed: the gridding method, the grid size, the bounds of all layers and
// keeping the options, and "Advanced &Options..." for the method's own
// options. It edits the gridding block of the sheet's edit copy; every
// accepted change sets the block's needsRegrid (flag5) and tells the owner.
#pragma once

#include <functional>
#include <string>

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
  // The duplicate rule of the output gridding (2 "First"), its tolerances
  // and whether the data are filtered by it.
  int m_duplicateRule = 2;
  double m_xTolerance = 0, m_yTolerance = 0;
  bool m_filtered = false;
};

// "Save Grids And Triangles" (dialog 673): the grid file and, for natural
// neighbour and triangulation, the triangles file are chosen, checked and
// written by gridding at once.
class CSaveGridsDlg : public CDialog {
 public:
  CSaveGridsDlg(GridSource* block, grd::CData* data, int* duplicateRule, double xTolerance, double yTolerance,
                bool* filtered, CWnd* parent);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;

 private:
  void Enable();
  GridSource* m_block;
  grd::CData* m_data;
  int* m_duplicateRule;
  double m_xTolerance, m_yTolerance;
  bool* m_filtered;
  // Names typed, not yet confirmed by a file dialog or an overwrite question.
  bool m_gridUnchecked = true, m_trianglesUnchecked = true;
  bool m_setting = false;
};

// The output files of a gridding checked before it runs: a triangles file
// (methods 7, 11, 12) and a grid file that cannot be written are 5014; one
// that is there is replaced only when the user agrees, else a file dialog
// ("Export Triangles", "Save Grid As") chooses another (the name shown in
// its window); a duplicate rule of "All" that the method refuses becomes
// "First"; the data are filtered by the rule when they are not yet, and the
// parameters validated. Abandons the command with the user exception when
// a file is refused or cancelled or the data cannot be gridded.
bool CheckGridOutputFiles(CWnd* dialog, GridSource* block, grd::CData* data, bool* gridNameUnchecked,
                          bool* trianglesNameUnchecked, int* duplicateRule, double xTolerance, double yTolerance,
                          bool* filtered, CWnd* trianglesNameWnd, CWnd* gridNameWnd, bool interactive);
// Whether a method grids every datum of a duplicate group (rule 0 "All").
bool MethodAcceptsAllDuplicates(int method);

// Grid file kinds of the export formats 0..6: 3, 0, 1, 2, 3, 3, 3.
int GridExportFormatToFileKind(int format);
// The grid format remembered as a choice in the setting (its position in
// the list of formats 1, 2, 3); the file kind of format when not set.
void ChooseRememberedGridFormat(int settingIndex, int format, int* result);
// "Save Grid As": the path (its extension following the format) and format
// chosen, one of 1, 2, 3 and 6; false when cancelled. With useRemembered
// the path and format start from the settings settingIndex (file name) and
// settingIndex + 1 (format); with settingIndex other than -1 the choice is
// remembered there.
bool SaveGridAs(CWnd* parent, CString* path, int* format, int settingIndex = -1, bool useRemembered = false);
// The output files of a new gridded map: the worksheet's path (or "out.grd"
// in the program's folder) ending "_out.dat" for format 3, else "_out.grd";
// the triangles file the same with ".vkb".
void GridOutputFileNames(const char* dataPath, const char* programFolder, int format, std::string* grid,
                         std::string* triangles);

// The method names of the page's list, by method code (0-12).
const char* GridMethodName(int method);
