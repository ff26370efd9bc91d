// The "Query" dialog (571) of command 1120: a Where expression built from
// the layer's worksheet columns, object attributes, operators and functions,
// the action, object kinds and zone, run by the expression query. Its
// settings live in map.set, the last fifteen expressions in the registry
// profile (section "Query", "Find0".."Find14"), and expressions in query
// files (".mqe": the line "Loxmere Query Version 1" and the Where text,
// written in text mode, so a line break of the text is stored as CR CR LF).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "VoDivUze3/OwnerDraw.h"
#include "afx/CString.h"
#include "afx/Controls.h"
#include "attributes/DialogBases.h"

class PlotLayer;
namespace vkc {
class CFontTable;
class CLineStyleTable;
class CFillPatternTable;
}  // namespace vkc

// ---- Query files and history --------------------------------------------------
// Writes the file: 5012 when it cannot be created, 5014 (and the file
// removed) when a write fails.
bool WriteQueryFile(const char* path, const char* where);
// Reads the Where text: 5015 when the file cannot be opened, 5025 when its
// first line is missing or names no version, 5073 for a version other than
// 1; where is changed only on success.
bool ReadQueryFile(const char* path, CString& where);

constexpr int kQueryHistorySize = 15;
// The history of the profile, most recent first.
std::vector<CString> LoadQueryHistory();
void SaveQueryHistory(const std::vector<CString>& history);
// The text trimmed at both ends goes to the front; an equal entry leaves,
// the history keeps 15 entries. A blank text changes nothing.
void AddToQueryHistory(std::vector<CString>& history, const char* text);

// The file chooser of the Load and Save buttons (tests install their own;
// null: the program's file dialogs with filter 7081). True with the path.
using QueryFileDialogFn = std::function<bool(bool save, CString& path)>;
void SetQueryFileDialog(QueryFileDialogFn dialog);

// ---- Dialogs ------------------------------------------------------------------
class CQueryDlgBase : public CLXDialog {
 public:
  CQueryDlgBase(UINT id, CWnd* parent);

  PlotLayer* m_layer = nullptr;
  int m_action = 0;
  int m_zone = 3;
  WORD m_kindMask = 1;
  WORD m_options = 0;
  bool m_whereIsBlank = true;
  CString m_where;
  FILLBUNDLE m_fill{};
  LINEBUNDLE m_line{};
  MARKERBUNDLE m_marker{};
  const vkc::CFontTable* m_fonts = nullptr;
  const vkc::CLineStyleTable* m_lineStyles = nullptr;
  const vkc::CFillPatternTable* m_fillPatterns = nullptr;

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Reads the controls into the fields: false after 5124 at the control
  // that has no selection. OK and Apply validate with the dialog's own.
  virtual bool Validate();
  void OnLoadQuery();
  void OnSaveQuery();
  // Inserts text at the caret of the insertion target (the Where box unless
  // another edit box of the dialog had the focus last); caretBack moves the
  // caret back by that many characters.
  void InsertText(const char* text, int caretBack = 0);

  int m_target = 112;  // the insertion target

 protected:
  // The edit boxes that become the insertion target when they lose the focus.
  virtual bool IsInsertionTarget(int id) const { return id == 112; }
  // Set by dialogs that fill the field (103) and function (107) lists
  // themselves: the base then fills neither, nor the attribute list.
  bool m_ownLists = false;
  void UpdateActionControls();
  void UpdateZoneControls();
  void UpdateOkButton();
  void PickValue(bool fromWorksheet);
  // The Apply button: the query at once, the dialog staying open.
  virtual bool RunFromApply() { return false; }

  vkc::CDrawnWnd m_lineFillButton, m_symbolButton;
};

class CWorksheetQueryDlg : public CQueryDlgBase {
 public:
  explicit CWorksheetQueryDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // One run with the dialog's values; on success the settings and the
  // history are updated.
  bool RunQuery(bool fromApply);
  // Reads the nine settings (each its default when missing or out of range).
  void LoadSettings();

  std::vector<CString> m_history;

 protected:
  bool RunFromApply() override;
};

class CQueryHistoryDlg : public CLXDialog {
 public:
  CQueryHistoryDlg(const std::vector<CString>* history, CWnd* parent);
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  const std::vector<CString>* m_history;
  int m_chosen = 0;
};

// Command 1120 "&Query...": the dialog over the active layer of the current
// map document; shown again after a run that failed; the history is
// written back however it ends.
bool QueryCmd(CWnd* parent);
// Registers the dialog templates 571, 572 and 615 (once).
void EnsureQueryDialogs();

// The line-and-fill and symbol swatch buttons of a query dialog, drawn
// from the bundles and tables (which must outlive the dialog's windows).
void AttachQuerySwatches(CWnd* dialog, vkc::CDrawnWnd& lineFill, UINT lineFillId, vkc::CDrawnWnd& symbol,
                         UINT symbolId, const LINEBUNDLE* line, const FILLBUNDLE* fill, const MARKERBUNDLE* marker,
                         const vkc::CLineStyleTable* lineStyles, const vkc::CFillPatternTable* fillPatterns,
                         const vkc::CFontTable* fonts);

class CWksDoc;
// A column's title in a list: the text of its cell in the row when that
// cell is text, else "Column " and the column letters.
std::string WorksheetColumnTitle(CWksDoc* worksheet, int row, int column);
