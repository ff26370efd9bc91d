// Class files ".cls".
#include "maps/ClassificationFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "VoDivUze3/Tables.h"
#include "VoDivUze3/TextForms.h"
#include "afx/CommonDialogs.h"
#include "attributes/Attributes.h"
#include "core/Messages.h"
#include "maps/Classification.h"
#include "shell/FileDialogs.h"
#include "thematic/ClassedAreaRecords.h"
#include "thematic/MapTypeData.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "thematic/RecordBlocks.h"
#include "win/crtformat.h"
#include "win/files.h"

namespace {

// Keeps class tables as sectioned text: a "Class Version" section with version, kind and class
// count, then one section for each class, numbered from 0. Saving builds the whole text in memory
// first, so a class that cannot be written stops the save before the disk is touched. Loading
// checks the header, allocates a table for the kind the caller wants and fills it class by class.
// That kind may differ from the file's own; a colour is then carried over from the attribute the
// file does have. The table is an untyped pointer, so the same kind must go with it through
// writing, reading and freeing.
constexpr char kFilter[] = "Class Files (*.cls)|*.cls|All Files (*.*)|*.*||";
// Bounds attribute texts in both directions: a value longer than 255 characters comes back cut
// from the profile call.
constexpr int kValueSize = 256;

// A bare file name gives an empty folder, which IsFolder answers with false; a save without the
// dialog then goes to the program folder.
std::string FolderOf(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsFolder(const std::string& path)
{
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The module path goes through NativePath first because FolderOf splits only at '/'.
std::string ProgramFolder()
{
  char buf[1024] = {};
  GetModuleFileNameA(nullptr, buf, sizeof buf);
  return FolderOf(lxwin::NativePath(buf));
}

// A record limit as the file keeps it; values at the double's top stand for
// "not set" again after the 14 digits of the file.
double ReadLimit(double v) { return v >= 1.79769313486e308 ? kNoDataValue : v; }

void Key(std::string& out, const char* key, const std::string& value)
{
  out += key;
  out += '=';
  out += value;
  out += '\n';
}

// Copies the whole field and ends it in the last byte, so a field filled to the brim still gives a
// proper string: 32 bytes yield at most 31 characters. The buffer must hold at least size bytes.
const char* Name(const char* name, size_t size, char* buf)
{
  std::memcpy(buf, name, size);
  buf[size - 1] = 0;
  return buf;
}

// The text of one class by kind; false when an attribute cannot be named.
bool WriteClass(std::string& out, int kind, const void* table, int i, const MapDocStyles* styles)
{
  char text[kValueSize];
  // Must be at least as long as the longest name field of the records, since Name copies the field
  // whole.
  char name[64];
  // Fourteen digits round the limits. The "not set" value 1.7976931348623157e308 is written as
  // 1.7976931348623E+308, slightly smaller, which is why ReadLimit compares with the lower bound
  // 1.79769313486e308 instead of testing for equality.
  auto limits = [&](double lo, double hi) { Key(out, "MinMax", lxwin::CrtFormat("%.14lG %.14lG", lo, hi)); };
  switch (kind) {
    case CLSKIND_HATCH: {
      const HatchClass& c = static_cast<const HatchClass*>(table)[i];
      limits(c.min, c.max);
      if (!vkc::FillBundleToAscii(styles ? styles->fillPatterns : nullptr, &c.fill, text, sizeof text))
        return false;
      Key(out, "Fill", text);
      Key(out, "Name", Name(c.name, sizeof c.name, name));
      return true;
    }
    case CLSKIND_PIN: {
      const MarkerClass& c = static_cast<const MarkerClass*>(table)[i];
      limits(c.min, c.max);
      if (!vkc::MarkerBundleToText(styles ? styles->fonts : nullptr, &c.marker, text, sizeof text))
        return false;
      Key(out, "Marker", text);
      Key(out, "Name", Name(c.name, sizeof c.name, name));
      return true;
    }
    case CLSKIND_FLOW: {
      const FlowClass& c = static_cast<const FlowClass*>(table)[i];
      limits(c.min, c.max);
      const vkc::CLineStyleTable* lines = styles ? styles->lineStyles : nullptr;
      if (!vkc::LineBundleToAscii(lines, &c.line, text, sizeof text))
        return false;
      Key(out, "Line", text);
      Key(out, "LineES", lxwin::CrtFormat("%d %d %lf", c.lineEnds.start, c.lineEnds.end, c.lineEnds.scale));
      Key(out, "Offsets", lxwin::CrtFormat("%ld %ld", static_cast<long>(c.endOffset), static_cast<long>(c.textOffset)));
      // Shape and bulge share one key, in this order; ReadClass parses the bulge from where the
      // shape's digits stop.
      Key(out, "ShapeBulge", lxwin::CrtFormat("%ld %lf", static_cast<long>(c.shape), c.bulge));
      if (!vkc::FontBundleToText(styles ? styles->fonts : nullptr, &c.font, text, sizeof text))
        return false;
      Key(out, "Font", text);
      if (!vkc::LineBundleToAscii(lines, &c.leadLine, text, sizeof text))
        return false;
      Key(out, "LeadLine", text);
      Key(out, "LeadES", lxwin::CrtFormat("%d %d %lf", c.leadEnds.start, c.leadEnds.end, c.leadEnds.scale));
      // The length 32 is repeated in ReadClass for flow and territory names; a change to the
      // record's field has to reach each of these places.
      Key(out, "Name", Name(c.name, 32, name));
      return true;
    }
    case CLSKIND_TERRITORY: {
      const TerritoryClass& c = static_cast<const TerritoryClass*>(table)[i];
      limits(c.min, c.max);
      Key(out, "Name", Name(c.name, 32, name));
      return true;
    }
    case CLSKIND_PRISM:
    case CLSKIND_VECTOR: {
      const ColorClass& c = static_cast<const ColorClass*>(table)[i];
      limits(c.min, c.max);
      // The colour is stored as the text the global colour table has for it, and loading looks
      // that text up in the same table. Without a text the class counts as not writable.
      std::string colour = vkc::GetGlobalColorTable().LookupRGB(c.color);
      if (colour.empty())
        return false;
      Key(out, "Color", colour.substr(0, 30));
      Key(out, "Name", Name(c.name, sizeof c.name, name));
      return true;
    }
    default:
      return false;
  }
}

// A missing section or key gives an empty string, the same as an empty value, so callers see both
// as text they cannot parse.
std::string Value(const char* section, const char* key, const char* file)
{
  char buf[kValueSize];
  GetPrivateProfileStringA(section, key, "", buf, sizeof buf, file);
  return buf;
}

// The second number is parsed from where the first one stopped: "10 20" gives 10 and 20, while
// "10" leaves nothing to read and fails. Text after the second number is ignored. On failure the
// outputs may already be overwritten.
bool ReadTwo(const std::string& text, double* a, double* b)
{
  char* end;
  *a = lxwin::CrtStrtod(text.c_str(), &end);
  if (end == text.c_str())
    return false;
  const char* second = end;
  *b = lxwin::CrtStrtod(second, &end);
  return end != second;
}

void ReadName(const char* section, const char* file, char* name, size_t size)
{
  const std::string n = Value(section, "Name", file);
  // Clearing the field and copying at most size - 1 characters guarantees the closing zero that a
  // longer name in the file would otherwise push out.
  std::memset(name, 0, size);
  std::strncpy(name, n.c_str(), size - 1);
}

// Line ends are optional: unreadable text gives the neutral values below and does not fail the
// class.
void ReadLineEnds(const char* section, const char* key, const char* file, LINEENDSTYLE* ends)
{
  if (!vkc::TextToLineEnds(Value(section, key, file).c_str(), ends)) {
    ends->start = 0;
    ends->end = 0;
    ends->scale = 1.0;
  }
}

// Reads class i of the table; false when its limits or its attribute (and
// the colour of the file's own kind) cannot be read.
bool ReadClass(int kind, int fileKind, void* table, int i, const char* file, MapDocStyles* styles)
{
  char section[32];
  // The numbering starts at 0 and must match the section titles SaveClassFile writes.
  std::snprintf(section, sizeof section, "Class %d", i);
  double lo, hi;
  // The limits are the one entry required for every kind; nothing is stored in the record before
  // they parse.
  if (!ReadTwo(Value(section, "MinMax", file), &lo, &hi))
    return false;
  lo = ReadLimit(lo);
  hi = ReadLimit(hi);
  COLORREF color = 0;
  switch (kind) {
    case CLSKIND_HATCH: {
      HatchClass& c = static_cast<HatchClass*>(table)[i];
      c.min = lo;
      c.max = hi;
      FILLBUNDLE fill;
      // The fill's own text is tried first. If it does not parse, as when a prism file is loaded
      // for a hatch map, a plain fill is made from the colour of the file's kind; only when that
      // is missing too does the class fail.
      if (vkc::AsciiToFillBundle(styles ? styles->fillPatterns : nullptr, Value(section, "Fill", file).c_str(),
                                 &fill)) {
        c.fill.CopyFields(fill);
      } else {
        if (!ReadClassFileColor(section, fileKind, &color, file, styles))
          return false;
        InitFillBundle(&c.fill, color, 16777215, 2, -2, 1.0, 2);
      }
      ReadName(section, file, c.name, sizeof c.name);
      return true;
    }
    case CLSKIND_PIN: {
      MarkerClass& c = static_cast<MarkerClass*>(table)[i];
      c.min = lo;
      c.max = hi;
      MARKERBUNDLE marker;
      if (vkc::TextToMarkerBundle(styles ? styles->fonts : nullptr, Value(section, "Marker", file).c_str(),
                                  &marker)) {
        c.marker.CopyFields(marker);
      } else {
        // The one colour found serves for both colour arguments of the replacement marker.
        if (!ReadClassFileColor(section, fileKind, &color, file, styles))
          return false;
        InitMarkerBundle(&c.marker, -1, 0, 50, color, color);
      }
      ReadName(section, file, c.name, sizeof c.name);
      return true;
    }
    case CLSKIND_FLOW: {
      FlowClass& c = static_cast<FlowClass*>(table)[i];
      c.min = lo;
      c.max = hi;
      vkc::CLineStyleTable* lines = styles ? styles->lineStyles : nullptr;
      LINEBUNDLE line;
      if (vkc::AsciiToLineBundle(lines, Value(section, "Line", file).c_str(), &line)) {
        c.line.CopyFields(line);
      } else {
        if (!ReadClassFileColor(section, fileKind, &color, file, styles))
          return false;
        InitLineBundle(&c.line, color, 0, 0);
      }
      ReadLineEnds(section, "LineES", file, &c.lineEnds);
      ReadLineEnds(section, "LeadES", file, &c.leadEnds);
      long endOffset = 0, textOffset = 0, shape = 0;
      double bulge = 0.0;
      // Both offsets or neither: for "5" sscanf stores 5 but returns 1, so the pair is set back to
      // 0.
      if (std::sscanf(Value(section, "Offsets", file).c_str(), "%ld %ld", &endOffset, &textOffset) != 2)
        endOffset = textOffset = 0;
      const std::string sb = Value(section, "ShapeBulge", file);
      char* end;
      // "2 0.5" gives shape 2 and bulge 0.5. A shape without a readable bulge is dropped as well,
      // so "2" ends as shape 0 and bulge 0.
      shape = std::strtol(sb.c_str(), &end, 10);
      if (end == sb.c_str()) {
        shape = 0;
      } else {
        const char* rest = end;
        bulge = lxwin::CrtStrtod(rest, &end);
        if (end == rest)
          shape = 0, bulge = 0.0;
      }
      c.endOffset = static_cast<int>(endOffset);
      c.textOffset = static_cast<int>(textOffset);
      c.shape = static_cast<int>(shape);
      c.bulge = bulge;
      FONTBUNDLE font;
      // Font and lead line fall back to fixed defaults, unlike the main line, whose failure can
      // refuse the class.
      if (vkc::TextToFontBundle(styles ? styles->fonts : nullptr, Value(section, "Font", file).c_str(), &font)) {
        c.font.CopyFields(font);
      } else {
        c.font.font = 0;
        c.font.flags = 13;
        c.font.height = 10;
        c.font.color = 0;
        c.font.bkColor = 16777215;
      }
      // The bundle from the main line is reused here; its fields were already copied into the
      // record, or replaced by the fallback.
      if (vkc::AsciiToLineBundle(lines, Value(section, "LeadLine", file).c_str(), &line))
        c.leadLine.CopyFields(line);
      else
        InitLineBundle(&c.leadLine, 0, 0, 0);
      ReadName(section, file, c.name, 32);
      return true;
    }
    case CLSKIND_TERRITORY: {
      TerritoryClass& c = static_cast<TerritoryClass*>(table)[i];
      c.min = lo;
      c.max = hi;
      ReadName(section, file, c.name, 32);
      return true;
    }
    case CLSKIND_PRISM:
    case CLSKIND_VECTOR: {
      ColorClass& c = static_cast<ColorClass*>(table)[i];
      c.min = lo;
      c.max = hi;
      // The "Color" key is read whatever the file's kind is; a hatch, pin or flow file normally
      // lacks it and supplies its colour through ReadClassFileColor.
      const COLORREF named = vkc::GetGlobalColorTable().LookupName(Value(section, "Color", file).c_str());
      if (named != vkc::BAD_COLOR)
        c.color = named;
      else if (!ReadClassFileColor(section, fileKind, &c.color, file, styles))
        return false;
      ReadName(section, file, c.name, sizeof c.name);
      return true;
    }
    default:
      return false;
  }
}

// Each kind allocated here needs its counterpart in FreeClassFileTable. An unknown kind gives
// null, which LoadClassFile rules out before it calls.
void* AllocTable(int kind, int n)
{
  switch (kind) {
    case CLSKIND_HATCH:
      return AllocFillClassArray(n);
    case CLSKIND_PIN:
      return NewEntries<MarkerClass>(n);
    case CLSKIND_FLOW:
      return NewEntries<FlowClass>(n);
    case CLSKIND_TERRITORY:
      return NewEntries<TerritoryClass>(n);
    case CLSKIND_PRISM:
    case CLSKIND_VECTOR:
      return NewEntries<ColorClass>(n);
    default:
      return nullptr;
  }
}

}  // namespace

// Frees a table from LoadClassFile; kind and classCount must be those it was loaded with, as they
// decide the record type and how many records are released. Null is accepted.
void FreeClassFileTable(int kind, void* table, int classCount)
{
  if (!table)
    return;
  switch (kind) {
    case CLSKIND_HATCH:
      // Hatch tables are released whole by their own function, so this case returns before the
      // common free below, which would free the block again.
      FreeFillClassArray(classCount, static_cast<HatchClass*>(table));
      return;
    case CLSKIND_PIN:
      // What the records hold has to be released before the block itself goes.
      for (int i = 0; i < classCount; ++i)
        ReleaseMarkerBundle(&static_cast<MarkerClass*>(table)[i].marker);
      break;
    case CLSKIND_FLOW:
      for (int i = 0; i < classCount; ++i)
        static_cast<FlowClass*>(table)[i].ReleaseWrappers();
      break;
    default:
      break;
  }
  std::free(table);
}

// Returns true only once the file is written. A cancelled dialog gives false without a message;
// failures report one first.
bool SaveClassFile(CWnd* parent, int kind, const void* table, int classCount, const char* fileName, bool keepFolder,
                   const MapDocStyles* styles)
{
  std::string path = fileName && *fileName ? lxwin::NativePath(fileName) : std::string("default.cls");
  if (!keepFolder) {
    // the program's save dialog: the extension follows the type, and with
    // backups on the file it replaces keeps its ".bak" copy
    CMySaveFileDialog dialog(parent, path.c_str(), "cls", kFilter);
    if (dialog.DoModal() != IDOK)
      return false;
    path = static_cast<const char*>(dialog.GetPathName());
  } else if (!IsFolder(FolderOf(path))) {
    // Without the dialog, a path whose folder does not exist keeps its file name but moves to the
    // program folder.
    path = ProgramFolder() + "/" + NameOf(path);
  }
  std::string text = "[Class Version]\n";
  // LoadClassFile accepts version 1 only, so both places must change together.
  Key(text, "Ver", "1");
  Key(text, "Type", std::to_string(kind));
  Key(text, "Classes", std::to_string(classCount));
  for (int i = 0; i < classCount; ++i) {
    text += "[Class " + std::to_string(i) + "]\n";
    if (!WriteClass(text, kind, table, i, styles)) {
      SET_ERRLOC();
      ReportError(5014, path.c_str());
      return false;
    }
  }
  if (IsFolder(path) || !lxwin::WriteFileAtomic(path, text)) {
    // A file that could not be made is "Unable to open"; one that could not
    // be completed (no space, too large, device error) "Unable to write".
    const DWORD error = GetLastError();
    // The folder test comes first because WriteFileAtomic was not called in that case, and the
    // last error then says nothing about this save.
    const bool writeFailed = !IsFolder(path) && (error == lxwin::ErrorFromErrno(ENOSPC) ||
                                                 error == lxwin::ErrorFromErrno(EFBIG) ||
                                                 error == lxwin::ErrorFromErrno(EIO) ||
                                                 error == lxwin::ErrorFromErrno(EDQUOT));
    SET_ERRLOC();
    ReportError(writeFailed ? 5014 : 5012, path.c_str());
    return false;
  }
  return true;
}

// Gets one representative colour from a class section, choosing the key by the file's kind, not
// the wanted one: the fill's foreground, the marker's fill colour, the line colour or the named
// colour. Territory files have none to give. The output is set only on success.
bool ReadClassFileColor(const char* section, int fileKind, COLORREF* color, const char* file, MapDocStyles* styles)
{
  switch (fileKind) {
    case CLSKIND_HATCH: {
      FILLBUNDLE fill;
      if (!vkc::AsciiToFillBundle(styles ? styles->fillPatterns : nullptr, Value(section, "Fill", file).c_str(),
                                  &fill))
        return false;
      *color = fill.fgColor;
      return true;
    }
    case CLSKIND_PRISM:
    case CLSKIND_VECTOR: {
      const COLORREF c = vkc::GetGlobalColorTable().LookupName(Value(section, "Color", file).c_str());
      if (c == vkc::BAD_COLOR)
        return false;
      *color = c;
      return true;
    }
    case CLSKIND_PIN: {
      MARKERBUNDLE marker;
      if (!vkc::TextToMarkerBundle(styles ? styles->fonts : nullptr, Value(section, "Marker", file).c_str(),
                                   &marker))
        return false;
      *color = marker.fillColor;
      return true;
    }
    case CLSKIND_FLOW: {
      LINEBUNDLE line;
      if (!vkc::AsciiToLineBundle(styles ? styles->lineStyles : nullptr, Value(section, "Line", file).c_str(),
                                  &line))
        return false;
      *color = line.color;
      return true;
    }
    default:
      return false;
  }
}

// Returns the class count, or 0 after a cancel or an error. On success the caller owns the table
// and releases it with FreeClassFileTable, passing the same kind and the returned count.
int LoadClassFile(CWnd* parent, const char* fileName, int kind, MapDocStyles* styles, void** table)
{
  std::string path;
  if (fileName && *fileName) {
    path = lxwin::NativePath(fileName);
    // Only the file name is searched for a dot, so "/maps.d/roads" still becomes
    // "/maps.d/roads.cls".
    if (NameOf(path).find('.') == std::string::npos)
      path += ".cls";
    // Opened only to see that it can be read. The profile calls give defaults for a missing file,
    // which would then be reported as a bad format (5019) instead of 5015.
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      std::fclose(f);
    } else {
      SET_ERRLOC();
      ReportError(5015, path.c_str());
      return 0;
    }
  } else {
    CMyFileDialog dialog(TRUE, "cls", nullptr, LX_OPEN_FLAGS, kFilter, parent);
    if (dialog.DoModal() != IDOK)
      return 0;
    path = static_cast<const char*>(dialog.GetPathName());
  }
  const char* file = path.c_str();
  const int version = static_cast<int>(GetPrivateProfileIntA("Class Version", "Ver", 0, file));
  // The count is read as text, so that a count beyond 32 bits is refused too.
  const std::string countText = Value("Class Version", "Classes", file);
  char* end;
  // An overflowing count comes back as the largest long long and so fails the upper limit below.
  // Text without leading digits leaves end at the start and is refused too.
  const long long count = std::strtoll(countText.c_str(), &end, 10);
  if (version != 1 || end == countText.c_str() || count < 1 || count > kMaxClassCount) {
    SET_ERRLOC();
    ReportError(5019, file);
    return 0;
  }
  const int n = static_cast<int>(count);
  const int fileKind = static_cast<int>(GetPrivateProfileIntA("Class Version", "Type", 0, file));
  // A kind outside the known range asks for the count alone: the header has been checked, but no
  // class is read and the table pointer stays untouched.
  if (kind < CLSKIND_HATCH || kind > CLSKIND_VECTOR)
    return n;
  void* loaded = AllocTable(kind, n);
  for (int i = 0; i < n; ++i) {
    if (!ReadClass(kind, fileKind, loaded, i, file, styles)) {
      // One unreadable class discards the whole table. All n records are released, also those not
      // reached yet, so allocation must leave each entry in a state that can be released.
      FreeClassFileTable(kind, loaded, n);
      SET_ERRLOC();
      ReportError(5019, file);
      return 0;
    }
  }
  *table = loaded;
  return n;
}
