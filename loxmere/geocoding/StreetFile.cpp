/*
 * Reads, searches and writes the per-county street files. A reader opens the file and takes the
 * header, the ZIP table and the index of record offsets, after which the stream stands at the
 * first name record. Records can then be walked in file order, or found by a binary search that
 * seeks through the index. The functions share the position of the handle's stream: a successful
 * search leaves it just past the name, where type, ZIP groups and polylines follow in that order.
 * The writer lays out the same parts and goes back at the end to fill in the offsets.
 */
#include "geocoding/StreetFile.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "core/Messages.h"
#include "geocoding/GeoBytes.h"
#include "geocoding/GeoFiles.h"

namespace fs = std::filesystem;

namespace {

using namespace geobytes;

// A read of zero bytes succeeds without calling fread, so an empty table or list, whose buffer may
// have a null data pointer, isn't taken for a short read.
bool ReadExact(std::FILE* f, void* buf, size_t n) { return n == 0 || std::fread(buf, 1, n, f) == n; }
bool ReadU16(std::FILE* f, uint16_t* v) {
  unsigned char b[2];
  if (!ReadExact(f, b, 2)) return false;
  *v = GetU16(b);
  return true;
}

// Buffered output of the writer; every write is checked at flush.
class OutBuffer {
public:
  explicit OutBuffer(std::FILE* f) : m_file(f) {}
  // Passes the bytes on once more than 1 MB (1 << 20 bytes) is held. A failure of that flush isn't
  // returned here; it stays in m_ok and comes out of the last Flush.
  void Bytes(const void* p, size_t n) {
    const unsigned char* c = static_cast<const unsigned char*>(p);
    m_buf.insert(m_buf.end(), c, c + n);
    if (m_buf.size() > (1 << 20)) Flush();
  }
  void U16(uint16_t v) {
    unsigned char b[2];
    PutU16(b, v);
    Bytes(b, 2);
  }
  void I32(int32_t v) {
    unsigned char b[4];
    PutI32(b, v);
    Bytes(b, 4);
  }
  void F32(float v) {
    unsigned char b[4];
    PutF32(b, v);
    Bytes(b, 4);
  }
  // The buffer is cleared even after a short write, and m_ok never goes back to true, so one
  // failed write makes later calls return false too.
  bool Flush() {
    if (!m_buf.empty() && std::fwrite(m_buf.data(), 1, m_buf.size(), m_file) != m_buf.size()) m_ok = false;
    m_buf.clear();
    return m_ok;
  }
  // The offset at which the next byte will land: what the stream has taken plus what is still
  // held. With 1000 bytes written and 24 held it gives 1024, so offsets can be noted without
  // flushing.
  long Position() const { return std::ftell(m_file) + static_cast<long>(m_buf.size()); }
  bool ok() const { return m_ok; }

private:
  std::FILE* m_file;
  std::vector<unsigned char> m_buf;
  bool m_ok = true;
};

}  // namespace

// The block is zeroed first, so the bytes that no field covers (187 to 209 and 218 to 277) go out
// as 0.
void StreetFileHeader::ToBytes(unsigned char out[kStreetFileHeaderSize]) const {
  std::memset(out, 0, kStreetFileHeaderSize);
  PutU16(out + 0, tag);
  PutU16(out + 2, version);
  PutI32(out + 4, zipCount);
  PutI32(out + 8, nameCount);
  PutF64(out + 12, left);
  PutF64(out + 20, top);
  PutF64(out + 28, right);
  PutF64(out + 36, bottom);
  std::memcpy(out + 44, countyCode, 6);
  std::memcpy(out + 50, stateName, 32);
  std::memcpy(out + 82, countyName, 64);
  std::memcpy(out + 146, text, 41);
  PutI32(out + 210, indexOffset);
  PutI32(out + 214, firstRecordOffset);
  // Each text ends with a NUL in its last byte whatever the struct held; for the county code that
  // is byte 44 + 5 = 49.
  out[5 + 44] = 0;
  out[50 + 31] = 0;
  out[82 + 63] = 0;
  out[146 + 40] = 0;
}

