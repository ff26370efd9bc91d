/*
 * Reads .xlsx workbooks by streaming the XML parts of the zip archive through expat, and writes
 * them with libxlsxwriter. ReadArchive follows the relations from the package root to the workbook
 * part, then loads styles and shared strings before the sheets, because SheetHandler looks both up
 * by index while cells go by. ParsePart feeds each handler through Start, End and Text and gives
 * up once the handler sets failed. A read fills a workbook of its own and moves it to the caller
 * at the very end, so a failure leaves the caller's book unchanged. A write goes to a temporary
 * path and is committed only after the library has closed the file without error.
 */
#include "xlsx/XlsxCodec.h"

#include <expat.h>
#include <xlsxwriter.h>
#include <zip.h>

#include "vkwks/WksDates.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <map>
#include <memory>
#include <unordered_map>

namespace xlsxcodec {
namespace {

using wkstable::Cell;
using wkstable::CellKind;

// Parts larger than this are refused before they are read.
constexpr zip_uint64_t kMaxPartSize = 2ull << 30;

// Producers choose their own namespace prefixes, so "x:row" and "row" must compare equal. The
// namespace itself is not checked.
const char* LocalName(const char* name)
{
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}

// Expat passes names and values in turn, ended by a null pointer. Prefixes are dropped here too,
// so "r:id" is found as "id". The result points into expat's memory and lasts only for the current
// callback, so handlers copy what they keep.
const char* Attr(const char** atts, const char* name)
{
  for (int i = 0; atts[i]; i += 2)
    if (std::strcmp(LocalName(atts[i]), name) == 0)
      return atts[i + 1];
  return nullptr;
}

// Closes the archive on every way out, exceptions included; zip_discard drops it without writing
// anything back.
struct Archive {
  zip_t* zip = nullptr;
  ~Archive()
  {
    if (zip)
      zip_discard(zip);
  }
};

// Streams one part of the archive through an expat parser; false with a
// message when it is missing (and required), too large or not XML.
template <class Handler>
bool ParsePart(zip_t* zip, const std::string& name, Handler& handler, bool required, std::string& error)
{
  zip_stat_t st;
  zip_stat_init(&st);
  // A missing optional part counts as success and leaves the handler in its initial state; a
  // workbook without shared strings, for instance, reads on with an empty list.
  if (zip_stat(zip, name.c_str(), 0, &st) != 0) {
    if (required)
      error = "The workbook has no part " + name + ".";
    return !required;
  }
  if ((st.valid & ZIP_STAT_SIZE) && st.size > kMaxPartSize) {
    error = "The workbook part " + name + " is too large.";
    return false;
  }
  zip_file_t* file = zip_fopen(zip, name.c_str(), 0);
  if (!file) {
    error = "The workbook part " + name + " cannot be read.";
    return false;
  }
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &handler);
  // Lambdas without captures convert to the plain function pointers expat wants; the handler
  // itself travels as user data and is cast back to its real type.
  XML_SetElementHandler(
      parser, [](void* h, const char* n, const char** a) { static_cast<Handler*>(h)->Start(LocalName(n), a); },
      [](void* h, const char* n) { static_cast<Handler*>(h)->End(LocalName(n)); });
  XML_SetCharacterDataHandler(parser,
                              [](void* h, const char* s, int len) { static_cast<Handler*>(h)->Text(s, len); });
  bool ok = true;
  zip_uint64_t total = 0;
  for (;;) {
    // Reads straight into expat's own buffer, 64 KiB at a time, which saves a copy.
    void* buf = XML_GetBuffer(parser, 1 << 16);
    if (!buf) {
      ok = false;
      break;
    }
    zip_int64_t n = zip_fread(file, buf, 1 << 16);
    if (n < 0) {
      ok = false;
      break;
    }
    total += static_cast<zip_uint64_t>(n);
    // The bytes are counted as they arrive because the archive may state no size or a wrong one. A
    // read of 0 bytes is still passed on as the final block, which is how expat notices a document
    // that ends too early. The failed flag is looked at only between blocks, so a handler may get
    // more callbacks after setting it.
    if (total > kMaxPartSize || XML_ParseBuffer(parser, static_cast<int>(n), n == 0) != XML_STATUS_OK ||
        handler.failed) {
      ok = false;
      break;
    }
    if (n == 0)
      break;
  }
  XML_ParserFree(parser);
  zip_fclose(file);
  // A message set by the handler says more than this general one and is kept.
  if (!ok && error.empty())
    error = "The workbook part " + name + " is damaged.";
  return ok;
}

// Nothing here is virtual: ParsePart calls the concrete handler type, so a handler that wants text
// simply hides this Text with its own.
struct HandlerBase {
  bool failed = false;
  void Text(const char*, int) {}
};

// _rels/.rels and the workbook's relations: id -> target.
struct RelsHandler : HandlerBase {
  std::map<std::string, std::string> targets;
  std::string officeDocument;
  void Start(const char* n, const char** a)
  {
    if (std::strcmp(n, "Relationship") != 0)
      return;
    const char* id = Attr(a, "Id");
    const char* target = Attr(a, "Target");
    const char* type = Attr(a, "Type");
    if (id && target)
      targets[id] = target;
    // Compares only the last 15 characters, the length of "/officeDocument", because the address
    // before them differs between the transitional and strict forms of the format.
    size_t tl = type ? std::strlen(type) : 0;
    if (target && tl >= 15 && std::strcmp(type + tl - 15, "/officeDocument") == 0)
      officeDocument = target;
  }
  void End(const char*) {}
};

struct WorkbookHandler : HandlerBase {
  // Kept in document order, which becomes the order of the sheets in the result.
  std::vector<std::pair<std::string, std::string>> sheets;  // name, relation id
  bool date1904 = false;
  void Start(const char* n, const char** a)
  {
    if (std::strcmp(n, "sheet") == 0) {
      const char* name = Attr(a, "name");
      const char* id = Attr(a, "id");
      // Sets no message, so a workbook with too many sheets is reported by ParsePart as damaged.
      if (sheets.size() >= wkstable::kMaxSheets) {
        failed = true;
        return;
      }
      sheets.emplace_back(name ? name : "", id ? id : "");
    } else if (std::strcmp(n, "workbookPr") == 0) {
      const char* d = Attr(a, "date1904");
      date1904 = d && (std::strcmp(d, "1") == 0 || std::strcmp(d, "true") == 0);
    }
  }
  void End(const char*) {}
};

// Turns the cell formats into one date flag each. A cell's "s" attribute is an index into xfDate,
// so every xf of cellXfs must add exactly one entry, in order. With number formats 0 and 14 the
// list is {false, true}, and a cell with s="1" is a date.
struct StylesHandler {
  bool failed = false;
  std::map<int, bool> customDate;
  std::vector<bool> xfDate;
  // Above 0 only inside cellXfs. The cellStyleXfs list holds xf elements as well, and counting
  // those would shift every index.
  int depthCellXfs = 0;
  void Start(const char* n, const char** a)
  {
    if (std::strcmp(n, "numFmt") == 0) {
      const char* id = Attr(a, "numFmtId");
      const char* code = Attr(a, "formatCode");
      if (id && code)
        customDate[std::atoi(id)] = IsDateFormatCode(code);
    } else if (std::strcmp(n, "cellXfs") == 0) {
      ++depthCellXfs;
    } else if (depthCellXfs && std::strcmp(n, "xf") == 0) {
      const char* id = Attr(a, "numFmtId");
      int f = id ? std::atoi(id) : 0;
      // The format puts numFmts ahead of cellXfs, so the workbook's own codes are known by now.
      // They win over the built-in meaning of an id.
      auto it = customDate.find(f);
      xfDate.push_back(it != customDate.end() ? it->second : IsBuiltinDateFormat(f));
    }
  }
  void End(const char* n)
  {
    if (std::strcmp(n, "cellXfs") == 0 && depthCellXfs)
      --depthCellXfs;
  }
  void Text(const char*, int) {}
};

// Collects the shared texts in file order, since cells name them by position. The runs of a rich
// text each have their own t element and are joined into one string.
struct SharedStringsHandler {
  bool failed = false;
  std::vector<std::string> strings;
  std::string current;
  bool inSi = false, inT = false;
  // Depth inside rPh elements, whose reading aids are left out of the text.
  int phonetic = 0;
  void Start(const char* n, const char**)
  {
    if (std::strcmp(n, "si") == 0) {
      inSi = true;
      current.clear();
    } else if (std::strcmp(n, "rPh") == 0) {
      ++phonetic;
    } else if (inSi && !phonetic && std::strcmp(n, "t") == 0) {
      inT = true;
    }
  }
  void End(const char* n)
  {
    if (std::strcmp(n, "si") == 0) {
      // An empty si is stored too; leaving it out would move every later index.
      strings.push_back(std::move(current));
      current.clear();
      inSi = false;
    } else if (std::strcmp(n, "rPh") == 0 && phonetic) {
      --phonetic;
    } else if (std::strcmp(n, "t") == 0) {
      inT = false;
    }
  }
  // Expat may deliver one text in several pieces, so they are appended, never assigned.
  void Text(const char* s, int len)
  {
    if (inT)
      current.append(s, len);
  }
};

// "B12" -> row 11, column 1; false for anything else or beyond the limits.
bool ParseRef(const char* ref, int* row, int* col)
{
  long long c = 0, r = 0;
  int letters = 0, digits = 0;
  const char* p = ref;
  while (std::isalpha(static_cast<unsigned char>(*p))) {
    // Letters are digits in base 26 with A as 1: "AB12" gives 1 * 26 + 2 = 28, so column 27 and
    // row 11. The caps of three letters and seven digits stop the loops long before the sums could
    // overflow.
    c = c * 26 + (std::toupper(static_cast<unsigned char>(*p)) - 'A' + 1);
    if (++letters > 3)
      return false;
    ++p;
  }
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    r = r * 10 + (*p - '0');
    if (++digits > 7)
      return false;
    ++p;
  }
  // Anything left after the digits fails, so a range such as "B12:C3" is refused. The outputs are
  // set only on success.
  if (*p || !letters || !digits || r < 1 || r > wkstable::kMaxRows || c > wkstable::kMaxColumns)
    return false;
  *row = static_cast<int>(r - 1);
  *col = static_cast<int>(c - 1);
  return true;
}

