// The data-link commands of the map windows and their dialogs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "attributes/DialogBases.h"
#include "afx/Controls.h"
#include "worksheet/LXWorksheet.h"

class CMapApp;
class PlotLayer;
class LXWksDoc;
struct ProgramWindows;

// Installs the link services, the program's worksheet windows behind the
// link library, the commands and the close question of linked worksheets.
void InstallDataLinks(CMapApp& app, ProgramWindows& windows);
// The close question on the windows' worksheet windows (done by the
// start-up step of the worksheet library, once those windows exist).
void ConnectWorksheetWindows(ProgramWindows& windows);

// The data-file dialog: the chosen files (empty: cancelled). Tests install
// their own; null: the file dialog with the worksheet formats.
using DataFileDialogFn = std::function<std::vector<std::string>(const char* title, const char* initialPath)>;
void SetDataFileDialog(DataFileDialogFn dialog);
// The data-file dialog with the title (the installed one, or the file
// dialog).
std::vector<std::string> AskDataFiles(const char* title, const char* initialPath);

// "Load Data": a data file for the active layer of the current map
// document, then its ID column; false when refused or unreadable.
bool OpenLayerDataFile(CWnd* parent);
// "Open Data File" at the path for the layer: one file linked, several
// merged one below the other into a new worksheet of the layer. path in
// (the dialog's start) and out (the file linked, or the last one merged).
bool OpenDataFileForLayer(PlotLayer* layer, CWnd* parent, char* path);
// Files read into a worksheet the user has open ("Open Data File"), or, with
// merge, merged at its active cell ("Merge Data File"); the worksheet is
// offered for saving first when it is replaced, or when two or more layers
// share it. One undo step "Data File" of the map document that links it.
bool MergeDataFileCmd(LXWksDoc* worksheet, CWnd* parent, bool merge);

// The worksheet view of the program's windows: a cell edited in it updates
// the layers linked to its worksheet.
class CLinkedWksView : public LXWksView {
  DECLARE_DYNCREATE(CLinkedWksView)
 public:
  LRESULT OnEngineNotify(int code, void* data) override;
  // "Delete Un&linked Data": the rows no linked object uses.
  void OnDeleteUnlinkedData();
  // "&Find...\tCtrl+F" and "Find Ne&xt\tCtrl+Q".
  void OnFind();
  void OnFindNext();
  // Undo and Redo of the sheet's last action: the engine changes the cells
  // back without a notice of its own, so the linked layers are told here.
  void OnUndoAndNotify();
  void OnRedoAndNotify();
  // Enter in the tool bar's "Search by ID" box (1161): the box's text,
  // remembered at the head of its list, becomes the worksheet's search text
  // and is searched for as Find Next does (asking only when the search is
  // incomplete).
  void OnSearchBox();
  // "&Merge...\tCtrl+M": data files merged at the active cell.
  void OnMergeDataFile();
  // Save is refused to a worksheet whose path names a database file: its
  // data live in the database.
  void OnUpdateSave(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()
};

// 591 "Select ID Column from Data Source": the column of the layer's IDs.
class CSelectIDColumnDlg : public CLXDialog {
 public:
  CSelectIDColumnDlg(PlotLayer* layer, CWnd* parent);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* pDX) override;

  CComboBox m_combo;

 private:
  PlotLayer* m_layer;
};

// 592 "Select Location Columns from Data Source": the location ID, X and Y
// columns of the layer's location worksheet; OK sorts it by the ID column.
class CSelectLocationColumnsDlg : public CLXDialog {
 public:
  CSelectLocationColumnsDlg(PlotLayer* layer, CWnd* parent);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* pDX) override;

  CComboBox m_id, m_x, m_y;

 private:
  PlotLayer* m_layer;
};

// "Open Location File" for the layer: 0 refused or unreadable, 1 a new
// location worksheet (or another open one showing the file), 2 the file is
// the layer's location file already. path: 256 characters in and out.
int OpenLocationFileForLayer(PlotLayer* layer, CWnd* parent, char* path, char* sheetName);
// The location file of the active layer (the pin map dialog): starts from
// the last location file; a new file then asks for its columns (592).
bool OpenLocationFile(CWnd* parent, char* path, char* sheetName);