// Uses the same offsets as ToBytes, so a change to one must be made in the other. The last byte of
// each text is overwritten, so a field stored without a NUL can't run on into the next.
void StreetFileHeader::FromBytes(const unsigned char in[kStreetFileHeaderSize]) {
  tag = GetU16(in + 0);
  version = GetU16(in + 2);
  zipCount = GetI32(in + 4);
  nameCount = GetI32(in + 8);
  left = GetF64(in + 12);
  top = GetF64(in + 20);
  right = GetF64(in + 28);
  bottom = GetF64(in + 36);
  std::memcpy(countyCode, in + 44, 6);
  countyCode[5] = 0;
  std::memcpy(stateName, in + 50, 32);
  stateName[31] = 0;
  std::memcpy(countyName, in + 82, 64);
  countyName[63] = 0;
  std::memcpy(text, in + 146, 41);
  text[40] = 0;
  indexOffset = GetI32(in + 210);
  firstRecordOffset = GetI32(in + 214);
}

// Success leaves the stream at byte 278, just past the header, and LoadStreetFileIndex depends on
// that. Failure leaves the handle closed; whatever it had open before is closed in either case.
bool OpenStreetFile(const std::string& path, StreetFileHandle& handle, StreetFileHeader* header) {
  handle.Close();
  std::string found = FindPathCaseBlind(path);
  if (found.empty()) {
    SET_ERRLOC();
    return ReportError(5015, path.c_str());
  }
  std::FILE* disk = std::fopen(found.c_str(), "rb");
  if (!disk) {
    SET_ERRLOC();
    return ReportError(5012, path.c_str());
  }
  // Up to 256 MB are held in memory; a larger file is read from the disk.
  std::error_code ec;
  uintmax_t size = fs::file_size(found, ec);
  // An empty file, or one whose size can't be had, takes the other branch as well; for the empty
  // one the header read then fails with 5013.
  if (!ec && size > 0 && size <= (256u << 20)) {
    handle.data.resize(size);
    bool whole = std::fread(handle.data.data(), 1, size, disk) == size;
    std::fclose(disk);
    if (!whole) {
      handle.Close();
      SET_ERRLOC();
      return ReportError(5013, path.c_str());
    }
    // The stream reads straight from handle.data, so that vector must not be resized or cleared
    // while the stream is open. Close keeps this order: first the stream, then the data.
    handle.file = fmemopen(handle.data.data(), size, "rb");
    if (!handle.file) {
      handle.Close();
      SET_ERRLOC();
      return ReportError(5001);
    }
  } else {
    handle.file = disk;
  }
  unsigned char bytes[kStreetFileHeaderSize];
  if (!ReadExact(handle.file, bytes, sizeof bytes)) {
    handle.Close();
    SET_ERRLOC();
    return ReportError(5013, path.c_str());
  }
  // Tested on the raw bytes before FromBytes, so the caller's header stays as it was when the file
  // is of another kind.
  if (GetU16(bytes) != kStreetFileTag) {
    handle.Close();
    SET_ERRLOC();
    return ReportError(5248, path.c_str());
  }
  header->FromBytes(bytes);
  return true;
}

