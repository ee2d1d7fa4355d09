// The archive, record, picture and audio formats store integers
// little-endian. Every read and write of such an integer goes through here.
#pragma once

#include <cstdint>
#include <vector>

inline uint16_t read_le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t read_le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t read_le64(const uint8_t* p) { return read_le32(p) | uint64_t(read_le32(p + 4)) << 32; }
// An integer of a width known only at run time, 1 to 8 bytes.
inline uint64_t read_le(const uint8_t* p, int bytes) {
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

// Writes the low `bytes` bytes of v (1 to 8).
inline void write_le(uint8_t* p, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = uint8_t(v >> 8 * i);
}
inline void write_le16(uint8_t* p, uint32_t v) { write_le(p, v, 2); }
inline void write_le32(uint8_t* p, uint32_t v) { write_le(p, v, 4); }

// Appends the low `bytes` bytes of v (1 to 8) to a file being built.
inline void append_le(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> 8 * i));
}
inline void append_le16(std::vector<uint8_t>& out, uint32_t v) { append_le(out, v, 2); }
inline void append_le32(std::vector<uint8_t>& out, uint32_t v) { append_le(out, v, 4); }
inline void append_le64(std::vector<uint8_t>& out, uint64_t v) { append_le(out, v, 8); }
