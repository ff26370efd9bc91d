/*
 * Keeps a colour spectrum as a malloc array of nodes in ascending position, together with
 * reference and data limits, and edits, draws, saves and loads it. Edits and .clr files bring new
 * arrays in through Install, which checks them and takes them over; copying and archive loading
 * set the array directly. A .clr file carries just the nodes, while the archive also carries the
 * limits. Undo works on the array as a block: it is handed to the journal or announced to it, and
 * the count matters only while the node pointer is set.
 */
#include "thematic/ColorMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "afx/afx.h"
#include "base/DataFiles.h"
#include "base/MemoryBlocks.h"
#include "base/Rounding.h"
#include "base/UndoEntries.h"
#include "base/Utilities.h"
#include "core/Messages.h"
#include "shell/DefaultSettings.h"
#include "shell/FileDialogs.h"
#include "thematic/RecordBlocks.h"
#include "thematic/SpectrumColors.h"
#include "thematic/TextFiles.h"
#include "VoDivUze3/OwnerDraw.h"
#include "vazudur2/Gdi.h"

namespace {

constexpr const char* kClrExt = ".clr";

// The path with ".clr" when it has no extension.
CString WithClrExtension(const char* path)
{
  CString p(path ? path : "");
  SetExtension(p, kClrExt, false);
  return p;
}

// An empty folder counts as existing. The error_code overload makes a failing lookup come back as
// false instead of an exception.
bool FolderExists(const CString& folder)
{
  std::error_code ec;
  return folder.IsEmpty() || std::filesystem::is_directory(static_cast<const char*>(folder), ec);
}

}  // namespace

// Reads a percentage and three colour parts, so "25 255 127.6 0" gives position 0.25 and RGB(255,
// 128, 0). Text after the fourth number is ignored, and node is untouched when the line is
// refused.
bool ParseSpectrumNodeLine(const char* line, ColorNode& node)
{
  double pct = 0, r = 0, g = 0, b = 0;
  if (!line || std::sscanf(line, "%lg%lg%lg%lg", &pct, &r, &g, &b) != 4)
    return false;
  // Written as a negated range test so that a NaN is refused too; the colour test below works the
  // same way.
  if (!(pct >= 0 && pct <= 100))
    return false;
  for (double c : {r, g, b})
    if (!(c >= 0 && c <= 255))
      return false;
  node.position = pct / 100.0;
  node.color = RGB(RoundToInt(r), RoundToInt(g), RoundToInt(b));
  return true;
}

// Position 0.25 with RGB(255, 128, 0) becomes 25.000000 followed by 255, 128 and 0. A colour part
// has at most three digits, so width 4 keeps a blank before it and the line can be parsed again.
// Positions keep six decimals of a percent.
std::string FormatSpectrumNodeLine(const ColorNode& node)
{
  char line[96];
  std::snprintf(line, sizeof line, "%12lf%4d%4d%4d\n", node.position * 100.0, int(GetRValue(node.color)),
                int(GetGValue(node.color)), int(GetBValue(node.color)));
  return line;
}

// The copy gets its own nodes and the four limits, but not the source's automation object or
// change callback.
ColorMap::ColorMap(const ColorMap& source)
    : refMin(source.refMin),
      refMax(source.refMax),
      dataMin(source.dataMin),
      dataMax(source.dataMax)
{
  m_nodes = DuplicateEntries(source.m_nodes, source.m_count);
  m_count = m_nodes ? source.m_count : 0;
}

ColorMap::~ColorMap()
{
  FreeIfSet(m_nodes);
  ReplaceAutomationObject(m_automation, nullptr);
}

ColorMap& ColorMap::Copy(const ColorMap& source)
{
  if (this == &source)
    return *this;
  // Duplicated before the old nodes are freed, so they are still there while the new block is
  // being made.
  ColorNode* nodes = DuplicateEntries(source.m_nodes, source.m_count);
  FreeIfSet(m_nodes);
  m_nodes = nodes;
  m_count = nodes ? source.m_count : 0;
  refMin = source.refMin;
  refMax = source.refMax;
  dataMin = source.dataMin;
  dataMax = source.dataMax;
  return *this;
}

