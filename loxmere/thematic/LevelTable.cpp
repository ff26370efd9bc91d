/*
 * Keeps contour levels in a vector and builds, edits, sorts and stores them. The text and archive
 * readers fill a separate vector and swap it in after the last record has been read, so a failed
 * load leaves the table as it was. Copying a record carries its attributes, while moving it also
 * hands over its wrapper objects; growth, insertion, removal and sorting rely on those moves.
 * Limits and bad files are reported to the user, whereas impossible arguments from a caller go to
 * ThrowError.
 */
#include "thematic/LevelTable.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "afx/Archive.h"
#include "afx/CString.h"
#include "base/TextHelpers.h"
#include "base/Utilities.h"
#include "core/Messages.h"
#include "shell/DialogHelpers.h"
#include "shell/FileDialogs.h"
#include "thematic/ColorMap.h"
#include "thematic/TextFiles.h"
#include "attributes/AttribArchive.h"
#include "attributes/Attributes.h"
#include "thematic/MapTypeData.h"
#include "thematic/SharedRecords.h"

namespace {

// Value 0, no flags or statistics, a thin black line and the fill given
// by its foreground and pattern (on white, opaque).
void InitPlainLevel(LevelRecord& level, COLORREF fillForeground, SHORT fillPattern) {
  level.value = 0.0;
  level.flags = 0;
  level.percentage = 0.0;
  level.count = 0;
  vkc::InitLineBundle(&level.line, 0, 0, 0);
  vkc::InitFillBundle(&level.fill, fillForeground, 0xFFFFFF, 2, fillPattern, 1.0, 2);
}

// Levels the table grows by: white solid fill.
void InitAddedLevel(LevelRecord& level) { InitPlainLevel(level, 0xFFFFFF, vkc::FP_SOLID); }

}  // namespace

LevelRecord::LevelRecord() {
  InitDefaultLineBundle(&line);
  InitDefaultFillBundle(&fill);
}

// The automation pointer is left out of the list, so the copy starts with null from the member's
// initializer.
LevelRecord::LevelRecord(const LevelRecord& source)
    : flags(source.flags),
      value(source.value),
      line(source.line),
      fill(source.fill),
      percentage(source.percentage),
      count(source.count) {}

LevelRecord& LevelRecord::operator=(const LevelRecord& source) {
  if (this != &source) {
    flags = source.flags;
    value = source.value;
    line = source.line;
    fill = source.fill;
    percentage = source.percentage;
    count = source.count;
  }
  return *this;
}

// A record that was moved from arrives here with its wrapper pointers null, so what it gave away
// is not released a second time.
LevelRecord::~LevelRecord() {
  ReleaseLineBundle(&line);
  ReleaseFillBundle(&fill);
  ReplaceAutomationObject(automation, nullptr);
}
LevelRecord::LevelRecord(LevelRecord&& source) noexcept
    : flags(source.flags),
      value(source.value),
      line(source.line),
      fill(source.fill),
      percentage(source.percentage),
      count(source.count),
      automation(source.automation)
{
  // The reference passes by plain pointer copy. If the source kept its pointer, both destructors
  // would release the same object.
  source.automation = nullptr;
  TakeWrappers(source);
}

LevelRecord& LevelRecord::operator=(LevelRecord&& source) noexcept
{
  // Without this test a self-move would release the very wrappers it is about to take.
  if (this != &source) {
    *this = static_cast<const LevelRecord&>(source);
    ReplaceAutomationObject(automation, source.automation);
    source.automation = nullptr;
    // The target's own line and fill wrappers must go before TakeWrappers overwrites the pointers,
    // or their references would be lost.
    ReleaseLineBundle(&line);
    ReleaseFillBundle(&fill);
    TakeWrappers(source);
  }
  return *this;
}

namespace {
// While this is null, wrappers still change owner but nobody is told the new address.
LevelRecordMovedHook g_recordMoved = nullptr;
}  // namespace

void SetLevelRecordMovedHook(LevelRecordMovedHook hook) { g_recordMoved = hook; }

