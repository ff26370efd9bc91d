// The attribute lists of imported objects as rows of the layer's linked
// worksheet: a header row of the item names on an empty sheet, then one
// row per object, appended at a cursor per worksheet while the worksheet's
// windows do not repaint.
#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "data/ImportState.h"
#include "document/PlotLayer.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksServices.h"
#include "vkwks/WksEngine.h"

namespace {

const WksEngineTable& Engine() { return g_wks.engine; }

bool SetText(HWND sheet, int row, int col, const char* text)
{
  return Engine().wksSetCell && Engine().wksSetCell(sheet, row, col, text, WKS_TEXT);
}

bool SetNumber(HWND sheet, int row, int col, double value)
{
  return Engine().wksSetCell && Engine().wksSetCell(sheet, row, col, &value, WKS_NUMBER);
}

// The type a text of unstated type reads as: integer, real or text.
int TypeOfText(const char* text)
{
  if (!text || !*text)
    return VKI_ATTR_TEXT;
  char* end = nullptr;
  errno = 0;
  std::strtoll(text, &end, 10);
  if (end != text && *end == 0 && errno == 0)
    return VKI_ATTR_INTEGER;
  errno = 0;
  std::strtod(text, &end);
  if (end != text && *end == 0 && errno == 0)
    return VKI_ATTR_REAL;
  return VKI_ATTR_TEXT;
}

bool IsNamed(const VKI_ATTRIBUTE& item, const char* name)
{
  return item.name && strcasecmp(item.name, name) == 0;
}

// One item's value into its cell by its content type; true when a cell was
// written.
bool WriteValue(HWND sheet, int row, int col, const VKI_ATTRIBUTE& item)
{
  const char* value = item.value ? item.value : "";
  int type = item.type;
  if (type == VKI_ATTR_UNSTATED) {
    type = TypeOfText(value);
    // an integer with leading zeros stays text: "007" is a code, not 7
    const char* digits = value[0] == '+' || value[0] == '-' ? value + 1 : value;
    if (type == VKI_ATTR_INTEGER && digits[0] == '0' && digits[1] != 0)
      type = VKI_ATTR_TEXT;
  }
  switch (type) {
    case VKI_ATTR_TEXT:
      return *value && SetText(sheet, row, col, value);
    case VKI_ATTR_REAL:
    case VKI_ATTR_INTEGER: {
      char* end = nullptr;
      const double v = std::strtod(value, &end);
      if (end == value)
        return *value && SetText(sheet, row, col, value);
      return SetNumber(sheet, row, col, v);
    }
    case VKI_ATTR_BOOLEAN: {
      const bool truth = strcasecmp(value, "true") == 0 || strcasecmp(value, "yes") == 0 ||
                         (TypeOfText(value) != VKI_ATTR_TEXT && std::strtod(value, nullptr) != 0);
      return SetNumber(sheet, row, col, truth ? 1 : 0);
    }
    default:
      return *value && SetText(sheet, row, col, value);
  }
}

// Removes the columns of the used range that hold no cell (from the right,
// so that the indexes of the columns still to look at stay put).
void DeleteEmptyColumns(HWND sheet)
{
  int r0 = 0, c0 = 0, r1 = -1, c1 = -1;
  if (!Engine().wksGetUsedRange || !Engine().wksGetUsedRange(sheet, &r0, &c0, &r1, &c1) || c1 < 0)
    return;
  for (int c = c1; c >= 0; --c) {
    int first = 0, last = -1;
    if (!Engine().wksGetColumnExtent(sheet, c, &first, &last))
      Engine().wksDeleteColumns(sheet, c, 1);
  }
}

}  // namespace

bool ImportWorksheetCursors::Add(LXWksDoc* worksheet)
{
  if (!worksheet || !Engine().wksGetUsedRange)
    return false;
  const HWND sheet = worksheet->GetSheetWindow();
  auto suspend = std::make_shared<WksRedrawSuspendScope>(sheet);
  int r0 = 0, c0 = 0, r1 = -1, c1 = -1;
  int last = -1;
  if (Engine().wksGetUsedRange(sheet, &r0, &c0, &r1, &c1)) {
    last = r1;
  } else if (Engine().wksGetLastError && Engine().wksGetLastError(sheet) != 0) {
    return false;  // the engine failed without a range
  }
  ImportWorksheetCursor cursor;
  cursor.worksheet = worksheet;
  cursor.startRow = last;
  cursor.lastRow = last;
  cursor.suspend = std::move(suspend);
  m_cursors.insert(m_cursors.begin() + Find(worksheet), std::move(cursor));
  return true;
}

void ImportWorksheetCursors::Close()
{
  for (ImportWorksheetCursor& c : m_cursors) {
    c.suspend.reset();  // the windows repaint again
    if (c.lastRow > c.startRow) {
      DeleteEmptyColumns(c.worksheet->GetSheetWindow());
      c.worksheet->UpdateAllViews(nullptr);
    }
  }
  m_cursors.clear();
}

bool WriteImportAttributesToWorksheet(PlotLayer* layer, ImportState& state, const char* pidText,
                                      const VKI_ATTRIBUTE_LIST* list, int pidIndex)
{
  if (!layer)
    return false;
  LXWksDoc* worksheet = layer->GetLinkedWorksheet();
  if (!worksheet) {
    worksheet = layer->DetachWorksheet(false);
    if (!worksheet)
      return false;
  }
  int at = state.cursors.Find(worksheet);
  std::vector<ImportWorksheetCursor>& cursors = state.cursors.Entries();
  if (at >= static_cast<int>(cursors.size()) || cursors[at].worksheet != worksheet) {
    if (!state.cursors.Add(worksheet))
      return false;
    at = state.cursors.Find(worksheet);
  }
  ImportWorksheetCursor& cursor = cursors[at];
  const HWND sheet = worksheet->GetSheetWindow();

  int count = list ? list->count : 0;
  if (count > 0 && state.importObjToItsOwnLayer && IsNamed(list->items[count - 1], "Layer"))
    --count;
  bool zColumn = state.zLevelSet;
  for (int i = 0; i < count && zColumn; ++i)
    if (IsNamed(list->items[i], "ZLevel"))
      zColumn = false;
  const bool genPid = state.fieldNames[0].empty() && state.generatePID;
  // The items start in the column after the generated identifiers, or in
  // the first column without them: rows appended by a later import then
  // line up with the columns already there.
  const int first = genPid ? 1 : 0;

  if (cursor.lastRow == -1) {
    bool wrote = false;
    if (genPid)
      wrote |= SetText(sheet, 0, 0, "GenPID");
    for (int i = 0; i < count; ++i)
      if (list->items[i].name && *list->items[i].name)
        wrote |= SetText(sheet, 0, first + i, list->items[i].name);
    if (zColumn)
      wrote |= SetText(sheet, 0, first + count, "ZLevel");
    if (wrote)
      cursor.lastRow = 0;
  }

  const int row = cursor.lastRow + 1;
  bool wrote = false;
  if (genPid && pidText && *pidText)
    wrote |= SetText(sheet, row, 0, pidText);
  for (int i = 0; i < count; ++i) {
    if (i == pidIndex) {
      if (pidText && *pidText)
        wrote |= SetText(sheet, row, first + i, pidText);
    } else {
      wrote |= WriteValue(sheet, row, first + i, list->items[i]);
    }
  }
  if (zColumn)
    wrote |= SetNumber(sheet, row, first + count, state.zLevel);
  if (wrote) {
    cursor.lastRow = row;
    worksheet->SetModifiedFlag(true);
  }
  return true;
}