// Reads both tables straight after the header, sized by its counts and without using indexOffset.
// Success leaves the stream at the first name record, so ReadStreetNameRecord can follow at once;
// failure leaves the handle closed and both lists empty.
bool LoadStreetFileIndex(const std::string& path, StreetFileHandle& handle, StreetFileHeader* header,
                         std::vector<StreetZipRecord>* zips, std::vector<int32_t>* index) {
  zips->clear();
  index->clear();
  if (!OpenStreetFile(path, handle, header)) return false;
  auto fail = [&]() {
    handle.Close();
    zips->clear();
    index->clear();
    SET_ERRLOC();
    return ReportError(5013, path.c_str());
  };
  // Counts past the end of the file are refused before anything is allocated.
  long here = std::ftell(handle.file);
  if (std::fseek(handle.file, 0, SEEK_END) != 0) return fail();
  long size = std::ftell(handle.file);
  if (std::fseek(handle.file, here, SEEK_SET) != 0) return fail();
  // The products are taken in 64 bits so that large counts can't wrap to a small sum. For example,
  // 10 ZIP codes and 100 names need 10 * 22 + 100 * 4 = 620 bytes after the header.
  if (header->zipCount < 0 || header->nameCount < 0 ||
      static_cast<int64_t>(header->zipCount) * kStreetZipRecordSize + static_cast<int64_t>(header->nameCount) * 4 >
          size - here)
    return fail();
  std::vector<unsigned char> buf(static_cast<size_t>(header->zipCount) * kStreetZipRecordSize);
  if (!ReadExact(handle.file, buf.data(), buf.size())) return fail();
  zips->resize(header->zipCount);
  for (int i = 0; i < header->zipCount; ++i) {
    const unsigned char* p = buf.data() + i * kStreetZipRecordSize;
    StreetZipRecord& z = (*zips)[i];
    std::memcpy(z.zip, p, 6);
    z.zip[5] = 0;
    z.left = GetF32(p + 6);
    z.top = GetF32(p + 10);
    z.right = GetF32(p + 14);
    z.bottom = GetF32(p + 18);
  }
  buf.resize(static_cast<size_t>(header->nameCount) * 4);
  if (!ReadExact(handle.file, buf.data(), buf.size())) return fail();
  index->resize(header->nameCount);
  for (int i = 0; i < header->nameCount; ++i) (*index)[i] = GetI32(buf.data() + 4 * i);
  return true;
}

// Looks in the state's letter folder, then the folder named by the first two digits, then the
// folder itself, and takes the first file found; for 08031 the second try is "08/08031.str".
// currentPath remembers which file the handle and tables belong to.
bool OpenCountyStreetFile(const std::string& folderIn, const std::string& countyCode, std::string& currentPath,
                          StreetFileHandle& handle, StreetFileHeader* header, std::vector<StreetZipRecord>* zips,
                          std::vector<int32_t>* index, std::string* errorText) {
  char state[3];
  if (!FipsToStateAbbreviation(countyCode.c_str(), state)) {
    *errorText = "Can't find this U.S. state FIPS code: " + countyCode;
    return false;
  }
  std::string folder = WithTrailingSeparator(folderIn);
  std::string digits = countyCode.substr(0, 2);
  const std::string candidates[] = {folder + state + "/" + countyCode + ".str",
                                    folder + digits + "/" + countyCode + ".str", folder + countyCode + ".str"};
  std::string found;
  for (const std::string& c : candidates)
    if (PathExistsCaseBlind(c, &found)) break;
  if (found.empty()) {
    *errorText = "Can't find " + countyCode + ".str in the " + folder + ", " + folder + state + "/, or " +
                 folder + digits + "/ folder.";
    return false;
  }
  // The file is still open from an earlier call, so header, zips and index aren't filled again;
  // the caller must pass the same ones along with this handle and path.
  if (found == currentPath && handle.IsOpen()) return true;
  handle.Close();
  if (!LoadStreetFileIndex(found, handle, header, zips, index)) {
    // The handle is closed and the lists are empty by now, so the old path must not go on standing
    // for them.
    currentPath.clear();
    *errorText = "Can't read " + found;
    return false;
  }
  currentPath = found;
  return true;
}