// An ISO date or date-time text as a date number; NaN when it is not one.
double IsoDateNumber(const std::string& s)
{
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  double sec = 0;
  // A date alone gives n = 3 and leaves the time at midnight. Text after the last number read,
  // such as a zone letter, is ignored.
  int n = std::sscanf(s.c_str(), "%d-%d-%dT%d:%d:%lf", &y, &mo, &d, &h, &mi, &sec);
  if (n < 3 || mo < 1 || mo > 12 || d < 1 || d > 31)
    return NAN;
  return vkwks::DateToNumber(y, mo, d, h, mi, sec);
}

// Builds one sheet from its part. Start notes a cell's position, type and style, Text gathers its
// content, and End stores it at the closing c tag, when all of it is known. The pointers are
// borrowed and must be set before parsing.
struct SheetHandler {
  bool failed = false;
  wkstable::Sheet* sheet = nullptr;
  const std::vector<std::string>* shared = nullptr;
  const std::vector<bool>* xfDate = nullptr;
  double dateOffset = 0;  // 1462 for the 1904 date system
  std::string* error = nullptr;

  // Position of the current cell from 0; -1 means none yet, so the first increment gives 0.
  int row = -1, col = -1;
  std::string type, value, inlineText;
  bool dateStyle = false;
  bool inV = false, inIs = false, inT = false, inCell = false;
  bool haveValue = false;

