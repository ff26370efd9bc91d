// Sub-records shared by several thematic records, their archive records,
// and the archive conventions every thematic record layout uses (short
// strings into fixed fields, stored heap blocks, counts read from a file).
//
// Archive records (little-endian):
//   VariableSpec        options WORD, column DWORD, userMin, userMax double
//   VectorClassTable    classMethod DWORD, sdIncrement double, option BYTE
//                       (0/1), numClasses WORD (read as signed 16-bit),
//                       per class min, max, percentage double, count DWORD,
//                       reserved DWORD, name short string; the spectrum last
//   CProjection         233 bytes, see projection/Projection.h
//   TerritoryStatistics dataCount DWORD and six doubles (52 bytes)
#pragma once

#include <cstddef>

#include "VoDivUze3/Attrib.h"
#include "base/Rect.h"
#include "projection/Projection.h"
#include "thematic/ColorMap.h"
#include "win/win.h"

class CArchive;

// ---- Archive conventions -------------------------------------------------

// Short string: WORD length, then the characters, no terminator. Strings
// longer than 65535 bytes are cut to 65535 on writing.
void WriteShortString(CArchive& ar, const char* text);
// Reads into a field of `capacity` bytes and terminates it. A length that
// is negative as a signed 16-bit value or does not fit with its zero is
// refused with the archive exception (bad index).
void ReadShortString(CArchive& ar, char* field, size_t capacity);
template <size_t N>
void ReadShortString(CArchive& ar, char (&field)[N]) { ReadShortString(ar, field, N); }

// A BYTE boolean: written 0 or 1, any nonzero reads as true.
void WriteBool(CArchive& ar, bool value);
bool ReadBool(CArchive& ar);

// A damaged record (a count or size beyond its limits): the archive
// exception with the cause bad index, so the load ends with a clear message.
[[noreturn]] void ThrowDamagedRecord();
// A count read from a file, refused unless min <= count <= max.
int CheckCount(long long count, int min, int max);

// A stored heap block: DWORD byte count, then the bytes; 0 for none.
// Writing stores `bytes` (the block's allocated size, or 0 without a block).
void WriteStoredBlock(CArchive& ar, const void* block, int bytes);
// Reads the block as stored; null for a size of 0. A size above maxBytes is
// refused. The bytes are read before the block is allocated in full, so a
// size beyond the data ends in the archive exception, not in a huge block.
void* ReadStoredBlock(CArchive& ar, int maxBytes, int* bytesRead = nullptr);
// Reads `bytes` bytes into a new malloc block (null for 0), growing it as
// the data comes, so a size beyond the data fails before a huge allocation.
void* ReadBlockBytes(CArchive& ar, long long bytes);

// Integer rectangle: four DWORDs left, top, right, bottom (page units). On
// reading, a rectangle with left < right and top < bottom is rescaled by the
// object stream's factor; an empty one is kept as read.
void WriteIntRect(CArchive& ar, const RECT& r);
void ReadIntRect(CArchive& ar, RECT& r);
// Double rectangle: four doubles left, top, right, bottom, rescaled on
// reading in the same way.
void WriteDoubleRect(CArchive& ar, const GRECT& r);
void ReadDoubleRect(CArchive& ar, GRECT& r);

// ---- Shared sub-records --------------------------------------------------

enum : WORD {
  VAR_GLOBAL = 1,       // the value range comes from the whole column
  VAR_USER_LIMITS = 2,  // userMin and userMax are used
  VAR_ABSOLUTE = 4,     // absolute data values
};

struct VariableSpec {
  WORD options = 0;
  int column = 0;
  double userMin = 0.0;
  double userMax = 0.0;

  void Serialize(CArchive& ar);
};

// One class of a classified value range (64 bytes; the name is a 32-byte
// zero-terminated field).
struct ValueClass {
  double min = 0.0;  // inclusive
  double max = 0.0;  // exclusive
  double percentage = 0.0;
  int count = 0;
  int reserved = 0;
  char name[32] = {};
};
static_assert(sizeof(ValueClass) == 64, "value classes are 64-byte entries");
constexpr int kMaxValueClasses = 100;

// Writes and reads one ValueClass as the prism and vector records store it.
void WriteValueClass(CArchive& ar, const ValueClass& c);
void ReadValueClass(CArchive& ar, ValueClass& c);

// Classification of a colour variable (prism).
struct ClassTable {
  int colorColumnFlags = 0;
  int colorColumn = 0;
  int classMethod = 0;  // 0 equal number ... 4 natural breaks
  double sdIncrement = 1.0;
  ColorMap classColors;
  WORD numClasses = 0;
  ValueClass* classes = nullptr;  // malloc block of numClasses entries

  ClassTable() = default;
  ClassTable(const ClassTable&) = delete;
  ClassTable& operator=(const ClassTable&) = delete;
  ~ClassTable();
  // Every field; the class block is duplicated.
  void CopyFrom(const ClassTable& source);
};

// The class table of the vector map.
struct VectorClassTable {
  int classMethod = 0;
  double sdIncrement = 1.0;
  BYTE option = 0;
  ColorMap classColors;
  WORD numClasses = 0;
  ValueClass* classes = nullptr;  // malloc block of numClasses entries

  VectorClassTable() = default;
  VectorClassTable(const VectorClassTable&) = delete;
  VectorClassTable& operator=(const VectorClassTable&) = delete;
  ~VectorClassTable();
  void CopyFrom(const VectorClassTable& source);
  // Loading allocates the block for the count read (null for 0) without
  // freeing a previous one: load into a fresh table. A count outside
  // 0..100 is refused as a damaged record.
  void Serialize(CArchive& ar);
};

// Projection parameters of the map document and of pin maps: CProjection
// with its stored form (projection/Projection.h).


// Statistics of one territory and variable.
struct TerritoryStatistics {
  int objectCount = 0;  // not stored
  int dataCount = 0;
  double minimum = 0.0;
  double maximum = 0.0;
  double sum = 0.0;
  double mean = 0.0;
  double range = 0.0;
  double stdDev = 0.0;
  double sumOfSquares = 0.0;  // not stored
};
CArchive& operator<<(CArchive& ar, const TerritoryStatistics& s);
CArchive& operator>>(CArchive& ar, TerritoryStatistics& s);

// Line-end style stored inline: BYTE start, BYTE end, double scale.
void WriteLineEnds(CArchive& ar, const vkc::LINEENDSTYLE& ends);
void ReadLineEnds(CArchive& ar, vkc::LINEENDSTYLE& ends);