// The caller must have set automation already, since the hook for the level's own object reads it
// here. The source is emptied before the first hook call, so a hook finds each wrapper in one
// record.
void LevelRecord::TakeWrappers(LevelRecord& source)
{
  // the level's objects follow it to its new place in the array
  line.wrapper = source.line.wrapper;
  fill.wrapper = source.fill.wrapper;
  source.line.wrapper = nullptr;
  source.fill.wrapper = nullptr;
  if (!g_recordMoved)
    return;
  if (line.wrapper)
    g_recordMoved(line.wrapper, &line);
  if (fill.wrapper)
    g_recordMoved(fill.wrapper, &fill);
  if (automation)
    g_recordMoved(automation, this);
}

void LevelRecord::SetAutomationObject(vkc::IFormatWrapper* object) { ReplaceAutomationObject(automation, object); }

// With first 2, on 1 and off 2, index 1 gives k = 0 and is selected, indexes 2 and 3 give 1 and 2
// and are not, and index 4 gives 3 % 3 = 0 and is selected again. The sums are 64-bit so that
// large arguments cannot overflow, and testing the period first keeps the modulo from dividing by
// zero.
bool IsLevelInPattern(int i, int first, int on, int off)
{
  const long long period = static_cast<long long>(on) + off;
  const long long k = static_cast<long long>(i) + 1 - first;
  return period > 0 && k >= 0 && k % period < on;
}

// Releases the table's own object; the records release theirs when the vector is destroyed.
CLevelTable::~CLevelTable() { ReplaceAutomationObject(m_automation, nullptr); }

void CLevelTable::SetAutomationObject(vkc::IFormatWrapper* object, LevelChangeCallback callback, void* context)
{
  ReplaceAutomationObject(m_automation, object);
  m_callback = callback;
  m_callbackContext = context;
}

void CLevelTable::SetUniformLevels(double a, double b, double d)
{
  // Negated comparisons let NaN fail here as well.
  if (!(b >= a) || !(d > 0)) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  // The added millionth of an interval makes up for rounding. In doubles 0.3 / 0.1 is slightly
  // below 3, so 0 to 0.3 by 0.1 would lose its last level; with the addition steps is 3 and four
  // levels result.
  const double steps = std::trunc((b - a + d * 1e-6) / d);
  // Compared as a double, because converting a value too large for int would be undefined.
  if (!(steps < double(kMaxLevels))) {
    SET_ERRLOC();
    ReportError(5258, kMaxLevels);
    return;
  }
  const int n = int(steps) + 1;
  if (!SetLevelCount(n))
    return;
  // Each value is computed from the start instead of being added to the one before, so rounding
  // errors do not build up along the series.
  for (int i = 0; i < n; ++i)
    m_levels[size_t(i)].value = a + i * d;
}

// At either end the whole neighbour is copied, including its flags and statistics, so the table
// holds that value twice until it is changed or duplicates are removed. Between 10 and 20 the new
// level gets 15 with flags and statistics cleared.
void CLevelTable::MakeInsertedLevel(LevelRecord& level, int index) const
{
  const int n = GetCount();
  if (n == 0) {
    InitPlainLevel(level, 0, vkc::FP_NONE);
    return;
  }
  if (index <= 0) {
    level = m_levels.front();
    return;
  }
  if (index >= n) {
    level = m_levels.back();
    return;
  }
  const LevelRecord& lo = m_levels[size_t(index - 1)];
  const LevelRecord& hi = m_levels[size_t(index)];
  level.value = (lo.value + hi.value) / 2;
  InterpolateLineBundle(&lo.line, &hi.line, &level.line, 0.5);
  InterpolateFillBundle(&lo.fill, &hi.fill, &level.fill, 0.5);
  level.flags = 0;
  level.percentage = 0.0;
  level.count = 0;
}

void CLevelTable::InsertLevel(int index)
{
  // An index equal to the count is allowed and appends.
  if (index < 0 || index > GetCount()) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  if (GetCount() >= kMaxLevels) {
    SET_ERRLOC();
    ReportError(5258, kMaxLevels);
    return;
  }
  // Built in a local first, because MakeInsertedLevel reads the neighbours in the vector and the
  // insertion may relocate them.
  LevelRecord level;
  MakeInsertedLevel(level, index);
  m_levels.insert(m_levels.begin() + index, std::move(level));
}

