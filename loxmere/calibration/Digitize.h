// Digitizing coordinates (command 1105): each left click on the map
// appends "x, y" of the clicked point to a small editor window ("digit.dat")
// from which the list is saved as a data file, plain or as BNA or BLN
// records. Map units without a coordinate system, else longitude/latitude
// or metres as chosen when the command starts.
#pragma once

#include <memory>
#include <string>

#include "attributes/DialogBases.h"
#include "document/Tool.h"
#include "geom/Rect.h"

class CPlotDoc;
class CFile;
class DisplayObject;

// Text objects and identifier labels.
bool IsTextObject(const DisplayObject* obj);

// The units chosen last (3 longitude/latitude, 4 metres), kept for the run.
extern int g_digitizeUnits;

class CChooseCoordUnitsDlg : public CLXDialog {
 public:
  CChooseCoordUnitsDlg(CPlotDoc* doc, CWnd* parent = nullptr);
  void DoDataExchange(CDataExchange* pDX) override;
  CPlotDoc* doc;
  int units = 3;
};

// The lines that read as two numbers ("%lf,%lf").
int ParseDigitizedLine(const char** cursor);
// The runs of coordinate lines, each under a BNA header ("","",1 for one
// line, minus the count for more) or a BLN header ("<count> 1"); other
// lines are left out.
std::string DigitizedAsBna(const std::string& text);
std::string DigitizedAsBln(const std::string& text);
bool WriteDigitizedAsBna(CFile* file, const std::string& text);
bool WriteDigitizedAsBln(CFile* file, const std::string& text);

class CDigitizeTool;

// The editor frame: a multi-line edit filling it, menu 103.
class CDigitizeEditor : public CWnd {
 public:
  explicit CDigitizeEditor(CDigitizeTool* tool) : m_tool(tool) {}
  bool CreateFor(CWnd* view);
  ~CDigitizeEditor() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The editor's keys (accelerator table 103) for the editor and its edit.
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // Appends a line where the caret's line begins.
  void AppendLine(const std::string& line);
  std::string Text() const;
  void SetText(const std::string& text);
  // The file commands; false when nothing was read or written.
  bool Open(const char* path = nullptr);
  bool Save();
  bool SaveAs(const char* path = nullptr);
  // True when the text may be dropped (asked when it changed).
  bool QuerySave();

  CEdit& Edit() { return m_edit; }
  bool changed = false;
  std::string path;

 private:
  bool WriteTo(const std::string& file);
  // The edit control's own text and selection.
  std::string RawText() const;
  // Keeps the text for Undo before the editor changes it.
  void KeepForUndo();
  // The selection to the clipboard (and away with cut).
  void CopySelection(bool cut);
  void PasteText();
  void UndoChange();
  std::string m_undoText;
  bool m_canUndo = false;
  CDigitizeTool* m_tool;
  CEdit m_edit;
  CMenu m_menu;
  HACCEL m_accel = nullptr;
};

bool QuerySaveDigitizedText(CDigitizeEditor* frame);

class CDigitizeTool : public CTool {
 public:
  explicit CDigitizeTool(int units);
  ~CDigitizeTool() override;

  bool CanEnd() override;
  void OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags) override;
  void OnMouseMove(CPlotView* view, UINT flags, POINT point) override;
  void OnLButtonDown(CPlotView* view, UINT flags, POINT point) override;
  bool OnCommand(CPlotView* view, UINT commandId) override;

  // The open editor (null while there is none).
  CDigitizeEditor* Editor() const;
  int units;

 private:
  bool Convert(CPlotView* view, POINT device, GPOINT* out) const;
  std::unique_ptr<CDigitizeEditor> m_editor;
  RECT m_dirty{0, 0, 0, 0};
};

// Command 1105; true.
bool OnDigitizeCommand();
// Whether 1105 is offered (no active inset, no prism active layer), and
// checked (the tool is on top).
bool DigitizeCommandEnabled(const CPlotDoc* doc);
bool DigitizeCommandChecked(const CPlotDoc* doc);