namespace {

// Reads the name of the record at offset into buf (256 bytes); false on a
// read failure or a stored name longer than 255 characters.
bool ReadNameAt(std::FILE* f, int32_t offset, char* buf, uint16_t* length) {
  if (offset < 0 || std::fseek(f, offset, SEEK_SET) != 0) return false;
  uint16_t len;
  // The stored length counts the closing NUL, so it runs from 1 (an empty name) to 256, which just
  // fills buf. Success leaves the stream at the record's type field.
  if (!ReadU16(f, &len) || len == 0 || len > 256) return false;
  if (!ReadExact(f, buf, len)) return false;
  buf[len - 1] = 0;
  *length = len;
  return true;
}

}  // namespace

// A binary search, so the index must follow the case-blind order of the names. With a prefixLength
// of 0 whole names are compared; otherwise only that many characters are, and the hit may be any
// one of several neighbours sharing the prefix. A failed read gives -1, just like no match.
int FindStreetNameIndex(StreetFileHandle& handle, const std::vector<int32_t>& index, const std::string& name,
                        size_t prefixLength) {
  if (!handle.IsOpen() || index.empty()) return -1;
  int lo = 0, hi = static_cast<int>(index.size()) - 1;
  char buf[256];
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    uint16_t len;
    if (!ReadNameAt(handle.file, index[mid], buf, &len)) return -1;
    int c = prefixLength == 0 ? CompareNoCase(name, buf) : CompareNoCaseN(name.c_str(), buf, prefixLength);
    if (c == 0) return mid;
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return -1;
}

// Expects the stream just past the type field. *matched gets the number of the first group with
// the same first five characters; a zip shorter than five matches none and leaves -1.
bool ReadStreetZipGroups(StreetFileHandle& handle, bool search, const std::string& zip, bool stopAtMatch,
                         std::vector<StreetZipGroup>* groups, int* matched) {
  groups->clear();
  *matched = -1;
  std::FILE* f = handle.file;
  uint16_t count;
  if (!f || !ReadU16(f, &count)) return false;
  groups->reserve(count);
  for (int g = 0; g < count; ++g) {
    StreetZipGroup group;
    if (!ReadExact(f, group.zip, 6)) return false;
    group.zip[5] = 0;
    for (std::vector<AddressRange>* list : {&group.odd, &group.even}) {
      uint16_t n;
      if (!ReadU16(f, &n)) return false;
      // A range takes 10 bytes: two 4-byte house numbers and a 2-byte polyline number, so 3 ranges
      // are read as one block of 30.
      std::vector<unsigned char> buf(static_cast<size_t>(n) * 10);
      if (!ReadExact(f, buf.data(), buf.size())) return false;
      list->resize(n);
      for (int i = 0; i < n; ++i) {
        const unsigned char* p = buf.data() + 10 * i;
        (*list)[i] = {GetI32(p), GetI32(p + 4), GetU16(p + 8)};
      }
    }
    groups->push_back(std::move(group));
    if (search && *matched < 0 && zip.size() >= 5 && CompareNoCaseN(groups->back().zip, zip.c_str(), 5) == 0) {
      *matched = g;
      // This leaves the rest of the record unread, so a caller that goes on to the polylines must
      // pass false.
      if (stopAtMatch) return true;
    }
  }
  return true;
}

