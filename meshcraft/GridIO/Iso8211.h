// A small reader of ISO/IEC 8211 files: the data descriptive record (DDR) is
// read when the file is opened, then one data record (DR) at a time. Status
// codes: 1 success, 0 short DDR leader, -1 cannot open, -2 short read, -3 no
// memory, -4 index out of range, -5 no open file, -6 corrupt file, -7 no
// data record read yet. Every directory entry, field and subfield is checked
// against the record that holds it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace grd {

enum : char { ISO8211_UNIT_TERMINATOR = 0x1F, ISO8211_FIELD_TERMINATOR = 0x1E };

struct Iso8211Leader {
  int recordLength = 0;
  char leaderId = 0;
  int baseAddress = 0;
  int sizeLength = 0, sizePosition = 0, sizeTag = 0;
  int entrySize = 0, entryCount = 0;
};

struct Iso8211Subfield {
  std::string label;   // at most 31 characters
  std::string format;  // at most 31 characters
  int offset = 0;      // in the field's data
  int width = 0;
};

struct Iso8211Field {
  std::string tag;  // at most 31 characters
  int position = 0;  // of the field's data in the record buffer
  int length = 0;
  std::vector<Iso8211Subfield> subfields;
};

struct Iso8211Module {
  std::string fileName;  // at most 511 characters
  std::FILE* stream = nullptr;
  long fileLength = 0;
  long errorOffset = 0;
  Iso8211Leader ddrLeader;
  std::vector<char> ddrBuffer;
  std::vector<Iso8211Field> ddrFields;
  int recordsRead = 0;
  long recordPosition = 0;
  bool haveRecord = false;
  Iso8211Leader drLeader;
  std::vector<char> drBuffer;
  std::vector<Iso8211Field> drFields;

  Iso8211Module() = default;
  Iso8211Module(const Iso8211Module&) = delete;
  Iso8211Module& operator=(const Iso8211Module&) = delete;
  ~Iso8211Module();
};

bool Iso8211ParseLeader(const char* text, Iso8211Leader& leader);
int Iso8211Open(Iso8211Module& m);
int Iso8211ReadRecord(Iso8211Module& m);
int Iso8211FindSubfield(Iso8211Module& m, const char* tag, const char* label, int& field, int& subfield);
// The subfield's first byte in the DR buffer (null for a bad index); avail
// receives the bytes of the field from there to the field's end.
const char* Iso8211SubfieldData(Iso8211Module& m, int field, int subfield, int* avail = nullptr);
const char* Iso8211SubfieldFormat(Iso8211Module& m, int field, int subfield);
// Copies up to the next terminator (at most capacity - 1 characters, never
// past end); returns the address after the terminator (or end).
const char* Iso8211CopyText(const char* source, const char* end, char* destination, int capacity);
void ReverseBytes(void* address, int n);
void Iso8211Close(Iso8211Module& m);
long Iso8211Position(Iso8211Module& m);

}  // namespace grd
