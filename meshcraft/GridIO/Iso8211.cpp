// ISO 8211 record reader.
#include "meshcraft/GridIO/Iso8211.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace grd {
namespace {

// Loads one record at a time and finds labelled values in it. Iso8211Open reads the descriptive
// record: Iso8211ParseLeader gives the sizes, BuildFields cuts the directory into fields, and
// ParseFieldDescription takes labels and formats from each. Iso8211ReadRecord then loads a data
// record, and ResolveField matches its fields by tag to those descriptions to place the subfields.
// The find, data and format functions work on the current record only, and the pointers they
// return last until the next read or close. All state is kept in the Iso8211Module.
constexpr std::size_t kNameSize = 31;

// A run of decimal digits; -1 when a character is not a digit.
int Digits(const char* p, int n) {
  // Nine digits at most, since 999999999 still fits an int.
  if (n < 1 || n > 9) return -1;
  int v = 0;
  for (int i = 0; i < n; ++i) {
    // Blanks are skipped wherever they stand, so "  120" gives 120 and an all-blank run gives 0.
    if (p[i] == ' ') continue;  // blank padding
    if (p[i] < '0' || p[i] > '9') return -1;
    v = v * 10 + (p[i] - '0');
  }
  return v;
}

std::string Cut(const char* p, std::size_t n) { return std::string(p, std::min(n, kNameSize)); }

bool IsTerminator(char c) { return c == ISO8211_UNIT_TERMINATOR || c == ISO8211_FIELD_TERMINATOR; }

// Builds the field array from a record's directory; false when an entry
// does not fit the record.
bool BuildFields(const Iso8211Leader& l, const std::vector<char>& buffer, std::vector<Iso8211Field>& fields) {
  fields.clear();
  const long long size = static_cast<long long>(buffer.size());
  // The buffer starts right after the 24-byte leader, so the directory begins at its first byte
  // and must end before the field area.
  if (static_cast<long long>(l.entryCount) * l.entrySize > l.baseAddress - 24) return false;
  fields.resize(static_cast<std::size_t>(l.entryCount));
  for (int i = 0; i < l.entryCount; ++i) {
    const char* e = buffer.data() + static_cast<long long>(i) * l.entrySize;
    Iso8211Field& f = fields[static_cast<std::size_t>(i)];
    f.tag = Cut(e, static_cast<std::size_t>(l.sizeTag));
    // An entry is laid out as tag, length, position, with the widths given by the leader.
    int length = Digits(e + l.sizeTag, l.sizeLength);
    int position = Digits(e + l.sizeTag + l.sizeLength, l.sizePosition);
    if (length < 0 || position < 0) return false;
    f.length = length;
    // The directory counts positions from the base address, but the buffer lacks the leader: with
    // base 100, position 20 becomes index 96.
    f.position = position + l.baseAddress - 24;
    if (static_cast<long long>(f.position) + f.length > size) return false;
  }
  return true;
}

// Labels and formats of one DDR field description.
bool ParseFieldDescription(const char* data, int length, Iso8211Field& f) {
  const char* p = data;
  const char* end = data + length;
  const char* ut = std::find(p, end, ISO8211_UNIT_TERMINATOR);
  // A description without a unit terminator, or with no labels after it, is valid and leaves the
  // field without subfields.
  if (ut == end) return true;
  p = ut + 1;
  const char* labelsEnd = p;
  while (labelsEnd < end && !IsTerminator(*labelsEnd)) ++labelsEnd;
  if (labelsEnd == p) return true;
  // The <= lets the last label, which ends at labelsEnd instead of at a '!', be stored too: "X!Y"
  // gives X and Y.
  for (const char* s = p; s <= labelsEnd; ) {
    const char* e = std::find(s, labelsEnd, '!');
    Iso8211Subfield sf;
    sf.label = Cut(s, static_cast<std::size_t>(e - s));
    f.subfields.push_back(sf);
    s = e + 1;
  }
  p = labelsEnd < end ? labelsEnd + 1 : end;
  if (p >= end || *p != '(') return false;
  int opened = 0;
  while (p < end && *p == '(') {
    ++opened;
    ++p;
  }
  std::size_t next = 0;
  // Each pass takes an optional repeat count and one format. For three labels "(2A,I(5))" assigns
  // A, A and I(5).
  for (;;) {
    int repeat = 0;
    bool hasRepeat = false;
    while (p < end && *p >= '0' && *p <= '9') {
      // The cap keeps a long run of digits from overflowing; the remaining digits are still
      // consumed.
      if (repeat < 100000) repeat = repeat * 10 + (*p - '0');
      hasRepeat = true;
      ++p;
    }
    if (!hasRepeat || repeat < 1) repeat = 1;
    const char* s = p;
    int depth = 0;
    // The depth count keeps the parentheses of a width such as I(5) within the format; only a
    // comma or ')' outside them ends it.
    while (p < end && !IsTerminator(*p)) {
      if (*p == '(') ++depth;
      else if (*p == ')') {
        if (depth == 0) break;
        --depth;
      } else if (*p == ',' && depth == 0) break;
      ++p;
    }
    std::string format = Cut(s, static_cast<std::size_t>(p - s));
    // Formats beyond the last label are dropped. Labels left over keep an empty format, which
    // ResolveField treats as text that runs to a terminator.
    for (int r = 0; r < repeat && next < f.subfields.size(); ++r) f.subfields[next++].format = format;
    if (p < end && *p == ',') {
      ++p;
      continue;
    }
    break;
  }
  int closed = 0;
  while (p < end && *p == ')') {
    ++closed;
    ++p;
  }
  // The list must close as many parentheses as it opened at the start, or the description counts
  // as corrupt.
  return closed == opened;
}

// Offsets and widths of a DR field's subfields from the DDR's description.
bool ResolveField(const Iso8211Module& m, Iso8211Field& f) {
  const Iso8211Field* d = nullptr;
  for (const auto& ddr : m.ddrFields)
    if (ddr.tag == f.tag) {
      d = &ddr;
      break;
    }
  // A field whose tag the descriptive record does not define makes the whole data record corrupt.
  if (!d) return false;
  f.subfields = d->subfields;
  for (auto& sf : f.subfields) sf.offset = sf.width = 0;
  const char* data = m.drBuffer.data() + f.position;
  int p = 0;
  for (auto& sf : f.subfields) {
    // When the data end early, the remaining subfields keep offset 0 and width 0.
    if (p >= f.length) break;
    sf.offset = p;
    const std::string& fmt = sf.format;
    // Clearing bit 0x20 turns a small letter into its capital, so "a(5)" is read like "A(5)".
    char kind = fmt.empty() ? 0 : static_cast<char>(fmt[0] & ~0x20);
    int width = -1;
    if ((kind == 'A' || kind == 'I' || kind == 'R') && fmt.size() > 2 && fmt[1] == '(') {
      width = 0;
      for (std::size_t i = 2; i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9'; ++i)
        if (width < 1000000) width = width * 10 + (fmt[i] - '0');
    } else if (kind == 'B') {
      std::size_t i = 1;
      // In a form such as B12 the first digit is stepped over and the second is the width in
      // bytes, here 2. In B(32) neither is present and the bits in parentheses count.
      if (i < fmt.size() && (fmt[i] == '1' || fmt[i] == '2' || fmt[i] == '4')) ++i;
      int mult = 1;
      if (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') mult = fmt[i++] - '0';
      if (i < fmt.size() && fmt[i] == '(') {
        std::size_t close = fmt.find(')', i);
        if (close == std::string::npos) break;
        int bits = 0;
        for (std::size_t k = i + 1; k < close && fmt[k] >= '0' && fmt[k] <= '9'; ++k)
          if (bits < 1000000) bits = bits * 10 + (fmt[k] - '0');
        // Bits are rounded up to whole bytes: B(32) gives 4, and 12 bits give 1 + 1 = 2.
        width = mult * (bits / 8) + (bits % 8 ? 1 : 0);
      } else {
        width = mult;
      }
    }
    if (width >= 0) {
      // Fixed widths never reach beyond the field.
      sf.width = std::min(width, f.length - p);
      p += sf.width;
    } else {
      // Without a stated width the value runs to the next terminator or the field's end, and the
      // next subfield starts after that terminator.
      int q = p;
      while (q < f.length && !IsTerminator(data[q])) ++q;
      sf.width = q - p;
      p = q + 1;
    }
  }
  return true;
}

// Zero bytes succeed without calling fread, as the data pointer of an empty buffer may be null.
bool ReadExact(std::FILE* f, void* out, std::size_t n) { return n == 0 || std::fread(out, 1, n, f) == n; }

// Clearing haveRecord also makes the next read expect a complete record, even if the last leader
// had the identifier 'R'.
void FreeRecord(Iso8211Module& m) {
  m.drBuffer.clear();
  m.drFields.clear();
  m.haveRecord = false;
}

}  // namespace

Iso8211Module::~Iso8211Module() { Iso8211Close(*this); }

// The text must hold 24 bytes. On false the leader may be partly filled.
bool Iso8211ParseLeader(const char* t, Iso8211Leader& l) {
  if (t[4] == '^') return false;
  l.recordLength = Digits(t, 5);
  l.leaderId = t[6];
  l.baseAddress = Digits(t + 12, 5);
  l.sizeLength = Digits(t + 20, 1);
  l.sizePosition = Digits(t + 21, 1);
  l.sizeTag = Digits(t + 23, 1);
  if (l.recordLength < 1 || l.sizeTag < 1 || l.sizeLength < 1 || l.sizePosition < 1) return false;
  l.entrySize = l.sizeLength + l.sizePosition + l.sizeTag;
  // The field area lies inside the record, after the leader.
  if (l.baseAddress < 24 || l.baseAddress > l.recordLength) return false;
  // The division drops the terminator that ends the directory: base 73 with 12-byte entries gives
  // 49 / 12 = 4. Each size is at least 1 here, so the divisor is never zero.
  l.entryCount = (l.baseAddress - 24) / l.entrySize;
  return true;
}

// The file name and errorOffset are kept, so a failure can still be reported after closing. A
// second call finds no stream to close.
void Iso8211Close(Iso8211Module& m) {
  if (m.stream) std::fclose(m.stream);
  m.stream = nullptr;
  m.ddrBuffer.clear();
  m.ddrFields.clear();
  FreeRecord(m);
  m.recordsRead = 0;
}

long Iso8211Position(Iso8211Module& m) { return m.stream ? std::ftell(m.stream) : 0; }

int Iso8211Open(Iso8211Module& m) {
  Iso8211Close(m);
  if (m.fileName.size() > 511) return -1;
  m.stream = std::fopen(m.fileName.c_str(), "rb");
  if (!m.stream) return -1;
  auto corrupt = [&](long offset) {
    m.errorOffset = offset;
    Iso8211Close(m);
    return -6;
  };
  if (std::fseek(m.stream, 0, SEEK_END) != 0) return corrupt(0);
  m.fileLength = std::ftell(m.stream);
  std::fseek(m.stream, 0, SEEK_SET);
  if (m.fileLength <= 0) return corrupt(0);
  char leader[24];
  if (!ReadExact(m.stream, leader, 24)) return 0;
  if (!Iso8211ParseLeader(leader, m.ddrLeader)) return corrupt(0);
  const std::size_t size = static_cast<std::size_t>(m.ddrLeader.recordLength - 24 < 0 ? 0 : m.ddrLeader.recordLength - 24);
  // Comparing with the file's length before allocating keeps a damaged leader from asking for more
  // memory than the file could fill.
  if (static_cast<long>(size) > m.fileLength - 24) return -2;
  m.ddrBuffer.assign(size, 0);
  if (!ReadExact(m.stream, m.ddrBuffer.data(), size)) return -2;
  if (!BuildFields(m.ddrLeader, m.ddrBuffer, m.ddrFields)) return corrupt(24);
  // The descriptive record starts the file, so a buffer index plus 24 is the file offset to
  // report.
  for (auto& f : m.ddrFields)
    if (!ParseFieldDescription(m.ddrBuffer.data() + f.position, f.length, f)) return corrupt(24 + f.position);
  return 1;
}

int Iso8211ReadRecord(Iso8211Module& m) {
  if (!m.stream) return -5;
  // After a leader with identifier 'R' the following records hold field data only; the leader and
  // directory already loaded serve for them too.
  if (m.haveRecord && m.drLeader.leaderId == 'R') {
    const long long directory = static_cast<long long>(m.drLeader.entryCount) * m.drLeader.entrySize;
    const long long n = m.drLeader.recordLength - directory - 24;
    m.recordPosition = std::ftell(m.stream);
    // n counts from the end of the entries, so it includes the directory's terminator, which these
    // records lack. Stepping back one byte fills its place. With length 100, base 73 and 48
    // directory bytes, n is 28 for 27 bytes of data.
    if (n <= 0 || std::fseek(m.stream, -1, SEEK_CUR) != 0 ||
        !ReadExact(m.stream, m.drBuffer.data() + directory, static_cast<std::size_t>(n))) {
      FreeRecord(m);
      // The end of the file also ends up here, as there is no separate status for it.
      return -2;
    }
  } else {
    char leader[24];
    m.recordPosition = std::ftell(m.stream);
    if (!ReadExact(m.stream, leader, 24)) return -2;
    FreeRecord(m);
    if (!Iso8211ParseLeader(leader, m.drLeader)) {
      m.errorOffset = m.recordPosition;
      return -6;
    }
    const long size = m.drLeader.recordLength - 24;
    if (size > m.fileLength - std::ftell(m.stream)) return -2;
    m.drBuffer.assign(static_cast<std::size_t>(size), 0);
    if (!ReadExact(m.stream, m.drBuffer.data(), static_cast<std::size_t>(size))) {
      FreeRecord(m);
      return -2;
    }
    if (!BuildFields(m.drLeader, m.drBuffer, m.drFields)) {
      m.errorOffset = m.recordPosition;
      FreeRecord(m);
      Iso8211Close(m);
      return -6;
    }
  }
  ++m.recordsRead;
  m.haveRecord = true;
  // Offsets are worked out again for each record, even with a reused directory, because values
  // without a fixed width can move the ones after them.
  for (auto& f : m.drFields) {
    if (!ResolveField(m, f)) {
      m.errorOffset = m.recordPosition;
      FreeRecord(m);
      Iso8211Close(m);
      return -6;
    }
  }
  return 1;
}

// Finds the first match, ignoring letter case. If a field with the tag lacks the label, later
// fields with the same tag are tried. On failure field and subfield stay unchanged and errorOffset
// takes the stream's position.
int Iso8211FindSubfield(Iso8211Module& m, const char* tag, const char* label, int& field, int& subfield) {
  if (m.stream && m.haveRecord) {
    for (std::size_t i = 0; i < m.drFields.size(); ++i) {
      if (strcasecmp(m.drFields[i].tag.c_str(), tag) != 0) continue;
      const auto& subs = m.drFields[i].subfields;
      for (std::size_t j = 0; j < subs.size(); ++j) {
        if (strcasecmp(subs[j].label.c_str(), label) == 0) {
          field = static_cast<int>(i);
          subfield = static_cast<int>(j);
          return 1;
        }
      }
    }
  }
  m.errorOffset = Iso8211Position(m);
  return 0;
}

const char* Iso8211SubfieldData(Iso8211Module& m, int field, int subfield, int* avail) {
  if (!m.haveRecord || field < 0 || field >= static_cast<int>(m.drFields.size())) return nullptr;
  const Iso8211Field& f = m.drFields[static_cast<std::size_t>(field)];
  if (subfield < 0 || subfield >= static_cast<int>(f.subfields.size())) return nullptr;
  const int offset = f.subfields[static_cast<std::size_t>(subfield)].offset;
  // Counts to the end of the field, not of the subfield, so a caller can walk on through the
  // values that follow.
  if (avail) *avail = f.length - offset;
  return m.drBuffer.data() + f.position + offset;
}

// The text belongs to the current record's field list and must not be kept past the next read.
const char* Iso8211SubfieldFormat(Iso8211Module& m, int field, int subfield) {
  if (!m.haveRecord || field < 0 || field >= static_cast<int>(m.drFields.size())) return nullptr;
  const Iso8211Field& f = m.drFields[static_cast<std::size_t>(field)];
  if (subfield < 0 || subfield >= static_cast<int>(f.subfields.size())) return nullptr;
  return f.subfields[static_cast<std::size_t>(subfield)].format.c_str();
}

const char* Iso8211CopyText(const char* source, const char* end, char* destination, int capacity) {
  int n = 0;
  const char* p = source;
  while (p < end && !IsTerminator(*p)) {
    // Text that does not fit is dropped but still walked over, so the returned address is right
    // for reading the next value.
    if (n < capacity - 1) destination[n++] = *p;
    ++p;
  }
  if (capacity > 0) destination[n] = '\0';
  return p < end ? p + 1 : end;
}

void ReverseBytes(void* address, int n) {
  if (!address || n < 2) return;
  std::reverse(static_cast<char*>(address), static_cast<char*>(address) + n);
}

}  // namespace grd
