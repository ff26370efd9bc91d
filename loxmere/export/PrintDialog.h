// The program's print dialog (template 548 "Print") and the print command:
// the print method (Truncate, Fit to page, Tiles, View), the scale, the tile
// overlaps and which tiles print. While Tiles is chosen the tiles are laid
// out in the document, whose views show them as numbered outlines.
#pragma once

#include <string>
#include <vector>

#include "VoDivUze3/SpinCtrls.h"
#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"

class CPlotDoc;
struct TileLayout;

class CLoxmerePrintDialog : public CPrintDialog {
  DECLARE_DYNAMIC(CLoxmerePrintDialog)
 public:
  CLoxmerePrintDialog(CPlotDoc* doc, CWnd* parent = nullptr);
  ~CLoxmerePrintDialog() override;
  // Closing the dialog takes the tile outlines away from the views.
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // Writes the method, scale and overlaps to the default settings.
  void SaveSettings();
  // The method rule: a new tile layout for Tiles, controls enabled by the
  // method, the tile-range rule, views redrawn when tiles come or go.
  void ApplyMethodRule();
  // The layout the tiles of the print area take on the dialog's printer.
  bool GetTileLayout(TileLayout* layout) const;

  int m_method = 0;  // 0 Truncate, 1 Fit to page, 2 Tiles, 3 View
  int m_scale = 100;
  int m_overlapX = 250, m_overlapY = 250;  // thousandths of an inch
  bool m_selectionOnly = false;
  RECT m_printArea{0, 0, 0, 0};
  RECT m_viewArea{0, 0, 0, 0};  // what the view shows (the View method)
  int m_tileRangeMode = 0;
  int m_from = 1, m_to = 1;
  std::vector<bool> m_tileSelection;
  bool m_tilesShown = false;
  CPlotDoc* m_pDoc;

 private:
  void EnableControls();
  void TileRangeRule();
  void ShowOverlaps();
  void ClearTiles();
  bool m_filling = false;
  // The arrows step the number shown by their step from where it stands,
  // kept in their range; the overlaps show two decimals.
  class CStepSpin : public vkc::CSpinDoubleCtrl {
   public:
    explicit CStepSpin(int decimals) : m_decimals(decimals) {}
    void Step(int delta) override;

   protected:
    void WriteValue(double value) override;

   private:
    int m_decimals;
  };
  CStepSpin m_scaleSpin{0}, m_overlapXSpin{2}, m_overlapYSpin{2};
  int m_copies = 1;
  bool m_collate = false;
};

// The "Printing" box (template 549) while a job runs: the document on the
// first line, the printer on the second, and Cancel, which sets the
// document's print-cancel flag so that the job stops at its next band or
// page.
class CMapPrintProgress : public CDialog {
 public:
  CMapPrintProgress(CPlotDoc* doc, const std::string& device, const char* output);
  bool Open(CWnd* owner);
  void OnCancel() override;
  std::string Line(int which) const;  // 0 the document's line, 1 the printer's

 private:
  CPlotDoc* m_doc;
  std::string m_document, m_device;
};
// The box of the job that is running, or null.
CMapPrintProgress* CurrentMapPrintProgress();

// Lays out the tiles of the dialog's print area into the document's tile
// list (no printing); 5032 when the printer has no driver.
bool PrintMap(CLoxmerePrintDialog& dlg, CPlotDoc* doc);
// Parses the list into the dialog's tile selection; the format and range
// messages are reported on the list edit (3751).
bool ParseTileList(CLoxmerePrintDialog& dlg, int n, const char* text);
// Prints the document as the dialog says; output is the file of a PDF
// printer. False when it could not print or was cancelled (a cancelled job
// leaves no file).
bool RunPrintJob(CLoxmerePrintDialog& dlg, CPlotDoc* doc, const char* output);
// The print command: the dialog, the file of a PDF printer, the job.
bool PrintDocumentCommand(CPlotDoc* doc, const RECT* viewArea);
// Routes the print command of the map views.
void InstallPrintCommands();
