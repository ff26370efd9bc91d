/*
 * Reads and writes the pieces that thematic records share, and deep-copies the two class tables
 * that own a malloc block. Reading mirrors writing field by field, so a change of order or width
 * on one side needs the same change on the other. Counts and lengths from the archive are checked
 * before they size a block or fill a field, and failures leave as archive exceptions. Rectangles
 * are also rescaled on loading through the current object stream context.
 */
#include "thematic/SharedRecords.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "afx/afx.h"
#include "base/MemoryBlocks.h"
#include "objects/DisplayObject.h"
#include "thematic/RecordBlocks.h"

// ---------------------------------------------------------------------------
// Archive conventions

void WriteShortString(CArchive& ar, const char* text)
{
  size_t n = text ? std::strlen(text) : 0;
  if (n > 0xFFFF)
    n = 0xFFFF;
  ar << static_cast<WORD>(n);
  if (n)
    ar.Write(text, static_cast<UINT>(n));
}

void ReadShortString(CArchive& ar, char* field, size_t capacity)
{
  WORD stored = 0;
  ar >> stored;
  // The signed reading turns a stored 0xFFFF into -1, which the next test refuses. For a 32-byte
  // field a length of 31 passes and 32 is refused, since the terminator needs the last byte.
  int n = static_cast<short>(stored);
  if (n < 0 || static_cast<size_t>(n) + 1 > capacity)
    AfxThrowArchiveException(CArchiveException::badIndex);
  if (n && ar.Read(field, static_cast<UINT>(n)) != static_cast<UINT>(n))
    AfxThrowArchiveException(CArchiveException::endOfFile);
  // Runs for a length of 0 too, so an empty string clears what the field showed before.
  field[n] = '\0';
}

void WriteBool(CArchive& ar, bool value) { ar << static_cast<BYTE>(value ? 1 : 0); }

bool ReadBool(CArchive& ar)
{
  BYTE b = 0;
  ar >> b;
  return b != 0;
}

void ThrowDamagedRecord() { AfxThrowArchiveException(CArchiveException::badIndex); }

// Takes a long long so that a wide value is compared before it is narrowed to int.
int CheckCount(long long count, int min, int max)
{
  if (count < min || count > max)
    ThrowDamagedRecord();
  return static_cast<int>(count);
}

void WriteStoredBlock(CArchive& ar, const void* block, int bytes)
{
  if (!block || bytes <= 0) {
    ar << static_cast<DWORD>(0);
    return;
  }
  ar << static_cast<DWORD>(bytes);
  ar.Write(block, static_cast<UINT>(bytes));
}

void* ReadBlockBytes(CArchive& ar, long long bytes)
{
  if (bytes <= 0)
    return nullptr;
  // Keeps `have` and the sizes passed on within int.
  if (bytes > 0x7FFFFFFF)
    ThrowDamagedRecord();
  // Grows in steps of at most 1 MiB as the data comes.
  constexpr long long kStep = 1 << 20;
  // Counts the bytes already filled, which is also the offset of the next chunk. A size of 2.5 MiB
  // takes three rounds of 1, 1 and 0.5 MiB; if the data ends in the second round, no more than 2
  // MiB was requested.
  int have = 0;
  void* block = nullptr;
  try {
    while (have < bytes) {
      int chunk = static_cast<int>(std::min(kStep, bytes - have));
      block = CheckedRealloc(block, have + chunk);
      UINT got = ar.Read(static_cast<char*>(block) + have, static_cast<UINT>(chunk));
      if (got != static_cast<UINT>(chunk))
        AfxThrowArchiveException(CArchiveException::endOfFile);
      have += chunk;
    }
  } catch (...) {
    // The partial block has no other owner yet, so it is released here before the exception goes
    // on unchanged.
    FreeIfSet(block);
    throw;
  }
  return block;
}

void* ReadStoredBlock(CArchive& ar, int maxBytes, int* bytesRead)
{
  DWORD size = 0;
  ar >> size;
  // Compared unsigned, so a stored 0xFFFFFFFF counts as too large and not as -1.
  if (size > static_cast<DWORD>(maxBytes))
    ThrowDamagedRecord();
  // Set before the bytes are read; a short read still throws afterwards, so the size is meaningful
  // only on a normal return.
  if (bytesRead)
    *bytesRead = static_cast<int>(size);
  return ReadBlockBytes(ar, size);
}

void WriteIntRect(CArchive& ar, const RECT& r)
{
  ar << static_cast<int>(r.left) << static_cast<int>(r.top) << static_cast<int>(r.right)
     << static_cast<int>(r.bottom);
}

