/*
 * Computes MD5 digests over input that may arrive in several pieces. Update counts the bits,
 * gathers bytes in m_buffer and hands each full 64-byte block to Transform, which folds it into
 * m_state; FinalText sends the padding and the length through the same Update and prints the state
 * as hexadecimal. The number of bytes waiting in the buffer is not stored but derived from m_bits,
 * so the two must change together.
 */
#include "base/MD5.h"

#include <cstring>

namespace {

// n must lie in 1 to 31, because shifting a 32-bit value by 32 is undefined; kShift stays within 4
// to 23.
inline uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// Per-step shift amounts and the sine-derived constants of the four rounds.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
constexpr uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

}  // namespace

Md5Context::Md5Context() : m_buffer{}, m_bits{0, 0}, m_state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void Md5Context::Transform(const unsigned char block[64]) {
  uint32_t x[16];
  // Words are built low byte first by shifts, so the result depends on neither the machine's byte
  // order nor the block's alignment.
  for (int i = 0; i < 16; ++i)
    x[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 | uint32_t(block[4 * i + 2]) << 16 |
           uint32_t(block[4 * i + 3]) << 24;
  uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
  for (int i = 0; i < 64; ++i) {
    const int round = i / 16;
    uint32_t f;
    int k;
    // Each round reads all 16 words once in its own order; in the second, i = 16 gives word 81 %
    // 16 = 1 and i = 17 word 86 % 16 = 6.
    switch (round) {
      case 0: f = F(b, c, d); k = i; break;
      case 1: f = G(b, c, d); k = (5 * i + 1) % 16; break;
      case 2: f = H(b, c, d); k = (3 * i + 5) % 16; break;
      default: f = I(b, c, d); k = (7 * i) % 16; break;
    }
    const uint32_t t = d;
    d = c;
    c = b;
    b = b + RotateLeft(a + f + x[k] + kT[i], kShift[round][i % 4]);
    a = t;
  }
  m_state[0] += a;
  m_state[1] += b;
  m_state[2] += c;
  m_state[3] += d;
}

void Md5Context::Update(const void* data, size_t len) {
  if (len == 0)
    return;  // nothing to add (data may then be null)
  const unsigned char* in = static_cast<const unsigned char*>(data);
  size_t have = (m_bits[0] >> 3) & 0x3F;
  const uint32_t lowBits = static_cast<uint32_t>(len << 3);
  // A sum smaller than what was added has wrapped, so a carry goes to the high word. The next line
  // adds the bits that len << 3 loses in 32 bits: a len of 0x20000000 gives lowBits 0 and adds 1
  // there.
  if ((m_bits[0] += lowBits) < lowBits) ++m_bits[1];
  m_bits[1] += static_cast<uint32_t>(static_cast<uint64_t>(len) >> 29);
  const size_t room = 64 - have;
  size_t i = 0;
  if (len >= room) {
    std::memcpy(m_buffer + have, in, room);
    Transform(m_buffer);
    for (i = room; i + 63 < len; i += 64) Transform(in + i);
    have = 0;
  }
  std::memcpy(m_buffer + have, in + i, len - i);
}

void Md5Context::FinalText(std::string& out) {
  unsigned char count[8];
  // The length must be saved before padding, because Update counts the padding in m_bits too.
  for (int i = 0; i < 4; ++i) {
    count[i] = static_cast<unsigned char>(m_bits[0] >> (8 * i));
    count[4 + i] = static_cast<unsigned char>(m_bits[1] >> (8 * i));
  }
  static const unsigned char kPadding[64] = {0x80};
  const size_t have = (m_bits[0] >> 3) & 0x3F;
  // Pads to 56 bytes modulo 64, leaving room for the 8 count bytes: 3 waiting bytes take 53 more,
  // while 60 take 60 and spill into a second block.
  Update(kPadding, have < 56 ? 56 - have : 120 - have);
  Update(count, 8);
  static const char kHex[] = "0123456789abcdef";
  out.resize(32);
  for (int i = 0; i < 16; ++i) {
    const unsigned byte = (m_state[i / 4] >> (8 * (i % 4))) & 0xFF;
    out[2 * i] = kHex[byte >> 4];
    out[2 * i + 1] = kHex[byte & 0xF];
  }
}

std::string Md5Digest(const void* data, size_t len) {
  Md5Context ctx;
  ctx.Update(data, len);
  std::string text;
  ctx.FinalText(text);
  return text;
}
