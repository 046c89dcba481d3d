// Little-endian numbers in byte buffers: the table headers, the index pages, the DOS import and
// the spreadsheet files all store their counts and offsets this way, whatever the machine's order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace irv {

// Writes the low `N` bytes of `v` at `p`, lowest first.
template <int N>
inline void put_le(char* p, std::uint64_t v) {
  for (int i = 0; i < N; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Reads `N` bytes at `p`, lowest first.
template <int N>
inline std::uint64_t get_le(const char* p) {
  std::uint64_t v = 0;
  for (int i = N - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

inline void put_le16(char* p, std::uint32_t v) { put_le<2>(p, v); }
inline void put_le32(char* p, std::uint32_t v) { put_le<4>(p, v); }
inline void put_le64(char* p, std::uint64_t v) { put_le<8>(p, v); }
inline std::uint32_t get_le16(const char* p) { return static_cast<std::uint32_t>(get_le<2>(p)); }
inline std::uint32_t get_le32(const char* p) { return static_cast<std::uint32_t>(get_le<4>(p)); }
inline std::uint64_t get_le64(const char* p) { return get_le<8>(p); }

// The same at an offset of a text used as a byte buffer (the caller keeps `at` inside it).
inline void put_le16(std::string& s, std::size_t at, std::uint32_t v) { put_le16(&s[at], v); }
inline void put_le32(std::string& s, std::size_t at, std::uint32_t v) { put_le32(&s[at], v); }
inline std::uint32_t get_le16(const std::string& s, std::size_t at) { return get_le16(s.data() + at); }
inline std::uint32_t get_le32(const std::string& s, std::size_t at) { return get_le32(s.data() + at); }

// Appends `v` as `N` bytes, lowest first.
template <int N>
inline void append_le(std::string& s, std::uint64_t v) {
  for (int i = 0; i < N; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace irv