  // Callbacks can go on after a failure, so only the first message is kept.
  void Fail(const char* what)
  {
    if (!failed)
      *error = what;
    failed = true;
  }
  void Start(const char* n, const char** a)
  {
    if (std::strcmp(n, "row") == 0) {
      const char* r = Attr(a, "r");
      if (r) {
        // Text that is no number gives 0 here and is refused along with row 0.
        long v = std::strtol(r, nullptr, 10);
        if (v < 1 || v > wkstable::kMaxRows)
          return Fail("A row of the workbook lies outside the sheet.");
        row = static_cast<int>(v - 1);
      } else {
        ++row;
      }
      // Cells without a reference count on from the left edge of each row.
      col = -1;
    } else if (std::strcmp(n, "c") == 0) {
      const char* r = Attr(a, "r");
      if (r) {
        int rr, cc;
        if (!ParseRef(r, &rr, &cc))
          return Fail("A cell of the workbook has a damaged reference.");
        // A cell's own reference overrides the position counted so far, the row included.
        row = rr;
        col = cc;
      } else {
        if (row < 0)
          row = 0;
        if (++col >= wkstable::kMaxColumns)
          return Fail("A cell of the workbook lies outside the sheet.");
      }
      const char* t = Attr(a, "t");
      type = t ? t : "n";
      const char* s = Attr(a, "s");
      long style = s ? std::strtol(s, nullptr, 10) : 0;
      // A style index outside the table means a plain number, not an error.
      dateStyle = style >= 0 && static_cast<size_t>(style) < xfDate->size() && (*xfDate)[style];
      value.clear();
      inlineText.clear();
      haveValue = false;
      inCell = true;
    } else if (inCell && std::strcmp(n, "v") == 0) {
      inV = true;
      // Set even for an empty value. A cell with neither v nor is carries only a style, and End
      // passes over it. The text of a formula is not collected, so its saved result is what gets
      // stored.
      haveValue = true;
    } else if (inCell && std::strcmp(n, "is") == 0) {
      inIs = true;
      haveValue = true;
    } else if (inIs && std::strcmp(n, "t") == 0) {
      inT = true;
    } else if (inIs && std::strcmp(n, "rPh") == 0) {
      // The format places phonetic runs after the text runs, so ending the text here loses none of
      // it.
      inIs = false;  // phonetic runs are not part of the text
    }
  }
  void End(const char* n)
  {
    if (std::strcmp(n, "v") == 0) {
      inV = false;
    } else if (std::strcmp(n, "t") == 0) {
      inT = false;
    } else if (std::strcmp(n, "is") == 0) {
      inIs = false;
    } else if (std::strcmp(n, "c") == 0 && inCell) {
      inCell = false;
      if (haveValue)
        Store();
    }
  }
  void Text(const char* s, int len)
  {
    if (inV)
      value.append(s, len);
    else if (inT)
      inlineText.append(s, len);
  }
  void Store()
  {
    Cell cell;
    if (type == "s") {
      char* end = nullptr;
      long i = std::strtol(value.c_str(), &end, 10);
      // An index with no digits leaves end at the start; negative and too large ones are refused
      // before the lookup.
      if (end == value.c_str() || i < 0 || static_cast<size_t>(i) >= shared->size())
        return Fail("A cell of the workbook names a text the workbook does not hold.");
      cell = Cell::Txt((*shared)[i]);
    } else if (type == "inlineStr") {
      cell = Cell::Txt(inlineText);
    } else if (type == "str" || type == "e") {
      cell = Cell::Txt(value);
    } else if (type == "b") {
      cell = Cell::Num(value == "1" || value == "true" ? 1 : 0);
    } else if (type == "d") {
      double d = IsoDateNumber(value);
      // A text that is no ISO date is kept as text rather than dropped.
      cell = std::isnan(d) ? Cell::Txt(value) : Cell::Dat(d);
    } else {
      if (value.empty())
        return;
      char* end = nullptr;
      double d = std::strtod(value.c_str(), &end);
      if (end == value.c_str())
        return Fail("A number of the workbook is damaged.");
      // The offset applies only to numbers shown as dates; ISO dates above already name their day
      // in full.
      cell = dateStyle ? Cell::Dat(d + dateOffset) : Cell::Num(d);
    }
    if (cell.kind == CellKind::Text && cell.text.empty())
      return;
    if (!sheet->Set(row, col, std::move(cell)))
      Fail("The workbook holds more cells than a worksheet can.");
  }
};

