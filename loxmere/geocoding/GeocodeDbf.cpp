/*
 * Reads dBASE tables through stdio and keeps each open one in a fixed slot, whose index is the
 * caller's handle. DbfOpen loads the header sizes and builds a linked list of field descriptors,
 * which the field queries walk. Both record readers share the table's single file position.
 * DbfReadNextRecord reads from wherever that position stands, so a successful DbfSeekFirstRecord
 * or DbfReadRecord must come before it. Memo texts come from a second file and don't disturb the
 * record position.
 */
#include "geocoding/GeocodeDbf.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct DbfSlot {
  unsigned char inUse = 0;
  std::FILE* table = nullptr;
  std::FILE* memo = nullptr;
  int memoKind = 0;  // 1 .fpt, 0 .dbt or none
  char tableName[128] = {};
  char memoName[128] = {};
  int32_t recordCount = 0;
  int headerLength = 0;
  int recordLength = 0;
  DbfFieldInfo* fields = nullptr;
  int32_t nextRecord = 0;  // the record that DbfReadNextRecord delivers next
};

DbfSlot g_dbfTables[kDbfSlots];

// Returns nullptr for an index outside 0 to 3 and for a slot that isn't open, so the functions
// below need only one test.
DbfSlot* Valid(int slot) {
  if (slot < 0 || slot >= kDbfSlots || !g_dbfTables[slot].inUse) return nullptr;
  return &g_dbfTables[slot];
}

void FreeFields(DbfSlot& s) {
  while (s.fields) {
    DbfFieldInfo* n = s.fields->next;
    delete s.fields;
    s.fields = n;
  }
}

void CloseFiles(DbfSlot& s) {
  if (s.table) std::fclose(s.table);
  if (s.memo) std::fclose(s.memo);
  s.table = s.memo = nullptr;
}

// The position of the extension's dot, or npos: a "." after the last "\",
// "/" or ":".
size_t ExtensionDot(const std::string& name) {
  size_t dot = name.rfind('.');
  size_t sep = name.find_last_of("\\/:");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return std::string::npos;
  return dot;
}

// Reads the record image at pos; the image of the last record may lack its
// final byte (the end-of-file mark that many writers leave out), which then
// reads as 0x1A.
bool ReadImage(DbfSlot& s, int32_t record, unsigned char* buffer) {
  size_t want = static_cast<size_t>(s.recordLength);
  size_t got = std::fread(buffer, 1, want, s.table);
  if (got == want) return true;
  // An image is read from after its deletion flag, so its final byte is the flag of the next
  // record. Behind the last record there is only the end mark, and only there may that byte be
  // missing.
  if (got + 1 == want && record == s.recordCount - 1) {
    buffer[got] = 0x1A;
    return true;
  }
  return false;
}

}  // namespace

int DbfOpen(const char* tableName) {
  if (!tableName) return -1;
  int slot = -1;
  for (int i = 0; i < kDbfSlots; ++i)
    if (!g_dbfTables[i].inUse) {
      slot = i;
      break;
    }
  if (slot < 0) return -1;
  std::string name = tableName;
  size_t dot = ExtensionDot(name);
  if (dot == std::string::npos) name += ".dbf";
  if (name.size() > 127) return -1;  // the slot keeps at most 127 characters
  DbfSlot& s = g_dbfTables[slot];
  // The slot is wiped but stays free until inUse is set at the very end, so a failed open doesn't
  // use up a slot.
  s = DbfSlot();
  s.table = std::fopen(name.c_str(), "rb");
  if (!s.table) return -1;
  std::string stem = name.substr(0, ExtensionDot(name));
  // A .fpt file wins over a .dbt file of the same stem. A table without either still opens, and
  // then only DbfReadMemo fails.
  for (const char* ext : {".fpt", ".dbt"}) {
    std::string memo = stem + ext;
    if (memo.size() > 127) break;
    std::strncpy(s.memoName, memo.c_str(), 127);
    s.memo = std::fopen(memo.c_str(), "rb");
    if (s.memo) {
      s.memoKind = ext[1] == 'f' ? 1 : 0;
      break;
    }
  }
  unsigned char h[32];
  if (std::fread(h, 1, 32, s.table) != 32) {
    CloseFiles(s);
    return -1;
  }
  s.recordCount = static_cast<int32_t>(h[4] | (h[5] << 8) | (h[6] << 16) | (static_cast<uint32_t>(h[7]) << 24));
  s.headerLength = h[8] | (h[9] << 8);
  s.recordLength = h[10] | (h[11] << 8);
  std::strncpy(s.tableName, name.c_str(), 127);
  DbfFieldInfo** tail = &s.fields;
  // The strict comparison leaves the terminator byte unread. With three fields the header is 32 +
  // 96 + 1 = 129 bytes: descriptors start at 32, 64 and 96, and at 128 the loop ends.
  while (std::ftell(s.table) + 32 < s.headerLength) {
    unsigned char d[32];
    if (std::fread(d, 1, 32, s.table) != 32) {
      FreeFields(s);
      CloseFiles(s);
      return -1;
    }
    DbfFieldInfo* f = new DbfFieldInfo;
    std::memcpy(f->name, d, 10);
    f->name[10] = 0;
    f->type = static_cast<char>(d[11]);
    f->length = d[16];
    *tail = f;
    // Appending at the tail keeps the file's order, so a field's index is its column position.
    tail = &f->next;
  }
  s.inUse = 1;
  return slot;
}