void CLevelTable::RemoveLevel(int index)
{
  if (index < 0 || index >= GetCount()) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  // Later levels are move-assigned one place down, so their wrappers follow them and those of the
  // removed level are released.
  m_levels.erase(m_levels.begin() + index);
}

int CLevelTable::SetAttributesByPattern(int mask, bool fixedLine, int lineStyle, COLORREF lineColor, int minWidth,
                                        int maxWidth, const ColorMap* lineSpectrum, int lineFirst, int lineOn,
                                        int lineOff, int fillPattern, int fillBkMode, const ColorMap* fillFgSpectrum,
                                        const ColorMap* fillBgSpectrum, int fillFirst, int fillOn, int fillOff,
                                        int labelFirst, int labelOn, int labelOff, int hachFirst, int hachOn,
                                        int hachOff)
{
  const int n = GetCount();
  for (int j = 0; j < n; ++j) {
    LevelRecord& level = m_levels[size_t(j)];
    // The position runs from 0 to 1 over the whole table, not over the selected levels: in a table
    // of five, index 2 is at 0.5 whatever the pattern. A single level sits at 0, which also avoids
    // dividing by zero.
    const double t = n > 1 ? double(j) / (n - 1) : 0.0;
    if ((mask & 4) && IsLevelInPattern(j, lineFirst, lineOn, lineOff)) {
      // Without a spectrum the single colour is used and the width stays at minWidth; maxWidth
      // then has no effect.
      if (fixedLine || !lineSpectrum) {
        level.line.color = lineColor;
        level.line.width = SHORT(minWidth);
      } else {
        level.line.color = lineSpectrum->GetColor(lineSpectrum->GetRelativePosition(t));
        // The growth is cut to a whole number: widths 0 to 10 at t = 0.25 give 2, not 2.5.
        level.line.width = SHORT(minWidth + int(std::trunc(t * (maxWidth - minWidth))));
      }
      level.line.style = SHORT(lineStyle);
    }
    if ((mask & 2) && IsLevelInPattern(j, fillFirst, fillOn, fillOff)) {
      // A null spectrum leaves that colour as it is, while background mode and pattern are still
      // set.
      if (fillFgSpectrum)
        level.fill.fgColor = fillFgSpectrum->GetColor(fillFgSpectrum->GetRelativePosition(t));
      if (fillBgSpectrum)
        level.fill.bgColor = fillBgSpectrum->GetColor(fillBgSpectrum->GetRelativePosition(t));
      level.fill.bkMode = SHORT(fillBkMode);
      level.fill.pattern = SHORT(fillPattern);
    }
    // Unlike lines and fills, which stay untouched on unselected levels, a masked flag is cleared
    // there. Running another pattern therefore replaces the earlier labelling instead of adding to
    // it.
    if (mask & 8) {
      if (IsLevelInPattern(j, labelFirst, labelOn, labelOff))
        level.flags |= LEVEL_LABEL;
      else
        level.flags &= WORD(~LEVEL_LABEL);
    }
    if (mask & 16) {
      if (IsLevelInPattern(j, hachFirst, hachOn, hachOff))
        level.flags |= LEVEL_HACHURE;
      else
        level.flags &= WORD(~LEVEL_HACHURE);
    }
  }
  return n;
}

int CLevelTable::GetMaxLineWidth() const
{
  int widest = 0;
  for (const LevelRecord& level : m_levels)
    widest = std::max(widest, int(level.line.width));
  return widest;
}

void CLevelTable::SortAndRemoveDuplicates()
{
  if (m_levels.size() < 2)
    return;
  const auto byValue = [](const LevelRecord& a, const LevelRecord& b) { return a.value < b.value; };
  // The sort is stable and unique keeps the first of equal values, so of two levels with the same
  // value the earlier one survives with its line and fill. A table already in order skips the
  // sort, which spares moving records and notifying their wrappers.
  if (!std::is_sorted(m_levels.begin(), m_levels.end(), byValue))
    std::stable_sort(m_levels.begin(), m_levels.end(), byValue);
  auto last = std::unique(m_levels.begin(), m_levels.end(),
                          [](const LevelRecord& a, const LevelRecord& b) { return a.value == b.value; });
  m_levels.erase(last, m_levels.end());
}