// Does the work of Copy as an undoable step. Each value is recorded just before it is overwritten,
// since the journal has to see the old one.
ColorMap& ColorMap::AssignWithUndo(const ColorMap& source)
{
  if (this == &source)
    return *this;
  ColorNode* nodes = DuplicateEntries(source.m_nodes, source.m_count);
  RecordUndoValue(&refMin);
  refMin = source.refMin;
  RecordUndoValue(&refMax);
  refMax = source.refMax;
  RecordUndoValue(&dataMin);
  dataMin = source.dataMin;
  RecordUndoValue(&dataMax);
  dataMax = source.dataMax;
  RecordUndoValue(&m_count);
  m_count = nodes ? source.m_count : 0;
  // The journal keeps the old block and puts it back into the slot on undo;
  // the new block is announced so that undo frees it.
  UndoableFree(&m_nodes);
  m_nodes = nodes;
  AnnounceNewBlock(&m_nodes);
  return *this;
}

// Compares the reference limits and the nodes exactly, without tolerance. A change in dataMin or
// dataMax alone does not count as a difference. The count is taken as 0 when there are no nodes,
// because ReleaseNodesForUndo leaves m_count standing.
bool ColorMap::Differs(const ColorMap& other) const
{
  int n = m_nodes ? m_count : 0;
  int m = other.m_nodes ? other.m_count : 0;
  if (refMin != other.refMin || refMax != other.refMax || n != m)
    return true;
  for (int i = 0; i < n; ++i)
    if (m_nodes[i].position != other.m_nodes[i].position || m_nodes[i].color != other.m_nodes[i].color)
      return true;
  return false;
}

// Takes ownership of a malloc block. A refused block is freed here as well, so the caller must not
// free it in either case.
void ColorMap::Install(ColorNode* nodes, int count)
{
  if (!IsValidSpectrum(nodes, count)) {
    FreeIfSet(nodes);
    SET_ERRLOC();
    ThrowError(-1);
  }
  // Handing in the current block again must not free it, since it is about to be kept.
  if (nodes != m_nodes)
    FreeIfSet(m_nodes);
  m_nodes = nodes;
  m_count = count;
}

void ColorMap::SetNodes(ColorNode* nodes, int count) { Install(nodes, count); }

// The caller keeps its array. It is checked before being duplicated, so an invalid count is not
// used to size a block.
void ColorMap::CopyNodes(const ColorNode* nodes, int count)
{
  if (!IsValidSpectrum(nodes, count)) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  Install(DuplicateEntries(nodes, count), count);
}

void ColorMap::SetTwoColors(COLORREF atZero, COLORREF atOne)
{
  ColorNode two[2] = {{0.0, atZero}, {1.0, atOne}};
  CopyNodes(two, 2);
}

void ColorMap::InitTwoColor(COLORREF atZero, COLORREF atOne, double minimum, double maximum)
{
  SetTwoColors(atZero, atOne);
  dataMin = refMin = minimum;
  dataMax = refMax = maximum;
}

// Gives the index of the first node at or above the position, which is also where a new node would
// go. With nodes at 0, 0.5 and 1, position 0.3 gives 1 and 0.5 gives 1 too. Without nodes the
// result is 0, so callers have to check for an empty spectrum themselves.
int ColorMap::FindInterval(double position) const
{
  if (!m_nodes || m_count <= 0)
    return 0;
  // The negated test sends a NaN to the first node along with zero and negative positions.
  if (!(position > 0))
    return 0;
  if (position >= 1)
    return m_count - 1;
  int at = lxspectrum::FirstNodeAtOrAbove(m_nodes, m_count, position);
  return at == m_count ? m_count - 1 : at;
}

