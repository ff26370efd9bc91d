// The dBASE filter (libwsidbf.so reads, libwswdbf.so writes) over shapelib:
// the first row of the sheet holds the field names, each record a row
// below it. Text fields become texts, numeric fields numbers, logical
// fields 1 or 0, date fields date numbers shown as dates; empty (null)
// values empty cells. A column is written as a numeric field when all its
// values are numbers (integer when all are whole), else as a text field.
#include <shapefil.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../FileBytes.h"
#include "../WsiKit.h"

namespace {

// A temporary file for the memory forms (shapelib reads and writes files).
struct TempFile {
  // Stays empty when mkstemp fails; Read tests for this before it builds a file name from it.
  std::string path;
  TempFile()
  {
    char name[] = "/tmp/lx_wsidbf_XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) {
      ::close(fd);
      path = name;
    }
  }
  ~TempFile()
  {
    if (!path.empty()) {
      std::remove(path.c_str());
      std::remove((path + ".dbf").c_str());
    }
  }
};

// Days from 1899-12-30 of a civil date.
double DateNumber(int y, int m, int d)
{
  // Months are counted from March as 0, so January and February belong to the year before and a
  // leap day comes last. For 2024-03-05 era is 5, yoe 24, doy 4 and doe 8770; that makes 19787
  // days from 1970 and the result 45356.
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  long days = era * 146097L + static_cast<long>(doe) - 719468L;  // from 1970-01-01
  return static_cast<double>(days + 25569);
}

// The inverse of DateNumber, used by Write for date columns. floor drops the time of day, also
// below zero, where a plain cast would land on the next day. 45356 gives z 739255, era 5, doe
// 8770, yoe 24, doy 4 and mp 0, hence 2024-03-05.
void CivilDate(double number, int* y, int* m, int* d)
{
  long z = static_cast<long>(std::floor(number)) - 25569 + 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(yoe) + static_cast<int>(era) * 400 + (*m <= 2);
}

int Test(WSI_REQUEST* rq)
{
  if (!rq->path)
    return WSI_FAILED;
  FILE* f = std::fopen(rq->path, "rb");
  if (!f)
    return wsi::Fail(rq, WSI_FAILED, std::string(rq->path) + ": cannot be opened");
  unsigned char h[32] = {};
  size_t n = std::fread(h, 1, sizeof h, f);
  std::fclose(f);
  if (n < 32)
    return WSI_WRONG_FORMAT;
  unsigned version = h[0] & 0x07;
  unsigned headerSize = h[8] | (h[9] << 8);
  // A header is 32 bytes and at least a one-byte end mark, hence 33; a record has at least its
  // deletion flag, hence 1. Bytes 2 and 3 are the month and day of the last update.
  bool plausible = (version == 3 || version == 4) && h[2] >= 1 && h[2] <= 12 && h[3] >= 1 && h[3] <= 31 &&
                   headerSize >= 33 && (h[10] | (h[11] << 8)) >= 1;
  return plausible ? WSI_OK : WSI_WRONG_FORMAT;
}

// The table's own account of itself checked against the file: the record
// length must be the fields' widths and the deletion flag, and the records
// the header counts must be in the file whole. Empty when they agree, else
// why not.
std::string TableDisagrees(const std::string& path, DBFHandle dbf, int fields)
{
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f)
    return path + ": cannot be opened";
  unsigned char h[12] = {};
  const size_t n = std::fread(h, 1, sizeof h, f);
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fclose(f);
  if (n < sizeof h || size < 0)
    return path + ": the table's header is cut short";
  // Header numbers are stored low byte first. The top byte is widened before its shift, since in
  // an int it could reach the sign bit.
  const unsigned long long count = h[4] | (h[5] << 8) | (h[6] << 16) | (static_cast<unsigned long long>(h[7]) << 24);
  const unsigned headerLength = h[8] | (h[9] << 8);
  const unsigned recordLength = h[10] | (h[11] << 8);
  unsigned widths = 1;  // the deletion flag
  for (int i = 0; i < fields; ++i) {
    int width = 0, decimals = 0;
    DBFGetFieldInfo(dbf, i, nullptr, &width, &decimals);
    widths += static_cast<unsigned>(std::max(width, 0));
  }
  // This test also guards the division below: widths is at least 1, so a recordLength equal to it
  // cannot be zero.
  if (recordLength != widths)
    return path + ": the table is damaged: its records are said to be " + std::to_string(recordLength) +
           " bytes long, its fields make " + std::to_string(widths);
  // Counts whole records: a file of 150 bytes with a header of 97 and records of 26 has room for
  // 53 / 26 = 2. A header length at or past the file's end gives 0, where the unsigned difference
  // would wrap.
  const unsigned long long room = static_cast<unsigned long long>(size) > headerLength
                                      ? (static_cast<unsigned long long>(size) - headerLength) / recordLength
                                      : 0;
  if (count > room)
    return path + ": the table is damaged: it says it holds " + std::to_string(count) + " records, the file " +
           std::to_string(room) + " whole ones";
  return {};
}