// Turns a relation's target into a name within the archive. From "xl/workbook.xml",
// "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", "../a.xml" becomes "a.xml", and
// "/xl/b.xml" just loses its slash. A ".." at the root is dropped.
std::string PartPath(const std::string& base, const std::string& target)
{
  if (!target.empty() && target[0] == '/')
    return target.substr(1);
  // Without a slash find_last_of gives npos, and adding 1 wraps to 0, which makes an empty folder.
  std::string folder = base.substr(0, base.find_last_of('/') + 1);
  std::string path = folder + target;
  // resolve "../" steps
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part == "..") {
      if (!parts.empty())
        parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (slash == std::string::npos)
      break;
    start = slash + 1;
  }
  std::string out;
  for (auto& p : parts)
    out += (out.empty() ? "" : "/") + p;
  return out;
}

bool ReadArchive(zip_t* zip, wkstable::Workbook& book, std::string& error)
{
  RelsHandler root;
  if (!ParsePart(zip, "_rels/.rels", root, false, error))
    return false;
  // The root relations may be missing or name no workbook; the usual path is then tried.
  std::string wbPath = root.officeDocument.empty() ? "xl/workbook.xml" : PartPath("", root.officeDocument);
  WorkbookHandler wb;
  if (!ParsePart(zip, wbPath, wb, true, error))
    return false;
  // Relations lie beside their part: "xl/workbook.xml" has them in "xl/_rels/workbook.xml.rels".
  std::string relsPath = wbPath.substr(0, wbPath.find_last_of('/') + 1) + "_rels/" +
                         wbPath.substr(wbPath.find_last_of('/') + 1) + ".rels";
  RelsHandler rels;
  if (!ParsePart(zip, relsPath, rels, true, error))
    return false;
  std::string folder = wbPath.substr(0, wbPath.find_last_of('/') + 1);
  StylesHandler styles;
  SharedStringsHandler strings;
  std::string stylesPath = folder + "styles.xml", stringsPath = folder + "sharedStrings.xml";
  // The usual names stand unless a relation's target contains the word, which allows for other
  // folders or file names.
  for (auto& [id, target] : rels.targets) {
    if (target.find("styles") != std::string::npos)
      stylesPath = PartPath(wbPath, target);
    if (target.find("sharedStrings") != std::string::npos)
      stringsPath = PartPath(wbPath, target);
  }
  if (!ParsePart(zip, stylesPath, styles, false, error) || !ParsePart(zip, stringsPath, strings, false, error))
    return false;
  if (wb.sheets.empty()) {
    error = "The workbook holds no sheet.";
    return false;
  }
  wkstable::Workbook result;
  for (auto& [name, id] : wb.sheets) {
    auto it = rels.targets.find(id);
    if (it == rels.targets.end()) {
      error = "The workbook names a sheet it does not hold.";
      return false;
    }
    result.sheets.emplace_back();
    wkstable::Sheet& sheet = result.sheets.back();
    sheet.name = name;
    SheetHandler h;
    h.sheet = &sheet;
    h.shared = &strings.strings;
    h.xfDate = &styles.xfDate;
    // Day 0 of the 1904 system is day 1462 of the 1900 one: 2024-03-05 is stored as 43894 and
    // becomes 45356.
    h.dateOffset = wb.date1904 ? 1462 : 0;
    h.error = &error;
    if (!ParsePart(zip, PartPath(wbPath, it->second), h, true, error))
      return false;
  }
  // Reached only when every sheet has been read, so no half-filled book gets out.
  book = std::move(result);
  return true;
}

}  // namespace