namespace {

constexpr const char* kLvlComment =
    "'Level Flags LColor LStyle LWidth FFGColor FBGColor FPattern FMode FScale FType";

CString WithLvlExtension(const char* name)
{
  CString p(name ? name : "");
  SetExtension(p, ".lvl", false);
  return p;
}

const char* SkipBlanks(const char* s)
{
  while (*s == ' ' || *s == '\t')
    ++s;
  return s;
}

}  // namespace

std::string CLevelTable::FormatLvl(const vkc::CLineStyleTable* lines, const vkc::CFillPatternTable* fills) const
{
  std::string text = "LVL2\n";
  text += kLvlComment;
  text += '\n';
  text.reserve(text.size() + m_levels.size() * 128);
  char head[64];
  char lineText[512];
  char fillText[512];
  for (const LevelRecord& level : m_levels) {
    // Twelve significant digits are written, so two values that differ only beyond them come back
    // equal and are merged into one level by ParseLvlLines.
    const int headLength = std::snprintf(head, sizeof head, "%.12lG %d ", level.value, int(level.flags));
    // Emptied for each level so that the text of the previous one cannot be repeated.
    lineText[0] = fillText[0] = 0;
    vkc::LineBundleToAscii(lines, &level.line, lineText, sizeof lineText);
    vkc::FillBundleToAscii(fills, &level.fill, fillText, sizeof fillText);
    // snprintf returns the length it wanted, or a negative number on error; the clamp keeps the
    // append inside head.
    text.append(head, size_t(std::clamp(headLength, 0, int(sizeof head) - 1)));
    text.append(lineText);
    text += ' ';
    text.append(fillText);
    text += '\n';
  }
  return text;
}

bool CLevelTable::SaveLvl(CWnd* parent, const char* name, const vkc::CLineStyleTable* lines,
                          const vkc::CFillPatternTable* fills) const
{
  CString path;
  if (name && *name) {
    path = WithLvlExtension(name);
  } else {
    path = "out.lvl";
    if (!BrowseSaveFileString(parent, 7084, "lvl", path))
      return false;
  }
  return WriteTextFileReporting(path, FormatLvl(lines, fills));
}