// Works on a file in both forms: memory is first copied to a temporary one. Test, DBFOpen and
// TableDisagrees run in this order before the first cell is put, so a table they refuse leaves the
// sheet untouched.
int Read(WSI_REQUEST* rq)
{
  WSI_CELLS* cells = wsi::Cells(rq);
  if (!cells || !cells->putNumber || !cells->putText)
    return wsi::Fail(rq, WSI_FAILED, "no cells to read into");
  TempFile temp;
  std::string path = rq->path ? rq->path : "";
  if (!rq->path) {
    if (temp.path.empty())
      return wsi::Fail(rq, WSI_FAILED, "no temporary file");
    path = temp.path + ".dbf";
    std::string bytes(static_cast<const char*>(rq->data ? rq->data : ""), rq->data ? rq->size : 0);
    WSI_REQUEST w{};
    w.path = path.c_str();
    if (wsi::PutRequestBytes(&w, bytes) != WSI_OK)
      return wsi::Fail(rq, WSI_FAILED, "no temporary file");
  }
  // Test needs a path, which the caller's request lacks in the memory form, so it gets a request
  // of its own.
  WSI_REQUEST test{};
  test.path = path.c_str();
  if (Test(&test) != WSI_OK)
    return wsi::Fail(rq, WSI_WRONG_FORMAT, path + ": not a dBASE table");
  DBFHandle dbf = DBFOpen(path.c_str(), "rb");
  if (!dbf)
    return wsi::Fail(rq, WSI_FAILED, path + ": not a dBASE table, or a damaged one");
  int fields = DBFGetFieldCount(dbf), records = DBFGetRecordCount(dbf);
  // Row 0 goes to the field names, so 1048575 records fill a sheet of 1048576 rows.
  if (fields < 0 || fields > 16384 || records < 0 || records > 1048575) {
    DBFClose(dbf);
    return wsi::Fail(rq, WSI_FAILED, path + ": more fields or records than a sheet holds");
  }
  const std::string damaged = TableDisagrees(path, dbf, fields);
  if (!damaged.empty()) {
    DBFClose(dbf);
    return wsi::Fail(rq, WSI_WRONG_FORMAT, damaged);
  }
  std::vector<DBFFieldType> types(static_cast<size_t>(fields));
  int result = WSI_OK;
  for (int i = 0; i < fields && result == WSI_OK; ++i) {
    char name[XBASE_FLDNAME_LEN_READ + 1] = "";
    int width = 0, decimals = 0;
    types[static_cast<size_t>(i)] = DBFGetFieldInfo(dbf, i, name, &width, &decimals);
    if (!cells->putText(cells->sheet, 0, i, name, std::strlen(name)))
      result = WSI_CANCELLED;
  }
  WSI_CELL_FORMAT dateFormat{};
  dateFormat.numericType = 4;
  dateFormat.dateFormat = 1;
  for (int r = 0; r < records && result == WSI_OK; ++r) {
    // A deleted record is skipped but the gap stays: when record 5 is deleted, sheet row 6 is left
    // empty and record 6 still goes to row 7.
    if (DBFIsRecordDeleted(dbf, r))
      continue;
    for (int i = 0; i < fields; ++i) {
      if (DBFIsAttributeNULL(dbf, r, i))
        continue;
      int ok = 1;
      // shapelib returns a pointer into its own buffer, which the next read may overwrite, so the
      // text is copied at once.
      const char* s = DBFReadStringAttribute(dbf, r, i);
      std::string text = s ? s : "";
      while (!text.empty() && text.back() == ' ')
        text.pop_back();
      size_t lead = text.find_first_not_of(' ');
      switch (types[static_cast<size_t>(i)]) {
        case FTInteger:
        case FTDouble:
          // A blank numeric field puts no cell; read as a double it would come out as 0.
          ok = lead == std::string::npos ? 1 : cells->putNumber(cells->sheet, r + 1, i, DBFReadDoubleAttribute(dbf, r, i));
          break;
        case FTLogical: {
          // strchr also finds the zero that ends its list, so an empty field is given '?', which
          // is in neither list and puts no cell.
          char c = text.empty() ? '?' : text[0];
          if (std::strchr("TtYy", c))
            ok = cells->putNumber(cells->sheet, r + 1, i, 1);
          else if (std::strchr("FfNn", c))
            ok = cells->putNumber(cells->sheet, r + 1, i, 0);
          break;
        }
        case FTDate: {
          int y, m, d;
          // 20240305 splits into 2024, 3 and 5. Text of another length, or with a month such as
          // 13, is kept as text so that the value is not lost.
          if (text.size() == 8 && std::sscanf(text.c_str(), "%4d%2d%2d", &y, &m, &d) == 3 && m >= 1 && m <= 12 &&
              d >= 1 && d <= 31) {
            ok = cells->putNumber(cells->sheet, r + 1, i, DateNumber(y, m, d));
            if (ok && cells->putFormat)
              ok = cells->putFormat(cells->sheet, r + 1, i, &dateFormat);
          } else if (!text.empty()) {
            ok = cells->putText(cells->sheet, r + 1, i, text.data(), text.size());
          }
          break;
        }
        default:
          if (!text.empty())
            ok = cells->putText(cells->sheet, r + 1, i, text.data(), text.size());
      }
      if (!ok) {
        result = WSI_CANCELLED;
        break;
      }
    }
    if ((r & 0x3fff) == 0 && cells->progress && !cells->progress(cells->sheet, static_cast<double>(r) / records))
      result = WSI_CANCELLED;
  }
  DBFClose(dbf);
  return result == WSI_OK ? WSI_OK : wsi::Fail(rq, result, "stopped");
}