bool DbfClose(int slot) {
  DbfSlot* s = Valid(slot);
  if (!s) return false;
  FreeFields(*s);
  CloseFiles(*s);
  s->inUse = 0;
  return true;
}

int DbfFieldCount(int slot) {
  DbfSlot* s = Valid(slot);
  if (!s) return -1;
  int n = 0;
  for (DbfFieldInfo* f = s->fields; f; f = f->next) ++n;
  return n;
}

int32_t DbfRecordCount(int slot) {
  DbfSlot* s = Valid(slot);
  return s ? s->recordCount : -1;
}

int DbfRecordLength(int slot) {
  DbfSlot* s = Valid(slot);
  return s ? s->recordLength : 0;
}

bool DbfGetField(int slot, int index, DbfFieldInfo* out) {
  DbfSlot* s = Valid(slot);
  if (!s || index < 0) return false;
  DbfFieldInfo* f = s->fields;
  for (int i = 0; f && i < index; ++i) f = f->next;
  if (!f) return false;
  // The caller gets a copy with no next link, because DbfClose deletes the list nodes.
  std::memcpy(out->name, f->name, sizeof out->name);
  out->type = f->type;
  out->length = f->length;
  out->next = nullptr;
  return true;
}

// Offsets count from the first field, as the record buffers do. With lengths 10, 8 and 5, index 2
// gives 18; an index past the last field gives -1.
int DbfFieldOffset(int slot, int index) {
  DbfSlot* s = Valid(slot);
  if (!s || index < 0) return -1;
  int offset = 0;
  DbfFieldInfo* f = s->fields;
  for (int i = 0; f && i < index; ++i, f = f->next) offset += f->length;
  return f ? offset : -1;
}

bool DbfReadRecord(int slot, int32_t record, unsigned char* buffer, int bufferLength) {
  DbfSlot* s = Valid(slot);
  if (!s || record < 0 || record >= s->recordCount || bufferLength < s->recordLength || !buffer) return false;
  // The + 1 skips the record's deletion flag. With a header of 97 bytes and records of 40, record
  // 2 is read from 97 + 80 + 1 = 178.
  long pos = static_cast<long>(s->headerLength) + static_cast<long>(record) * s->recordLength + 1;
  if (std::fseek(s->table, pos, SEEK_SET) != 0) return false;
  if (!ReadImage(*s, record, buffer)) return false;
  s->nextRecord = record + 1;
  return true;
}

bool DbfSeekFirstRecord(int slot) {
  DbfSlot* s = Valid(slot);
  if (!s) return false;
  s->nextRecord = 0;
  return std::fseek(s->table, s->headerLength + 1, SEEK_SET) == 0;
}

bool DbfReadNextRecord(int slot, unsigned char* buffer) {
  DbfSlot* s = Valid(slot);
  if (!s || !buffer) return false;
  // No seek is needed: one full image ends just behind the next record's flag, where the next
  // image starts.
  if (!ReadImage(*s, s->nextRecord, buffer)) return false;
  ++s->nextRecord;
  return true;
}

bool DbfReadMemo(int slot, int32_t block, char* buffer, int bufferLength) {
  DbfSlot* s = Valid(slot);
  if (!s || !s->memo || !buffer || bufferLength < 1 || block < 0) return false;
  // Block 3 of a .fpt file gives 3 * 64 + 6 = 198, the low two bytes of the block's big-endian
  // length; the text follows them.
  long pos = static_cast<long>(block) * (s->memoKind == 1 ? 64 : 512) + 6;
  if (std::fseek(s->memo, pos, SEEK_SET) != 0) return false;
  unsigned char len[2];
  if (std::fread(len, 1, 2, s->memo) != 2) return false;
  int16_t length = static_cast<int16_t>((len[0] << 8) | len[1]);
  int n = 0;
  // The text ends at its length, a zero byte, the end of the file or a full buffer, so a long memo
  // is cut and still returns true.
  while (n < bufferLength - 1 && n < length) {
    int c = std::fgetc(s->memo);
    if (c == EOF || c == 0) break;
    buffer[n++] = static_cast<char>(c);
  }
  buffer[n] = 0;
  return true;
}