// The first line decides the form, then each line that is not a comment must give one level. A
// single bad line ends the call before the swap, so the table's levels are replaced completely or
// not at all.
bool CLevelTable::ParseLvlLines(const std::vector<std::string>& text, const char* path, const LINEBUNDLE* defLine,
                                const FILLBUNDLE* defFill, vkc::CLineStyleTable* lines,
                                vkc::CFillPatternTable* fills)
{
  int form = 0;  // 2 current, 1 older, 0 headerless
  const char* first = SkipBlanks(text.empty() ? "" : text[0].c_str());
  std::string head(first, std::min<size_t>(std::strlen(first), 159));
  double x = 0, y = 0;
  if (strncasecmp(head.c_str(), "LVL2", 4) == 0) {
    form = 2;
  } else if (strncasecmp(head.c_str(), "LVL1", 4) == 0) {
    form = 1;
  } else if (!text.empty() && std::sscanf(head.c_str(), "%lf%lf", &x, &y) >= 1) {
    form = 0;  // a list without header: its first number is the value
  } else {
    SET_ERRLOC();
    return ReportError(5025, path, ".lvl");
  }
  LINEBUNDLE baseLine;
  FILLBUNDLE baseFill;
  // A headerless list takes line and fill entirely from these defaults; the other forms start from
  // them and set fields from the text.
  if (defLine)
    baseLine = *defLine;
  else
    vkc::InitLineBundle(&baseLine, 0, 0, 0);
  if (defFill)
    baseFill = *defFill;
  else
    vkc::InitFillBundle(&baseFill, 0, 0xFFFFFF, 2, -1, 1.0, 2);

  std::vector<LevelRecord> read;
  read.reserve(std::min(text.size(), size_t(kMaxLevels)));
  const size_t from = form == 0 ? 0 : 1;
  // Without a pattern table the count is 0, so the older form then turns every pattern number from
  // 0 up into -1.
  const int patternCount = fills ? fills->GetCount() : 0;
  for (size_t i = from; i < text.size(); ++i) {
    // the header counts as line 1; whole lines are read, however long
    const long lineNo = long(form == 0 ? i + 1 : i + 1);
    std::string lineBuf(SkipBlanks(text[i].c_str()));
    // Only lines starting with an apostrophe are skipped; an empty one matches no number and is
    // refused below.
    if (!lineBuf.empty() && lineBuf[0] == '\'')
      continue;
    // Lets numbers separated by commas be read by the blank-separated formats, while commas inside
    // quoted names survive.
    BlankCommasOutsideQuotes(lineBuf);
    if (read.size() >= size_t(kMaxLevels)) {
      SET_ERRLOC();
      return ReportError(5258, kMaxLevels);
    }
    LevelRecord level;
    level.line = baseLine;
    level.fill = baseFill;
    bool ok = false;
    if (form == 2) {
      double value = 0;
      short flags = 0;
      int used = 0;
      // %n does not add to the result, so 2 means that both value and flags were read, and used is
      // then the offset just after them.
      if (std::sscanf(lineBuf.c_str(), "%lf%hd%n", &value, &flags, &used) >= 2) {
        level.value = value;
        level.flags = WORD(flags);
        // the line's text form, then the fill's after it: the line form is
        // two quoted words and the width (and a real width after -1)
        const char* rest = lineBuf.c_str() + used;
        const char* fillStart = nullptr;
        {
          // Finds where the line's form ends. In "a" "b" 5 the fourth quote closes the second
          // word, strtol takes the 5 and the fill starts after it; in "a" "b" -1 0.25 the real
          // width is passed over too. With fewer than four quotes the scan reaches the end of the
          // text, no width is found, fillStart stays null and the line is refused.
          int quotes = 0;
          const char* p = rest;
          while (*p && quotes < 4) {
            if (*p == '"')
              ++quotes;
            ++p;
          }
          // past the width (and the real width when the width is -1)
          char* end = nullptr;
          long width = std::strtol(p, &end, 10);
          if (end != p) {
            p = end;
            if (width == -1) {
              std::strtod(p, &end);
              p = end;
            }
            fillStart = p;
          }
        }
        if (fillStart) {
          std::string lineForm(rest, fillStart);
          ok = vkc::AsciiToLineBundle(lines, lineForm.c_str(), &level.line) != 0 &&
               vkc::AsciiToFillBundle(fills, fillStart, &level.fill) != 0;
        }
      }
    } else if (form == 1) {
      double value = 0, width = 0;
      unsigned long lineColor = 0, fg = 0, bg = 0;
      short style = 0, pattern = 0, mode = 0, flags = 0;
      // All nine fields are required, with the colours in hexadecimal. Out-of-range style, width,
      // pattern and mode are then replaced by usable values instead of failing the line.
      if (std::sscanf(lineBuf.c_str(), "%lf%lx%hd%lf%hd%lx%lx%hd%hd", &value, &lineColor, &style, &width, &pattern,
                      &fg, &bg, &mode, &flags) == 9) {
        ok = true;
        level.value = value;
        level.flags = WORD(flags);
        level.line.color = COLORREF(lineColor);
        level.line.style = (style < 0 || style > 5) ? SHORT(0) : style;
        int thousandths = dlghelp::PageToInternal(width);
        // A converted width of 620 becomes 500 and a negative one 0.
        level.line.width = SHORT(std::clamp(thousandths, 0, 500));
        // With ten patterns in the table, -8 to 9 are kept and 10 becomes -1.
        level.fill.pattern = (pattern < -8 || pattern >= patternCount) ? SHORT(-1) : pattern;
        level.fill.fgColor = COLORREF(fg);
        level.fill.bgColor = COLORREF(bg);
        level.fill.bkMode = (mode == 1 || mode == 2) ? mode : SHORT(2);
      }
    } else {
      double value = 0;
      if (std::sscanf(lineBuf.c_str(), "%lf", &value) == 1) {
        ok = true;
        level.value = value;
      }
    }
    if (!ok) {
      SET_ERRLOC();
      return ReportError(5180, lineNo, path);
    }
    read.push_back(std::move(level));
  }
  if (read.empty()) {
    SET_ERRLOC();
    return ReportError(5265);
  }
  // Afterwards read holds the former levels, whose wrappers are released when it goes out of
  // scope.
  m_levels.swap(read);  // the levels read replace the table's
  SortAndRemoveDuplicates();
  return true;
}