// Goes over the sheet twice: by column to settle each field's kind, width and name, then by row to
// write the records, since a column's kind is known only after its last value.
int Write(WSI_REQUEST* rq)
{
  WSI_CELLS* cells = wsi::Cells(rq);
  if (!cells || !cells->getCell)
    return wsi::Fail(rq, WSI_FAILED, "no cells to write");
  int rows = cells->rows, cols = cells->cols;
  if (cols > 255)
    return wsi::Fail(rq, WSI_FAILED, "a dBASE table holds at most 255 fields");
  TempFile temp;
  std::string path = rq->path ? rq->path : temp.path + ".dbf";
  DBFHandle dbf = DBFCreateEx(path.c_str(), "UTF-8");
  if (!dbf)
    return wsi::Fail(rq, WSI_FAILED, path + ": cannot be created");
  // the field of each column: its name from row 0, its kind from the values
  struct Field {
    // The kind moves only from FTInteger towards FTDouble and FTString, never back, so one text
    // makes the whole column text.
    DBFFieldType type = FTInteger;
    int width = 1, decimals = 0;
    bool date = false;
  };
  std::vector<Field> f(static_cast<size_t>(cols));
  std::set<std::string> names;
  WSI_CELL cell{};
  for (int c = 0; c < cols; ++c) {
    Field& fd = f[static_cast<size_t>(c)];
    bool any = false, allDates = true;
    for (int r = 1; r < rows; ++r) {
      if (!cells->getCell(cells->sheet, r, c, &cell) || cell.type == WSI_CELL_EMPTY)
        continue;
      any = true;
      if (cell.type == WSI_CELL_TEXT) {
        fd.type = FTString;
        fd.width = std::max(fd.width, static_cast<int>(std::min<size_t>(cell.length, 254)));
        allDates = false;
        continue;
      }
      allDates = allDates && cell.format.numericType == 4;
      if (fd.type == FTString)
        continue;
      double v = cell.number;
      // Within this bound the cast to int in the second pass is exact: 5 and -42 stay integers,
      // while 2.5 or 1000000000 makes the column FTDouble.
      if (fd.type == FTInteger && (v != std::floor(v) || std::fabs(v) > 999999999.0))
        fd.type = FTDouble;
    }
    if (!any)
      fd.type = FTString;
    else if (allDates && fd.type != FTString)
      fd.date = true;
    // A name is cut to 10 bytes, and "Unit price" becomes "Unit_price". A number in row 0 is not
    // taken as a name; such a column is called FIELD1, FIELD2 and so on by its position.
    std::string name;
    if (cells->getCell(cells->sheet, 0, c, &cell) && cell.type == WSI_CELL_TEXT)
      name.assign(cell.text, std::min<size_t>(cell.length, 10));
    for (char& ch : name)
      if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_')
        ch = '_';
    if (name.empty())
      name = "FIELD" + std::to_string(c + 1);
    // The name is shortened to leave room for the suffix within 10 bytes: a second AMOUNT_TOT
    // becomes AMOUNT_T_1, a third AMOUNT_T_2. The loop builds on the name it has just tried, so a
    // third Name becomes Name_1_2.
    for (int k = 1; names.count(name); ++k)  // names are unique
      name = name.substr(0, 10 - std::min<size_t>(10, std::to_string(k).size() + 1)) + "_" + std::to_string(k);
    names.insert(name);
    int added;
    // The date test comes first here and in the second pass, as a date column still carries
    // FTInteger, or FTDouble when a date has a time of day. Fields are added in column order, so
    // field c is column c.
    if (fd.date)
      added = DBFAddField(dbf, name.c_str(), FTDate, 8, 0);
    else if (fd.type == FTString)
      added = DBFAddField(dbf, name.c_str(), FTString, std::max(fd.width, 1), 0);
    else if (fd.type == FTInteger)
      added = DBFAddField(dbf, name.c_str(), FTInteger, 11, 0);
    else
      added = DBFAddField(dbf, name.c_str(), FTDouble, 24, 10);
    if (added < 0) {
      DBFClose(dbf);
      return wsi::Fail(rq, WSI_FAILED, path + ": the field " + name + " cannot be added");
    }
  }
  bool ok = true;
  for (int r = 1; r < rows && ok; ++r) {
    int rec = r - 1;
    for (int c = 0; c < cols && ok; ++c) {
      const Field& fd = f[static_cast<size_t>(c)];
      if (!cells->getCell(cells->sheet, r, c, &cell) || cell.type == WSI_CELL_EMPTY) {
        // shapelib takes a record number only up to the present count, and writing at the count
        // appends a record. The nulls therefore also create the record of an empty row, and later
        // rows keep their places.
        ok = DBFWriteNULLAttribute(dbf, rec, c);
        continue;
      }
      if (fd.date) {
        int y, m, d;
        CivilDate(cell.number, &y, &m, &d);
        char text[16];
        std::snprintf(text, sizeof text, "%04d%02d%02d", y, m, d);
        ok = DBFWriteStringAttribute(dbf, rec, c, text);
      } else if (fd.type == FTString) {
        std::string text;
        if (cell.type == WSI_CELL_TEXT) {
          text.assign(cell.text, cell.length);
        } else if (cells->getDisplayText) {
          char buf[256];
          int32_t n = cells->getDisplayText(cells->sheet, r, c, buf, sizeof buf);
          // The length is held between 0 and 255, so a negative or too large answer cannot reach
          // outside buf.
          text.assign(buf, static_cast<size_t>(std::min<int32_t>(std::max<int32_t>(n, 0), sizeof buf - 1)));
        }
        ok = DBFWriteStringAttribute(dbf, rec, c, text.substr(0, 254).c_str());
      } else if (fd.type == FTInteger) {
        ok = DBFWriteIntegerAttribute(dbf, rec, c, static_cast<int>(cell.number));
      } else {
        ok = DBFWriteDoubleAttribute(dbf, rec, c, cell.number);
      }
    }
  }
  // Closing writes out the last record and the header, so it must come before the memory form
  // reads the file back.
  DBFClose(dbf);
  if (!ok)
    return wsi::Fail(rq, WSI_FAILED, path + ": a value could not be written");
  if (!rq->path) {
    WSI_REQUEST in{};
    in.path = path.c_str();
    std::string bytes;
    if (!wsi::RequestBytes(&in, &bytes))
      return wsi::Fail(rq, WSI_FAILED, "the table could not be read back");
    WSI_REQUEST outRq = *rq;
    outRq.path = nullptr;
    int result = wsi::PutRequestBytes(&outRq, bytes);
    rq->outData = outRq.outData;
    rq->outSize = outRq.outSize;
    return result;
  }
  return WSI_OK;
}

int Request(void* handle, WSI_REQUEST* rq) { return wsi::Dispatch(handle, rq, Test, Read, Write); }

}  // namespace

LX_WSI_FILTER(Request)