// These formats are known by id alone and need no entry in the styles part. The ranges 27 to 36
// and 50 to 58 are the East Asian date formats.
bool IsBuiltinDateFormat(int id)
{
  return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// Looks for a date or time letter outside quoted and escaped text. "yyyy-mm-dd" and "[h]:mm" are
// dates; "[Red]0.00" is not, because the bracket is skipped along with its "d".
bool IsDateFormatCode(const std::string& code)
{
  bool quoted = false;
  for (size_t i = 0; i < code.size(); ++i) {
    char ch = code[i];
    if (quoted) {
      if (ch == '"')
        quoted = false;
      continue;
    }
    if (ch == '"') {
      quoted = true;
    } else if (ch == '\\' || ch == '_' || ch == '*') {
      // Each of these marks takes the next character as a literal, a width or a fill, so that
      // character is passed over.
      ++i;
    } else if (ch == '[') {
      size_t close = code.find(']', i);
      if (close == std::string::npos)
        return false;
      std::string inner = code.substr(i + 1, close - i - 1);
      // elapsed hours, minutes or seconds count as times
      if (!inner.empty() && std::strchr("hHmMsS", inner[0]) && inner.find_first_not_of("hHmMsS") == std::string::npos)
        return true;
      i = close;
    } else if (ch == ';') {
      break;  // the first section decides
    } else if (std::strchr("dDmMyYhHsS", ch)) {
      return true;
    }
  }
  return false;
}

bool ReadXlsx(const std::string& path, wkstable::Workbook& book, std::string& error)
{
  // Must start empty, since ParsePart adds its general message only when no other is set.
  error.clear();
  int code = 0;
  Archive a;
  a.zip = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (!a.zip) {
    error = code == ZIP_ER_NOENT || code == ZIP_ER_OPEN ? "The file cannot be opened." : "The file is not a workbook.";
    return false;
  }
  try {
    return ReadArchive(a.zip, book, error);
  } catch (const std::bad_alloc&) {
    error = "Out of memory.";
    return false;
  }
}

bool LooksLikeXlsx(const std::string& path)
{
  int code = 0;
  Archive a;
  a.zip = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (!a.zip)
    return false;
  // The usual name settles it without parsing; otherwise the root relations have to lead to a part
  // that exists. Asking for ".xml" in its name keeps out binary workbooks, whose main part is a
  // .bin file.
  if (zip_name_locate(a.zip, "xl/workbook.xml", 0) >= 0)
    return true;
  RelsHandler root;
  std::string error;
  return ParsePart(a.zip, "_rels/.rels", root, true, error) && !root.officeDocument.empty() &&
         zip_name_locate(a.zip, PartPath("", root.officeDocument).c_str(), 0) >= 0 &&
         root.officeDocument.find(".xml") != std::string::npos;
}

bool ReadXlsxBytes(const void* data, size_t size, wkstable::Workbook& book, std::string& error)
{
  error.clear();
  zip_error_t ze;
  zip_error_init(&ze);
  // The 0 tells libzip not to take over the buffer, so the caller still owns the data and must
  // keep it alive until this returns.
  zip_source_t* src = zip_source_buffer_create(data, size, 0, &ze);
  if (!src) {
    zip_error_fini(&ze);
    error = "Out of memory.";
    return false;
  }
  Archive a;
  a.zip = zip_open_from_source(src, ZIP_RDONLY, &ze);
  zip_error_fini(&ze);
  if (!a.zip) {
    // The archive takes over the source only when it opens; after a failure it still has to be
    // freed here.
    zip_source_free(src);
    error = "The file is not a workbook.";
    return false;
  }
  try {
    return ReadArchive(a.zip, book, error);
  } catch (const std::bad_alloc&) {
    error = "Out of memory.";
    return false;
  }
}

namespace {

// A sheet name the workbook form accepts: at most 31 characters, none of
// []:*?/\ , not empty and not used before.
std::string SheetName(lxw_workbook* wb, const std::string& wanted, int index, std::vector<std::string>& used)
{
  std::string name = wanted;
  if (name.empty() || workbook_validate_sheet_name(wb, name.c_str()) != LXW_NO_ERROR)
    name.clear();
  // Names that differ only in case count as the same, so "data" after "Data" is replaced by a
  // numbered name. A name already cleared matches nothing, as no empty name is ever put in the
  // list.
  for (auto& u : used)
    if (strcasecmp(u.c_str(), name.c_str()) == 0)
      name.clear();
  if (name.empty())
    name = "Sheet" + std::to_string(index + 1);
  used.push_back(name);
  return name;
}

}  // namespace

bool WriteXlsx(const std::string& path, const wkstable::Workbook& book, std::string& error)
{
  error.clear();
  wkstable::ReplaceFile out(path);
  lxw_workbook_options options{};
  // In this mode the library writes a row out once a later one begins, so cells must be added row
  // by row from the top, as the loops below do.
  options.constant_memory = LXW_TRUE;
  lxw_workbook* wb = workbook_new_opt(out.TempPath().c_str(), &options);
  if (!wb) {
    error = "The workbook cannot be made.";
    return false;
  }
  lxw_format* dateFormat = workbook_add_format(wb);
  format_set_num_format(dateFormat, "yyyy-mm-dd");
  lxw_format* dateTimeFormat = workbook_add_format(wb);
  format_set_num_format(dateTimeFormat, "yyyy-mm-dd hh:mm:ss");
  std::vector<std::string> used;
  lxw_error failure = LXW_NO_ERROR;
  // A workbook needs at least one sheet, so an empty book is written with a single blank one.
  const std::vector<wkstable::Sheet> one(1);
  const auto& sheets = book.sheets.empty() ? one : book.sheets;
  for (size_t s = 0; s < sheets.size() && failure == LXW_NO_ERROR; ++s) {
    const wkstable::Sheet& sheet = sheets[s];
    lxw_worksheet* ws = workbook_add_worksheet(wb, SheetName(wb, sheet.name, static_cast<int>(s), used).c_str());
    if (!ws) {
      failure = LXW_ERROR_MEMORY_MALLOC_FAILED;
      break;
    }
    for (int r = 0; r < sheet.RowCount() && failure == LXW_NO_ERROR; ++r) {
      const auto& row = sheet.Row(r);
      for (size_t c = 0; c < row.size(); ++c) {
        const Cell& cell = row[c];
        lxw_error e = LXW_NO_ERROR;
        switch (cell.kind) {
          case CellKind::Empty:
            break;
          case CellKind::Number:
            e = worksheet_write_number(ws, r, static_cast<lxw_col_t>(c), cell.number, nullptr);
            break;
          case CellKind::Date:
            // Whole numbers are days without a time: 45356 shows as a date, 45356.5 with 12:00:00
            // after it.
            e = worksheet_write_number(ws, r, static_cast<lxw_col_t>(c), cell.number,
                                       cell.number == std::floor(cell.number) ? dateFormat : dateTimeFormat);
            break;
          case CellKind::Text:
            // Empty texts are left out, just as the reader does not store them.
            if (!cell.text.empty())
              e = worksheet_write_string(ws, r, static_cast<lxw_col_t>(c), cell.text.c_str(), nullptr);
            break;
        }
        if (e != LXW_NO_ERROR) {
          failure = e;
          break;
        }
      }
    }
  }
  // Runs after a failure too, because it also frees the workbook and its formats. Its own error
  // counts only when nothing failed earlier.
  lxw_error closed = workbook_close(wb);
  if (failure == LXW_NO_ERROR)
    failure = closed;
  if (failure != LXW_NO_ERROR) {
    error = std::string("The workbook cannot be written: ") + lxw_strerror(failure) + ".";
    return false;
  }
  // Comes after the close, which is what completes the temporary file.
  if (!out.Commit()) {
    error = "The workbook cannot be written to " + path + ".";
    return false;
  }
  return true;
}

}  // namespace xlsxcodec
