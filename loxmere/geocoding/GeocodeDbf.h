// A small reader of dBASE tables (".dbf") and their memo files (".fpt" in
// 64-byte blocks, ".dbt" in 512-byte blocks) in four fixed slots. It reads
// the header, the field descriptors, record images and memo texts; it never
// writes and does not interpret field values.
#pragma once

#include <cstdint>

struct DbfFieldInfo {
  char name[11] = {};
  char type = 0;
  int length = 0;
  DbfFieldInfo* next = nullptr;
};

constexpr int kDbfSlots = 4;

int DbfOpen(const char* tableName);
bool DbfClose(int slot);
int DbfFieldCount(int slot);
int32_t DbfRecordCount(int slot);
int DbfRecordLength(int slot);
bool DbfGetField(int slot, int index, DbfFieldInfo* out);
int DbfFieldOffset(int slot, int index);
bool DbfReadRecord(int slot, int32_t record, unsigned char* buffer, int bufferLength);
bool DbfSeekFirstRecord(int slot);
bool DbfReadNextRecord(int slot, unsigned char* buffer);
bool DbfReadMemo(int slot, int32_t block, char* buffer, int bufferLength);