// Positions at or beyond either end name the end node whatever its distance. Between them a node
// must lie within 0.001: with nodes at 0, 0.5 and 1, position 0.5004 gives 1 and 0.502 gives -1.
int ColorMap::FindNode(double position) const
{
  if (!m_nodes || m_count <= 0)
    return -1;
  if (!(position > 0))
    return 0;
  if (position >= 1)
    return m_count - 1;
  for (int i = 0; i < m_count; ++i)
    if (std::fabs(m_nodes[i].position - position) < 0.001)
      return i;
  return -1;
}

void ColorMap::SetNodeColor(double position, COLORREF color)
{
  int found = FindNode(position);
  if (found >= 0) {
    m_nodes[found].color = color;
    return;
  }
  // FindNode also gives -1 for an empty spectrum, which is sorted out here: there is nothing to
  // insert between.
  if (!m_nodes || m_count <= 0)
    return;
  // Inserting 0.3 among nodes at 0, 0.5 and 1 gives at = 1: one node is copied before the new one
  // and two after it, which keeps the positions ascending. Both copies must be done before
  // SetNodes, which frees the old array.
  int at = FindInterval(position);
  auto* grown = static_cast<ColorNode*>(CheckedMalloc(int(sizeof(ColorNode)) * (m_count + 1)));
  std::memcpy(grown, m_nodes, sizeof(ColorNode) * size_t(at));
  grown[at] = {position, color};
  std::memcpy(grown + at + 1, m_nodes + at, sizeof(ColorNode) * size_t(m_count - at));
  SetNodes(grown, m_count + 1);
}

void ColorMap::DrawSpectrum(HDC hdc, const RECT& rect) const
{
  if (!hdc || !m_nodes || m_count <= 0)
    return;
  const bool palette = AppUsesPalette();
  // The outermost pixel columns are left to the frame. A rectangle from 0 to 103 gives n = 100 and
  // columns 1 to 101, with column 51 showing position 0.5. Narrower than three pixels, n is
  // negative and only the frame is drawn.
  const int n = (rect.right - rect.left) - 3;
  for (int i = 0; i <= n; ++i) {
    const int x = rect.left + 1 + i;
    // one column in a rectangle three pixels wide: the first colour
    const COLORREF c = GetColor(n > 0 ? double(i) / n : 0.0);
    ColorBrush brush = CreateColorBrush(c, palette);
    if (!brush.dithered) {
      HBRUSH b = CreateSolidBrush(brush.solid);
      RECT column{x, rect.top, x + 1, rect.bottom};
      FillRect(hdc, &column, b);
      DeleteObject(b);
      continue;
    }
    // the dither pattern, one pixel at a time (palette displays only)
    const auto& ranks = DitherRanks();
    for (int y = rect.top; y < rect.bottom; ++y) {
      // The low three bits of x and y select a cell of an 8 by 8 pattern. Because they are the
      // coordinates of the device context, not of the rectangle, the pattern runs on unbroken from
      // column to column.
      const WORD entry = brush.table[ranks[size_t(((y & 7) << 3) | (x & 7))]];
      COLORREF shown;
      if (entry >= kDitherGreyBase) {
        BYTE v = BYTE((entry - kDitherGreyBase) * 255 / 19);
        shown = RGB(v, v, v);
      } else {
        // Below the greys, an entry is a colour in a 6 by 6 by 6 cube with steps of 51. Entry 100
        // splits into 2, 4 and 4, which is RGB(102, 204, 204).
        shown = RGB((entry / 36) * 51, ((entry / 6) % 6) * 51, (entry % 6) * 51);
      }
      HBRUSH b = CreateSolidBrush(shown);
      RECT pixel{x, y, x + 1, y + 1};
      FillRect(hdc, &pixel, b);
      DeleteObject(b);
    }
  }
  vkc::FrameRectColor(hdc, rect, RGB(0, 0, 0));
}