void ReadIntRect(CArchive& ar, RECT& r)
{
  int v[4];
  ar >> v[0] >> v[1] >> v[2] >> v[3];
  r.left = v[0];
  r.top = v[1];
  r.right = v[2];
  r.bottom = v[3];
  // An empty or inverted rectangle, or a load without a stream context, keeps the stored
  // coordinates.
  if (r.left < r.right && r.top < r.bottom)
    if (const CObjectStreamContext* c = GetObjectStreamContext())
      c->ScaleIntRect(&r);
}

void WriteDoubleRect(CArchive& ar, const GRECT& r) { ar << r.left << r.top << r.right << r.bottom; }

void ReadDoubleRect(CArchive& ar, GRECT& r)
{
  ar >> r.left >> r.top >> r.right >> r.bottom;
  if (r.left < r.right && r.top < r.bottom)
    if (const CObjectStreamContext* c = GetObjectStreamContext())
      c->ScaleDoubleRect(&r);
}

void WriteLineEnds(CArchive& ar, const LINEENDSTYLE& ends) { ar << ends.start << ends.end << ends.scale; }

void ReadLineEnds(CArchive& ar, LINEENDSTYLE& ends) { ar >> ends.start >> ends.end >> ends.scale; }

// ---------------------------------------------------------------------------
// Shared sub-records

void VariableSpec::Serialize(CArchive& ar)
{
  if (ar.IsStoring())
    ar << options << column << userMin << userMax;
  else
    ar >> options >> column >> userMin >> userMax;
}

void WriteValueClass(CArchive& ar, const ValueClass& c)
{
  ar << c.min << c.max << c.percentage << c.count << c.reserved;
  WriteShortString(ar, c.name);
}

void ReadValueClass(CArchive& ar, ValueClass& c)
{
  ar >> c.min >> c.max >> c.percentage >> c.count >> c.reserved;
  ReadShortString(ar, c.name);
}

// ValueClass has no destructor to run, so freeing the block is enough.
ClassTable::~ClassTable() { FreeIfSet(classes); }

void ClassTable::CopyFrom(const ClassTable& source)
{
  if (this == &source)
    return;
  colorColumnFlags = source.colorColumnFlags;
  colorColumn = source.colorColumn;
  classMethod = source.classMethod;
  sdIncrement = source.sdIncrement;
  classColors.Copy(source.classColors);
  // The copy is made before the old block is freed: if the allocation throws, `classes` still
  // points to a valid block. The fields above have already changed by then.
  ValueClass* copy = DuplicateEntries(source.classes, source.numClasses);
  FreeIfSet(classes);
  classes = copy;
  numClasses = source.numClasses;
}

VectorClassTable::~VectorClassTable() { FreeIfSet(classes); }

void VectorClassTable::CopyFrom(const VectorClassTable& source)
{
  if (this == &source)
    return;
  classMethod = source.classMethod;
  sdIncrement = source.sdIncrement;
  option = source.option;
  classColors.Copy(source.classColors);
  ValueClass* copy = DuplicateEntries(source.classes, source.numClasses);
  FreeIfSet(classes);
  classes = copy;
  numClasses = source.numClasses;
}

void VectorClassTable::Serialize(CArchive& ar)
{
  if (ar.IsStoring()) {
    // CopyFrom can leave a nonzero numClasses beside a null block, when the source has that state,
    // so the count written depends on the block and not on numClasses alone.
    int n = classes ? numClasses : 0;
    ar << classMethod << sdIncrement;
    WriteBool(ar, option != 0);
    ar << static_cast<WORD>(n);
    for (int i = 0; i < n; ++i)
      WriteValueClass(ar, classes[i]);
    classColors.Serialize(ar);
    return;
  }
  ar >> classMethod >> sdIncrement;
  option = ReadBool(ar) ? 1 : 0;
  short stored = 0;
  ar >> stored;
  // Limits the allocation below: 100 classes pass, while 101 or a stored 0xFFFF, read as -1, ends
  // the load.
  int n = CheckCount(stored, 0, kMaxValueClasses);
  numClasses = static_cast<WORD>(n);
  // The table owns the block before its entries are read, so an exception in the loop leaves it to
  // the destructor.
  classes = NewEntries<ValueClass>(n);
  for (int i = 0; i < n; ++i)
    ReadValueClass(ar, classes[i]);
  classColors.Serialize(ar);
}

CArchive& operator<<(CArchive& ar, const TerritoryStatistics& s)
{
  return ar << s.dataCount << s.minimum << s.maximum << s.sum << s.mean << s.range << s.stdDev;
}

CArchive& operator>>(CArchive& ar, TerritoryStatistics& s)
{
  // objectCount and sumOfSquares keep the values they had before loading.
  return ar >> s.dataCount >> s.minimum >> s.maximum >> s.sum >> s.mean >> s.range >> s.stdDev;
}