bool CLevelTable::LoadLvl(CWnd* parent, const char* name, const LINEBUNDLE* defLine, const FILLBUNDLE* defFill,
                          vkc::CLineStyleTable* lines, vkc::CFillPatternTable* fills)
{
  CString path;
  if (name && *name) {
    path = WithLvlExtension(name);
  } else {
    char buffer[MAX_PATH] = {};
    if (!BrowseOpenFile(parent, 7084, "lvl", buffer, int(sizeof buffer), nullptr))
      return false;
    path = buffer;
  }
  std::vector<std::string> text;
  // The whole file is in memory before parsing starts, so a read failure cannot touch the table.
  if (!ReadTextFileLines(path, text)) {
    SET_ERRLOC();
    return ReportError(5015, static_cast<const char*>(path));
  }
  return ParseLvlLines(text, path, defLine, defFill, lines, fills);
}


// The field order must match ReadLevelRecord. The statistics are written unconditionally, so the
// version given to the file must be one for which the reader expects them.
CArchive& WriteLevelRecord(CArchive& ar, const LevelRecord& level) {
  ar << level.flags << level.value;
  WriteLineBundle(ar, &level.line);
  WriteFillBundle(ar, &level.fill);
  ar << level.percentage << level.count;
  return ar;
}

CArchive& ReadLevelRecord(CArchive& ar, LevelRecord& level) {
  ar >> level.flags >> level.value;
  ReadLineBundle(ar, &level.line);
  ReadFillBundle(ar, &level.fill);
  // Older records end after the fill; reading two more fields would consume the start of the next
  // record.
  if (ThematicFileVersion() >= 702) {
    ar >> level.percentage >> level.count;
  } else {
    level.percentage = 0.0;
    level.count = 0;
  }
  return ar;
}

// Only the levels are copied. The automation object and callback belong to the table itself and
// stay with it.
CLevelTable& CLevelTable::operator=(const CLevelTable& source) {
  if (this != &source) m_levels = source.m_levels;
  return *this;
}

bool CLevelTable::SetLevelCount(int count) {
  if (count < 0 || count > kMaxLevels) {
    SET_ERRLOC();
    return ReportError(5258, kMaxLevels);
  }
  size_t old = m_levels.size();
  m_levels.resize(static_cast<size_t>(count));
  // Covers only the levels just added, replacing the defaults from their constructor; when the
  // table shrinks the loop does not run.
  for (size_t i = old; i < m_levels.size(); ++i) InitAddedLevel(m_levels[i]);
  return true;
}

void CLevelTable::SetLevels(const LevelRecord* levels, int count) {
  if (count < 0) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  // The copy is complete before the old levels go, so the source may lie inside this table. A
  // count of 0 empties it.
  std::vector<LevelRecord> copy(levels, levels + count);
  m_levels.swap(copy);
}

void CLevelTable::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<DWORD>(m_levels.size());
    for (const LevelRecord& level : m_levels) WriteLevelRecord(ar, level);
    return;
  }
  DWORD stored = 0;
  ar >> stored;
  int count = CheckCount(stored, 0, kMaxLevels);
  // Levels are read one by one, so a count beyond the data ends at the end
  // of the data instead of in one huge allocation.
  std::vector<LevelRecord> levels;
  levels.reserve(static_cast<size_t>(count < 4096 ? count : 4096));
  for (int i = 0; i < count; ++i) {
    levels.emplace_back();
    // Gives the new record a defined line and fill before the archive readers write into them.
    InitAddedLevel(levels.back());
    ReadLevelRecord(ar, levels.back());
  }
  m_levels.swap(levels);
}