std::string ColorMap::FormatClr() const
{
  std::string text = "ColorMap 1 1\n";
  const int n = m_nodes ? m_count : 0;
  for (int i = 0; i < n; ++i)
    text += FormatSpectrumNodeLine(m_nodes[i]);
  return text;
}

bool ColorMap::ParseClr(const char* text, const char* path)
{
  std::vector<std::string> lines;
  SplitTextLines(text ? text : "", lines);
  return ParseClrLines(lines, path);
}

// Nodes are gathered in a local list and installed only after the whole text has passed, so a
// refused file leaves the present spectrum unchanged.
bool ColorMap::ParseClrLines(const std::vector<std::string>& lines, const char* path)
{
  int major = 0, minor = 0;
  if (lines.empty() || std::sscanf(lines[0].substr(0, 159).c_str(), "ColorMap %d%d", &major, &minor) != 2) {
    SET_ERRLOC();
    return ReportError(5025, path, kClrExt);
  }
  if (major != 1) {
    SET_ERRLOC();
    return ReportError(5073);
  }
  if (minor != 1) {
    SET_ERRLOC();
    return ReportError(5180, 1L, path);
  }
  std::vector<ColorNode> nodes;
  nodes.reserve(50);
  for (size_t i = 1; i < lines.size(); ++i) {
    const long lineNo = long(i + 1);
    ColorNode node;
    if (!ParseSpectrumNodeLine(lines[i].c_str(), node)) {
      SET_ERRLOC();
      return ReportError(5180, lineNo, path);
    }
    // Equal positions are let through, which allows a sharp change of colour at one place; only a
    // step backwards is refused.
    if (!nodes.empty() && node.position < nodes.back().position) {
      SET_ERRLOC();
      return ReportError(5185, lineNo);
    }
    if (nodes.size() == nodes.capacity())
      nodes.reserve(nodes.size() + 50);
    nodes.push_back(node);
  }
  if (!IsValidSpectrum(nodes.data(), int(nodes.size()))) {
    SET_ERRLOC();
    return ReportError(5186);
  }
  CopyNodes(nodes.data(), int(nodes.size()));
  return true;
}

// A given path is loaded without asking; otherwise a dialog opens, proposing the file kept under
// the setting. A negative setting means that no default is read or stored. Cancelling returns
// false and changes nothing.
bool ColorMap::LoadClr(CWnd* parent, const char* path, int setting)
{
  CString file;
  if (path && *path) {
    file = WithClrExtension(path);
  } else {
    CString proposed;
    if (setting >= 0)
      GetDefSetFileNameString(setting, "", kClrExt, proposed);
    char buffer[MAX_PATH] = {};
    StrCopyTerminated(buffer, proposed, int(sizeof buffer));
    if (!BrowseOpenFile(parent, 7078, "clr", buffer, int(sizeof buffer), nullptr))
      return false;
    file = buffer;
    // The choice is remembered before the file is read, so it stays the default even if reading
    // then fails.
    if (setting >= 0)
      SetDefSetText(setting, file);
  }
  std::vector<std::string> lines;
  if (!ReadTextFileLines(file, lines)) {
    SET_ERRLOC();
    return ReportError(5015, static_cast<const char*>(file));
  }
  return ParseClrLines(lines, file);
}

