/*
 * Extracts one named stream from a compound file, reading only the sectors it needs. The calls
 * must run in the order Open, FindStream, ReadStream: Open checks the header and collects the FAT
 * sector numbers and the root entry, FindStream searches the directory from that root, and
 * ReadStream follows the chain named by the entry found. Chain walks carry a limit derived from
 * the file size, so a chain that loops ends in failure.
 */
#include "document/CompoundFile.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>

const unsigned char kCompoundFileSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

bool HasCompoundFileSignature(const unsigned char* bytes, size_t size)
{
  return size >= 8 && std::memcmp(bytes, kCompoundFileSignature, 8) == 0;
}

namespace {

constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr uint32_t kLastSector = 0xFFFFFFFE;

uint32_t Le32(const unsigned char* p)
{
  // Each byte is widened before its shift, since a high byte moved by 24 could overflow a signed
  // int. Bytes 01 02 00 00 give 513.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

class CompoundReader {
 public:
  explicit CompoundReader(const char* path) : m_in(path, std::ios::binary) {}

  bool Open()
  {
    if (!m_in)
      return false;
    m_in.seekg(0, std::ios::end);
    m_fileSize = uint64_t(m_in.tellg());
    if (m_fileSize < 512 || !ReadAt(0, m_header, 512) || !HasCompoundFileSignature(m_header, 512))
      return false;
    m_shift = m_header[0x1E] | m_header[0x1F] << 8;
    m_miniShift = m_header[0x20] | m_header[0x21] << 8;
    // Shifts 9 and 12 mean sectors of 512 and 4096 bytes, and 6 means mini sectors of 64. The
    // offset masks further down rely on these being powers of two.
    if ((m_shift != 9 && m_shift != 12) || m_miniShift != 6)
      return false;
    m_sectorSize = 1u << m_shift;
    m_sectorCount = m_fileSize >> m_shift;  // an upper bound for chains
    // The FAT sectors: 109 in the header, the rest in the DIFAT chain.
    const uint32_t fatCount = Le32(m_header + 0x2C);
    // Checked before m_fat is filled, so a damaged count cannot make it grow beyond what the file
    // could hold.
    if (fatCount > m_sectorCount)
      return false;
    for (uint32_t i = 0; i < 109 && m_fat.size() < fatCount; ++i)
      m_fat.push_back(Le32(m_header + 0x4C + 4 * i));
    std::vector<unsigned char> buf(m_sectorSize);
    uint32_t difat = Le32(m_header + 0x44);
    // The last four bytes of a DIFAT sector link to the next one, so a 512-byte sector yields 127
    // FAT sector numbers and one link.
    for (uint64_t steps = 0; m_fat.size() < fatCount; ++steps) {
      if (difat >= m_sectorCount || steps > m_sectorCount || !ReadAt(SectorOffset(difat), buf.data(), m_sectorSize))
        return false;
      for (uint32_t i = 0; i + 1 < m_sectorSize / 4 && m_fat.size() < fatCount; ++i)
        m_fat.push_back(Le32(buf.data() + 4 * i));
      difat = Le32(buf.data() + m_sectorSize - 4);
    }
    // Entry follows the directory chain through m_fat, so the root can be read only once that
    // table is complete.
    return Entry(0, m_root) && m_root[0x42] == 5;
  }

  // The entry of the root storage's stream of that name.
  bool FindStream(const char* name, unsigned char* e)
  {
    const size_t length = std::strlen(name);
    // Starts at the root's child and follows only the two sibling links, so entries nested in
    // substorages are not searched. The visit limit ends the walk if the links form a cycle.
    std::vector<uint32_t> pending{Le32(m_root + 0x4C)};
    for (uint64_t visited = 0; !pending.empty() && visited <= MaxEntries(); ++visited) {
      const uint32_t id = pending.back();
      pending.pop_back();
      if (id == kNoStream)
        continue;
      if (!Entry(id, e))
        return false;
      // Siblings are queued before the name is tested, because an entry that does not match still
      // leads to others.
      pending.push_back(Le32(e + 0x44));
      pending.push_back(Le32(e + 0x48));
      const unsigned nameBytes = e[0x40] | e[0x41] << 8;
      // The stored length is in bytes and includes the two-byte terminator: "Contents" has 8
      // letters and needs 18.
      if (e[0x42] != 2 || nameBytes != 2 * (length + 1) || length > 31)
        continue;
      bool same = true;
      for (size_t i = 0; i < length && same; ++i)
        same = e[2 * i + 1] == 0 && std::tolower(e[2 * i]) == std::tolower(static_cast<unsigned char>(name[i]));
      if (same)
        return true;
    }
    return false;
  }

  // Up to maxBytes of the stream of the entry.
  bool ReadStream(const unsigned char* e, std::vector<unsigned char>* out, size_t maxBytes)
  {
    const uint32_t start = Le32(e + 0x74);
    const uint64_t size = Le32(e + 0x78);
    // Tested before reserve, so a false size fails here instead of asking for a huge allocation.
    if (size > m_fileSize)
      return false;
    const size_t wanted = size_t(size < maxBytes ? size : maxBytes);
    out->clear();
    out->reserve(wanted);
    // The full size decides where the stream is stored, so it is compared here rather than the
    // possibly smaller wanted.
    if (size < Le32(m_header + 0x38))
      return ReadMiniStream(start, wanted, out);
    uint32_t s = start;
    for (uint64_t steps = 0; out->size() < wanted; ++steps) {
      if (s >= m_sectorCount || steps > m_sectorCount)
        return false;
      // The last read may be partial: 5000 wanted bytes in 512-byte sectors take nine full reads
      // and one of 392.
      const size_t n = std::min<size_t>(m_sectorSize, wanted - out->size());
      const size_t at = out->size();
      out->resize(at + n);
      if (!ReadAt(SectorOffset(s), out->data() + at, n))
        return false;
      // The successor is looked up only while bytes are missing, so the end marker after the last
      // sector is not taken for an error.
      if (out->size() < wanted && !Next(s, &s))
        return false;
    }
    return true;
  }

 private:
  bool ReadAt(uint64_t offset, unsigned char* buf, size_t n)
  {
    if (offset + n > m_fileSize)
      return false;
    // Clears the state left by an earlier failed read, which would otherwise make the seek and
    // read fail too.
    m_in.clear();
    m_in.seekg(std::streamoff(offset));
    return bool(m_in.read(reinterpret_cast<char*>(buf), std::streamsize(n)));
  }
  // The header takes the place of one sector, hence the added one: sector 0 starts at byte 512
  // with shift 9.
  uint64_t SectorOffset(uint32_t sector) const { return (uint64_t(sector) + 1) << m_shift; }
  uint64_t MaxEntries() const { return m_sectorCount * (m_sectorSize / 128); }
  // The FAT's successor of a sector.
  bool Next(uint32_t sector, uint32_t* out)
  {
    const uint32_t perSector = m_sectorSize / 4;
    // With 128 entries per FAT sector, sector 300 is described by entry 44 of the FAT sector
    // listed at m_fat[2].
    if (sector / perSector >= m_fat.size())
      return false;
    unsigned char b[4];
    if (!ReadAt(SectorOffset(m_fat[sector / perSector]) + 4 * (sector % perSector), b, 4))
      return false;
    *out = Le32(b);
    return true;
  }
  // The sector that holds byte `offset` of the chain starting at `start`.
  bool ChainSector(uint32_t start, uint64_t offset, uint32_t* out)
  {
    uint32_t s = start;
    // One link is followed for each whole sector before the offset: byte 1200 with shift 9 takes
    // two.
    for (uint64_t k = offset >> m_shift; k > 0; --k)
      if (s >= m_sectorCount || !Next(s, &s))
        return false;
    if (s >= m_sectorCount)
      return false;
    *out = s;
    return true;
  }
  // Directory entries are 128 bytes in the chain of the first directory sector.
  bool Entry(uint32_t id, unsigned char* e)
  {
    const uint64_t offset = uint64_t(id) * 128;
    uint32_t s = 0;
    // With 512-byte sectors, entry 5 begins at byte 640, which is byte 128 of the second directory
    // sector.
    return id <= MaxEntries() && ChainSector(Le32(m_header + 0x30), offset, &s) &&
           ReadAt(SectorOffset(s) + (offset & (m_sectorSize - 1)), e, 128);
  }
  // A small stream: 64-byte mini sectors chained by the mini FAT, inside
  // the mini stream, which is the root entry's chain of sectors.
  bool ReadMiniStream(uint32_t start, size_t wanted, std::vector<unsigned char>* out)
  {
    const uint32_t miniSize = 1u << m_miniShift;
    const uint32_t miniFatStart = Le32(m_header + 0x3C);
    const uint32_t rootStart = Le32(m_root + 0x74);
    uint32_t m = start;
    for (uint64_t steps = 0; out->size() < wanted; ++steps) {
      if (m == kLastSector || m == kNoStream || steps > (m_fileSize >> m_miniShift))
        return false;
      const uint64_t miniOffset = uint64_t(m) << m_miniShift;
      uint32_t s = 0;
      // The root chain is walked from its start for each mini sector. Mini sector 10 lies at byte
      // 640, so with 512-byte sectors it is found at byte 128 of the second sector.
      if (!ChainSector(rootStart, miniOffset, &s))
        return false;
      const size_t n = std::min<size_t>(miniSize, wanted - out->size());
      const size_t at = out->size();
      out->resize(at + n);
      if (!ReadAt(SectorOffset(s) + (miniOffset & (m_sectorSize - 1)), out->data() + at, n))
        return false;
      if (out->size() >= wanted)
        break;
      // the mini FAT's successor
      uint32_t fs = 0;
      unsigned char b[4];
      const uint64_t entryOffset = uint64_t(m) * 4;
      if (!ChainSector(miniFatStart, entryOffset, &fs) || !ReadAt(SectorOffset(fs) + (entryOffset & (m_sectorSize - 1)), b, 4))
        return false;
      m = Le32(b);
    }
    return true;
  }

  std::ifstream m_in;
  uint64_t m_fileSize = 0;
  unsigned char m_header[512] = {};
  unsigned char m_root[128] = {};
  unsigned m_shift = 9, m_miniShift = 6;
  uint32_t m_sectorSize = 512;
  uint64_t m_sectorCount = 0;
  // Holds the numbers of the sectors that contain the FAT, not the FAT entries; Next reads those
  // from the file on demand.
  std::vector<uint32_t> m_fat;
};

}  // namespace

bool ReadCompoundFileStream(const char* path, const char* name, std::vector<unsigned char>* out, size_t maxBytes)
{
  CompoundReader reader(path);
  unsigned char e[128];
  // FindStream fills e before ReadStream uses it. If the stream is not found, out keeps its
  // contents; if reading fails midway, out may hold part of the stream.
  return reader.Open() && reader.FindStream(name, e) && reader.ReadStream(e, out, maxBytes);
}
