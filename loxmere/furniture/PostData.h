// Posted data: the values of worksheet columns written as text onto the map,
// at the objects' centroids (the object's PID finds its row) or at the
// positions of two coordinate columns; each variable with its own font,
// number format and offset. The labels are drawn with the layer after its
// objects and rebuilt from the worksheet at every drawing.
//
// "P&ost Data..." (1195) edits the active layer's settings in dialog 543
// "Post Data" in one undo step "Post". The layer's ID column is changed only
// when the dialog's settings are committed: Cancel leaves it as it was.
#pragma once

#include <memory>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "VoDivUze3/SpinCtrls.h"
#include "attributes/DialogBases.h"
#include "geom/Rect.h"
#include "win/types.h"

class CProgressGDC;
class DisplayObject;
class PlotLayer;
class PostSettings;
struct PostVariable;

enum : int {
  POST_CENTER = 0,
  POST_LEFT = 1,
  POST_RIGHT = 2,
  POST_ABOVE = 3,
  POST_BELOW = 4,
  POST_USER = 5,
};

// The top-left corner of a label of w x h page units anchored at (x, y)
// (page units, y down) for the offset type; offsets in thousandths of an
// inch (x right, y up); centred: another variable of the settings is
// centred, so "Above" and "Below" leave it half a line more room.
GPOINT PostLabelCorner(const GPOINT& anchor, double w, double h, int offsetType, int offsetX, int offsetY,
                       bool centred);

// Draws (draw) or measures (into *rect) the layer's posted data. Nothing
// without settings, a linked worksheet or a boundary object in the layer's
// own display list. False when the drawing was stopped.
bool DrawPostedData(CProgressGDC* dc, PlotLayer* layer, RECT* rect, bool selectedOnly, bool draw);
// The rectangle of one object's centroid labels; false when it has none.
bool GetPostedObjectExtent(PlotLayer* layer, DisplayObject* object, RECT* out);

// The 20 default fonts of new variables.
void GetPostDefaultFont(int index, FONTBUNDLE* out);
// A variable of position index made from the stored defaults.
void LoadPostVariableDefaults(int index, PostVariable* out);

class CPostDlg : public CLXDialog {
 public:
  enum : UINT { IDD = 543 };
  enum : int {
    IDC_PID = 302,
    IDC_AVAILABLE = 101,
    IDC_ADD = 116,
    IDC_REMOVE = 117,
    IDC_VARIABLES = 100,
    IDC_TOP = 122,
    IDC_UP = 123,
    IDC_DOWN = 124,
    IDC_BOTTOM = 125,
    IDC_CENTROID = 102,
    IDC_COORDINATES = 103,
    IDC_XLABEL = 104,
    IDC_XCOLUMN = 120,
    IDC_YLABEL = 106,
    IDC_YCOLUMN = 121,
    IDC_OFFSET_TYPE = 113,
    IDC_XOFFSET_LABEL = 108,
    IDC_XOFFSET = 109,
    IDC_XSPIN = 118,
    IDC_YOFFSET_LABEL = 110,
    IDC_YOFFSET = 111,
    IDC_YSPIN = 119,
    IDC_FONT = 112,
    IDC_FORMAT = 115,
    IDC_CLEAR_ALL = 114,
    IDC_APPLY = 12321,
  };

  CPostDlg(PlotLayer* layer, CWnd* parent = nullptr);
  ~CPostDlg() override;

  // The working settings for the dialog's columns: old variables kept by
  // position, new ones from the defaults (post type 0 when columns were
  // given). With columns, the dialog's columns become the first 20 of them.
  // Null (message 5001) when they cannot be made; the dialog's working
  // settings are not replaced by this call.
  PostSettings* LoadDefaults(const PostSettings* old, const WORD* columns, int count);
  // Commits: the layer's ID column and "datPID" become the PID column, the
  // variables' defaults are stored, a copy of the working settings replaces
  // the layer's (the old ones to the undo journal); document modified.
  bool SaveDefaults();
  // "Post" with the document's bounds, the layer's extent and ID column.
  void BeginPostTransaction();

  // The dialog's state (also driven without a window by automation).
  PlotLayer* Layer() const { return m_layer; }
  int pidColumn = 0;
  std::vector<WORD> columns;
  int shown = 0;
  bool changed = false;
  // The settings' automation object moves to the new settings (a commit of
  // that object); otherwise it goes with the old ones (the user's OK).
  bool keepAutomationObject = false;
  PostSettings* Working() const { return m_working; }
  void SetWorking(PostSettings* settings);
  // The working variable the dialog shows; null while the list has no
  // selection (shown is then -1) or the working settings are short of it.
  PostVariable* ShownVariable() const;
  // Moves variable from -> to, the ones between shifting by one place.
  void MoveVariable(int from, int to);
  // Removes variable index (nothing with fewer than two).
  bool RemoveVariable(int index);
  // Appends the columns not yet posted; message 5142 past 20.
  bool AddColumns(const std::vector<WORD>& added);
  // Clears the layer's posted data in its own step "Deletion" (ends the
  // "Post" step unkept).
  void ClearAll();
  bool TransactionOpen() const { return m_transaction; }
  void EndTransaction(bool keep);

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  bool Validate();
  void ShowVariable();
  void EnableControls();
  void RefillVariables();
  void StoreOffsets();

  PlotLayer* m_layer;
  PostSettings* m_working = nullptr;
  // The offsets' spins (page lengths).
  vkc::CSpinDoubleCtrl m_xSpin, m_ySpin;
  bool m_transaction = false;
  bool m_guard = false;
};

// The command's road (batch: only the data link of a loaded document).
bool EditPostedData(PlotLayer* layer, bool batch, const char* dataPath);
// Installs command 1195, the drawing hook and the relink after loading.
void InstallPostedData();
