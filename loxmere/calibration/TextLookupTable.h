// The text look-up table: every text and identifier label of the map with
// the coordinates of its centre, sorted by text, in the report window "Text
// Look-up Table" (command 1207, dialog 650 "Report Text Coordinates").
#pragma once

#include <string>
#include <vector>

#include "attributes/DialogBases.h"

class CPlotDoc;

// The report options, kept for the run and offered again by the next
// command.
struct TextLookupOptions {
  int unit = 3;  // coordinate display unit
  bool allLayers = true;
  bool visibleOnly = true;
  bool quote = true;
  bool split = false;
};
TextLookupOptions& TextLookupTableOptions();

struct NamedPoint {
  std::string text;
  double x = 0, y = 0;
};

// Inserts the entry keeping the list sorted by text in byte order; an equal
// text goes where the search meets its equal, so equal texts stay together.
void SortedInsertNamedPoint(std::vector<NamedPoint>& entries, NamedPoint entry);

// The entries of the document: texts and identifier labels with a text, of
// the visible layers (every one, or only the active one), hidden objects
// left out when visibleOnly, each at its centre in the unit.
std::vector<NamedPoint> CollectTextLookupEntries(CPlotDoc& doc, int unit, bool allLayers, bool visibleOnly);

// The report's text (lines end with "\r\n") and its tab stops in
// characters.
std::string FormatTextLookupTable(CPlotDoc& doc, const std::vector<NamedPoint>& entries, bool quote, bool split,
                                  std::vector<int>* tabStops);

// Builds the report of the current document under the wait cursor and shows
// it; false without a current document.
bool WriteTextLookupTableReport(int unit, bool allLayers, bool visibleOnly, bool quote, bool split);

class CTextLookupDlg : public CLXDialog {
 public:
  explicit CTextLookupDlg(CWnd* parent = nullptr);
  TextLookupOptions options;
  int coordSystemKind = -1;  // the document's: -1 none, 0 geographic, else projected
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
};

// Command 1207: the dialog with the remembered options; OK stores them and
// shows the report. True when the report was shown.
bool OnTextLookupTableCommand();
