// The text look-up table report and its options dialog.
#include "calibration/TextLookupTable.h"

#include <algorithm>

#include "afx/Controls.h"
#include "afx/Input.h"
#include "analysis/DataReport.h"
#include "core/ProgramContext.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "mapview/OptionsSheet.h"
#include "objects/DL_Text.h"
#include "objects/ObjectDocument.h"
#include "win/messages.h"

// Lists text objects and identifier labels by name with their coordinates, as a tab-separated
// report. The command copies the options kept for the run into the dialog, stores them back on OK,
// then collects the entries, formats them and shows the result. Entries go into one vector that is
// kept sorted on every insertion, so no separate sort follows.
TextLookupOptions& TextLookupTableOptions()
{
  static TextLookupOptions options;
  return options;
}

// Binary search by text, so the vector must already be sorted. The order is by character code,
// which puts "Zeta" before "alpha". Duplicates are kept: adding B to A, B, C finds the equal entry
// at index 1 and inserts in front of it.
void SortedInsertNamedPoint(std::vector<NamedPoint>& entries, NamedPoint entry)
{
  size_t lo = 0, hi = entries.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    const int c = entries[mid].text.compare(entry.text);
    if (c == 0) {
      lo = mid;
      break;
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(lo), std::move(entry));
}

namespace {

bool Listed(const DisplayObject* obj, bool visibleOnly)
{
  // The kind test must come first, because the cast to DL_Text below holds only for these three
  // kinds.
  if (obj->m_kind != DOK_TEXT && obj->m_kind != DOK_PID && obj->m_kind != DOK_SID)
    return false;
  if (visibleOnly && obj->IsHidden())
    return false;
  return !static_cast<const DL_Text*>(obj)->m_text.IsEmpty();
}

void CollectLayer(CPlotDoc& doc, PlotLayer* layer, int unit, bool visibleOnly, std::vector<NamedPoint>& out)
{
  // A hidden layer is skipped even when hidden objects are wanted; visibleOnly concerns single
  // objects.
  if (!layer || !layer->IsVisible())
    return;
  // The conversions below take no layer argument, so the layer being read is made the active one
  // for them.
  ActiveLayerScope active(&doc.m_layers, layer);
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
    DisplayObject* obj = list->GetNextObject(pos);
    if (!Listed(obj, visibleOnly))
      continue;
    GPOINT p{};
    // An object is located by its centre, taken in page units, then turned into map units and last
    // into the chosen unit.
    obj->GetCenter(&p);
    doc.PageToMap(&p, &p, 1);
    MapToCoordUnits(doc, unit, &p, 1, false);
    SortedInsertNamedPoint(out, NamedPoint{std::string(static_cast<const DL_Text*>(obj)->m_text), p.x, p.y});
  }
}

std::string Number(const CPlotDoc& doc, double v)
{
  char buf[256];
  FormatDocumentNumber(doc, v, buf);
  return buf;
}

}  // namespace

std::vector<NamedPoint> CollectTextLookupEntries(CPlotDoc& doc, int unit, bool allLayers, bool visibleOnly)
{
  std::vector<NamedPoint> entries;
  if (!allLayers) {
    CollectLayer(doc, doc.GetActiveLayer(), unit, visibleOnly, entries);
    return entries;
  }
  // All layers add to the same vector, so names are sorted across layers rather than grouped by
  // layer.
  for (POSITION pos = doc.m_layers.GetHeadPosition(); pos;)
    CollectLayer(doc, doc.m_layers.GetNextLayer(pos), unit, visibleOnly, entries);
  return entries;
}