namespace {

// Expects the stream just past the last ZIP group. A line of 0 points still keeps its place in the
// list, because address ranges refer to polylines by number.
bool ReadPolylines(std::FILE* f, std::vector<FloatPolyline>* polylines) {
  polylines->clear();
  uint16_t count;
  if (!ReadU16(f, &count)) return false;
  polylines->resize(count);
  std::vector<unsigned char> buf;
  for (int i = 0; i < count; ++i) {
    uint16_t n;
    if (!ReadU16(f, &n)) return false;
    buf.resize(static_cast<size_t>(n) * 8);
    if (!ReadExact(f, buf.data(), buf.size())) return false;
    FloatPolyline& line = (*polylines)[i];
    line.resize(n);
    for (int k = 0; k < n; ++k) line[k] = {GetF32(buf.data() + 8 * k), GetF32(buf.data() + 8 * k + 4)};
  }
  return true;
}

bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Tries the whole name first, then a single longer name whose next word is a direction or street
// type, as "MAIN ST" for "MAIN". Returns 1 with groups and polylines filled, -2 when no record is
// accepted, and -5 when the accepted record can't be read to its end.
int FindStreetRecord(std::vector<StreetZipGroup>* groups, int* matched, StreetFileHandle& handle,
                     const std::vector<int32_t>& index, const GeocodeRecord& record, const std::string& name,
                     std::vector<FloatPolyline>* polylines) {
  groups->clear();
  polylines->clear();
  *matched = -1;
  if (!handle.IsOpen() || name.empty()) return -2;
  int hit = FindStreetNameIndex(handle, index, name, 0);
  if (hit < 0) {
    hit = FindStreetNameIndex(handle, index, name, name.size());
    if (hit < 0) return -2;
    char buf[256];
    uint16_t len;
    // In sorted order names with the same prefix lie side by side, so one look to each side shows
    // whether the hit is unique. With "MAIN AVE" and "MAIN ST" both stored, "MAIN" gives -2
    // instead of an arbitrary pick.
    for (int neighbour : {hit + 1, hit - 1}) {
      if (neighbour < 0 || neighbour >= static_cast<int>(index.size())) continue;
      if (!ReadNameAt(handle.file, index[neighbour], buf, &len)) return -2;
      if (CompareNoCaseN(name.c_str(), buf, name.size()) == 0) return -2;
    }
    if (!ReadNameAt(handle.file, index[hit], buf, &len)) return -2;
    std::string stored(buf);
    // The given name must end at a word boundary: "MAINE ST" has an E where "MAIN" ends and is
    // refused.
    if (stored.size() <= name.size() || !IsBlankChar(stored[name.size()])) return -2;
    size_t p = name.size();
    while (p < stored.size() && IsBlankChar(stored[p])) ++p;
    if (p < stored.size()) {
      size_t e = p;
      while (e < stored.size() && !IsBlankChar(stored[e])) ++e;
      if (!IsDirectionOrStreetType(stored.substr(p, e - p))) return -2;
    }
    // Back to the record's type field.
    if (!ReadNameAt(handle.file, index[hit], buf, &len)) return -5;
  }
  char type[5];
  if (!ReadExact(handle.file, type, 5)) return -5;
  // stopAtMatch is false so that the stream gets past the last group, where the polylines begin.
  if (!ReadStreetZipGroups(handle, true, record.zip, false, groups, matched)) return -5;
  if (!ReadPolylines(handle.file, polylines)) return -5;
  return 1;
}

bool ReadStreetNameRecord(StreetFileHandle& handle, StreetNameRecord* record) {
  std::FILE* f = handle.file;
  uint16_t len;
  // Length 1 is a valid record with an empty name. After success the stream stands at the next
  // record, which is what lets a caller walk the file.
  if (!f || !ReadU16(f, &len) || len == 0 || len > 256) return false;
  char buf[256];
  if (!ReadExact(f, buf, len)) return false;
  buf[len - 1] = 0;
  record->name = buf;
  if (!ReadExact(f, record->type, 5)) return false;
  record->type[4] = 0;
  int matched;
  if (!ReadStreetZipGroups(handle, false, std::string(), false, &record->groups, &matched)) return false;
  return ReadPolylines(f, &record->polylines);
}

// The counts in the header are written as given, so the caller must set them to the sizes of zips
// and names. Records keep the order of names, which must be sorted case-blind for
// FindStreetNameIndex to work on the file.
bool WriteStreetFile(const std::string& sourcePath, const std::string& outputPath, const StreetFileHeader& headerIn,
                     const std::vector<StreetNameRecord>& names, const std::vector<StreetZipRecord>& zips) {
  // The file is written under a temporary name and renamed when complete, so
  // that a failed write leaves no partial street file for the readers.
  std::string tmp = outputPath + ".part";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    SET_ERRLOC();
    return ReportError(5012, sourcePath.c_str());
  }
  StreetFileHeader header = headerIn;
  header.indexOffset = 0;
  header.firstRecordOffset = 0;
  unsigned char hb[kStreetFileHeaderSize];
  header.ToBytes(hb);
  OutBuffer out(f);
  out.Bytes(hb, sizeof hb);
  for (const StreetZipRecord& z : zips) {
    // Five characters and one more byte fill the 6-byte field; with four floats the record comes
    // to 6 + 16 = 22 bytes.
    out.Bytes(z.zip, 5);
    out.Bytes("", 1);
    out.F32(z.left);
    out.F32(z.top);
    out.F32(z.right);
    out.F32(z.bottom);
  }
  // Zeros hold the place of the index until the record offsets are known. With 3 ZIP codes it
  // starts at 278 + 66 = 344, and with 10 names the first record is at 344 + 40 = 384.
  long indexOffset = out.Position();
  for (size_t i = 0; i < names.size(); ++i) out.I32(0);
  long firstRecord = out.Position();
  std::vector<int32_t> index;
  index.reserve(names.size());
  bool ok = true;
  for (const StreetNameRecord& r : names) {
    index.push_back(static_cast<int32_t>(out.Position()));
    // With its NUL a name of 255 characters has length 256, the most the readers accept.
    std::string name = r.name.substr(0, 255);
    out.U16(static_cast<uint16_t>(name.size() + 1));
    out.Bytes(name.c_str(), name.size() + 1);
    char type[5] = {};
    std::strncpy(type, r.type, 4);
    out.Bytes(type, 5);
    out.U16(static_cast<uint16_t>(r.groups.size()));
    for (const StreetZipGroup& g : r.groups) {
      out.Bytes(g.zip, 5);
      out.Bytes("", 1);
      for (const std::vector<AddressRange>* list : {&g.odd, &g.even}) {
        out.U16(static_cast<uint16_t>(list->size()));
        for (const AddressRange& a : *list) {
          out.I32(a.first);
          out.I32(a.last);
          out.U16(a.polyline);
        }
      }
    }
    out.U16(static_cast<uint16_t>(r.polylines.size()));
    for (const FloatPolyline& line : r.polylines) {
      out.U16(static_cast<uint16_t>(line.size()));
      for (const FPOINT& p : line) {
        out.F32(p.x);
        out.F32(p.y);
      }
    }
    // Offsets are stored as signed 32-bit numbers, so a file that grows past that range is given
    // up and its temporary file removed.
    if (out.Position() > 0x7FFFFFFFL) ok = false;
  }
  // The buffer must be written out before the seeks below, because the writes after them go
  // straight to the stream. Flush stands first so that it runs even when ok is already false.
  ok = out.Flush() && ok;
  unsigned char offsets[8];
  PutI32(offsets, static_cast<int32_t>(indexOffset));
  PutI32(offsets + 4, static_cast<int32_t>(firstRecord));
  // 210 is where ToBytes puts indexOffset, with firstRecordOffset right behind it; if those fields
  // move, this number must too.
  ok = ok && std::fseek(f, 210, SEEK_SET) == 0 && std::fwrite(offsets, 1, 8, f) == 8;
  if (ok && !index.empty()) {
    std::vector<unsigned char> ib(index.size() * 4);
    for (size_t i = 0; i < index.size(); ++i) PutI32(ib.data() + 4 * i, index[i]);
    ok = std::fseek(f, indexOffset, SEEK_SET) == 0 && std::fwrite(ib.data(), 1, ib.size(), f) == ib.size();
  }
  ok = std::fflush(f) == 0 && ok;
  // The close runs even after a failure, and its result counts because the last bytes may fail
  // only then. The rename has to wait for it.
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(tmp.c_str(), outputPath.c_str()) == 0;
  if (!ok) unlink(tmp.c_str());
  return ok;
}