bool ColorMap::SaveClr(CWnd* parent, const char* name, int setting, bool autoSave) const
{
  if (!m_nodes || m_count < 2) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  const char* fallback = name && *name ? name : "default.clr";
  CString path;
  if (setting >= 0)
    GetDefSetFileNameString(setting, fallback, kClrExt, path);
  else
    path = fallback;
  if (path.IsEmpty())
    path = fallback;
  // The name "rain" becomes "rain.clr" here, and having no folder it is moved to the user's data
  // folder below.
  path = WithClrExtension(path);
  // A name without folder, or one whose folder is gone, goes into the
  // user's data folder.
  CString folder = GetFolderPart(path);
  if (folder.IsEmpty() || !FolderExists(folder))
    path = GetUserDataFilePath(GetFileNameString(path));
  if (!autoSave) {
    // Cancelling ends the save before anything is written. An automatic save asks nothing and
    // stores the path under the setting instead.
    if (!BrowseSaveFileString(parent, 7078, "clr", path))
      return false;
  } else if (setting >= 0) {
    SetDefSetText(setting, path);
  }
  // a spectrum kept as a default is written only when it differs from the file
  return autoSave ? KeepTextFileReporting(path, FormatClr()) : WriteTextFileReporting(path, FormatClr());
}

void ColorMap::InitFromDefaultFile(double minimum, double maximum, int setting)
{
  CString file;
  bool loaded = false;
  // The test for an empty name matters: LoadClr would answer an empty path with a file dialog.
  if (setting >= 0 && GetDefSetFileNameString(setting, "", kClrExt, file) && !file.IsEmpty())
    loaded = LoadClr(AfxGetMainWnd(), file, setting);
  if (!loaded)
    SetTwoColors(0xFF0000, 0x0000FF);
  dataMin = refMin = minimum;
  dataMax = refMax = maximum;
}

// The callback gets the context back as it was given, so the context has to stay valid for as long
// as the callback is set. A null callback turns notification off.
void ColorMap::SetAutomationObject(vkc::IFormatWrapper* object, SpectrumChangeCallback callback, void* context)
{
  ReplaceAutomationObject(m_automation, object);
  m_callback = callback;
  m_callbackContext = context;
}

// The editing methods here do not call this, so code that changes the spectrum has to notify by
// itself.
void ColorMap::NotifyChanged(int flag) const
{
  if (m_callback)
    m_callback(m_callbackContext, flag);
}

// The pointer is cleared so that the destructor does not free a block the journal holds. The count
// stays, which is why other methods test the pointer first.
void ColorMap::ReleaseNodesForUndo()
{
  UndoableFree(&m_nodes);
  m_nodes = nullptr;
}

// Call this once the new block is in its slot, for instance after Copy.
void ColorMap::AnnounceNewNodes() { AnnounceNewBlock(&m_nodes); }

void ColorMap::Serialize(CArchive& ar)
{
  if (ar.IsStoring()) {
    int n = m_nodes ? m_count : 0;
    // Loading reads the limits, the count and then each position and colour in this same order, so
    // both branches must change together.
    ar << refMin << refMax << dataMin << dataMax << n;
    for (int i = 0; i < n; ++i)
      ar << m_nodes[i].position << static_cast<DWORD>(m_nodes[i].color);
    return;
  }
  ar >> refMin >> refMax >> dataMin >> dataMax;
  int n = 0;
  ar >> n;
  // The old nodes go before the count is checked or any node is read, so an archive exception
  // leaves an empty spectrum, not a mixture.
  FreeIfSet(m_nodes);
  m_nodes = nullptr;
  m_count = 0;
  if (n < 0)
    AfxThrowArchiveException(CArchiveException::badIndex);
  // Nodes are gathered as they are read, so a count beyond the data ends in
  // the archive exception before any large block is made.
  std::vector<ColorNode> nodes;
  for (int i = 0; i < n; ++i) {
    ColorNode node;
    DWORD color = 0;
    ar >> node.position >> color;
    node.color = color;
    // A position below its predecessor, or a NaN, is reported and raised to the predecessor
    // instead of ending the load: 0, 0.6, 0.4 becomes 0, 0.6, 0.6.
    if (!nodes.empty() && !(node.position >= nodes.back().position)) {
      SET_ERRLOC();
      ReportError(-1);
      node.position = nodes.back().position;
    }
    nodes.push_back(node);
  }
  m_nodes = DuplicateEntries(nodes.data(), n);
  m_count = m_nodes ? n : 0;
}