std::string FormatTextLookupTable(CPlotDoc& doc, const std::vector<NamedPoint>& entries, bool quote, bool split,
                                  std::vector<int>* tabStops)
{
  char line[64];
  std::snprintf(line, sizeof line, "Total entries: %d\r\n\r\n", static_cast<int>(entries.size()));
  std::string text = line;
  text += split ? "Name\tX\tY\r\n" : "Name\tCoordinates\r\n";
  // The widths start at the lengths of the headings "Name" and "X", so short entries can't put a
  // stop inside a heading.
  size_t nameWidth = 4, xWidth = 1;
  for (const NamedPoint& e : entries) {
    const std::string name = quote ? "\"" + e.text + "\"" : e.text;
    const std::string x = Number(doc, e.x), y = Number(doc, e.y);
    // Measured with the quotes included, as the name is printed.
    nameWidth = std::max(nameWidth, name.size());
    text += name + "\t";
    if (split) {
      xWidth = std::max(xWidth, x.size());
      text += x + "\t" + y + "\r\n";
    } else {
      text += "(" + x + ", " + y + ")\r\n";
    }
  }
  if (tabStops) {
    // Stops are running character totals: a longest name of 9 and a longest X of 6 give 9 and 15.
    // The last column needs none.
    tabStops->assign(1, static_cast<int>(nameWidth));
    if (split)
      tabStops->push_back(static_cast<int>(nameWidth + xWidth));
  }
  return text;
}

bool WriteTextLookupTableReport(int unit, bool allLayers, bool visibleOnly, bool quote, bool split)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (!doc)
    return false;
  CWaitCursor wait;
  // An empty result still produces a report, with a total of 0 and the headings.
  const std::vector<NamedPoint> entries = CollectTextLookupEntries(*doc, unit, allLayers, visibleOnly);
  std::vector<int> stops;
  const std::string text = FormatTextLookupTable(*doc, entries, quote, split, &stops);
  CDataReport().Show("Text Look-up Table", text, stops);
  return true;
}

// --- Dialog 650 ---------------------------------------------------------------

namespace {
enum { kUnitCombo = 2076, kAllLayers = 2072, kQuote = 2074, kVisibleOnly = 2075, kSplit = 2077 };

int SelectedUnit(CWnd* dialog, int fallback)
{
  auto* combo = static_cast<CComboBox*>(dialog->GetDlgItem(kUnitCombo));
  const int sel = combo ? combo->GetCurSel() : -1;
  // The unit is the item's data, not its position in the list. The fallback covers a missing combo
  // box or no selection.
  return sel < 0 ? fallback : static_cast<int>(static_cast<intptr_t>(combo->GetItemData(sel)));
}
}  // namespace

CTextLookupDlg::CTextLookupDlg(CWnd* parent) : CLXDialog(650, parent) {}

BOOL CTextLookupDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  FillCoordUnitComboPage(static_cast<CComboBox*>(GetDlgItem(kUnitCombo)), options.unit, coordSystemKind);
  // Read back after filling, so the option matches what the list really has selected.
  options.unit = SelectedUnit(this, options.unit);
  CheckDlgButton(kAllLayers, options.allLayers);
  CheckDlgButton(kSplit, options.split);
  CheckDlgButton(kVisibleOnly, options.visibleOnly);
  CheckDlgButton(kQuote, options.quote);
  return TRUE;
}

BOOL CTextLookupDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (LOWORD(wParam) == kUnitCombo && HIWORD(wParam) == CBN_SELCHANGE) {
    options.unit = SelectedUnit(this, options.unit);
    // A unit choice is remembered at once and so survives Cancel, whereas the check boxes are
    // stored only after OK.
    TextLookupTableOptions().unit = options.unit;
    return TRUE;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

void CTextLookupDlg::OnOK()
{
  // The controls are read before the base OnOK, which closes the dialog.
  options.unit = SelectedUnit(this, options.unit);
  options.allLayers = IsDlgButtonChecked(kAllLayers) != 0;
  options.split = IsDlgButtonChecked(kSplit) != 0;
  options.visibleOnly = IsDlgButtonChecked(kVisibleOnly) != 0;
  options.quote = IsDlgButtonChecked(kQuote) != 0;
  CLXDialog::OnOK();
}

bool OnTextLookupTableCommand()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (!doc)
    return false;
  CTextLookupDlg dialog;
  dialog.options = TextLookupTableOptions();
  // Set before DoModal, since OnInitDialog passes it on when filling the unit list.
  dialog.coordSystemKind = doc->GetCoordSystemKind();
  if (dialog.DoModal() != IDOK)
    return false;
  TextLookupTableOptions() = dialog.options;
  const TextLookupOptions& o = dialog.options;
  return WriteTextLookupTableReport(o.unit, o.allLayers, o.visibleOnly, o.quote, o.split);
}
