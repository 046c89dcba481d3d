#include "common/codepage.h"

#include <array>

namespace irv {

namespace {

// Code points of the bytes 0x80..0xFF of Windows-1250.
constexpr std::array<char16_t, 128> kUpper = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

// Lower-case byte -> upper-case byte for the letters above 0x7F.
constexpr std::array<unsigned char, 256> make_upper_table() {
  std::array<unsigned char, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c - 32);
  // š ś ť ž ź -> Š Ś Ť Ž Ź
  t[0x9A] = 0x8A;
  t[0x9C] = 0x8C;
  t[0x9D] = 0x8D;
  t[0x9E] = 0x8E;
  t[0x9F] = 0x8F;
  t[0xB3] = 0xA3;  // ł
  t[0xB9] = 0xA5;  // ą
  t[0xBA] = 0xAA;  // ş
  t[0xBE] = 0xBC;  // ľ
  t[0xBF] = 0xAF;  // ż
  // 0xE0..0xFE are the lower-case forms of 0xC0..0xDE, except ÷ (0xF7) against × (0xD7).
  for (int c = 0xE0; c <= 0xFE; ++c)
    if (c != 0xF7) t[c] = static_cast<unsigned char>(c - 0x20);
  return t;
}
constexpr auto kUpperByte = make_upper_table();

// The inverse of the upper-case table: each upper-case letter back to its lower-case one.
constexpr std::array<unsigned char, 256> make_lower_table() {
  std::array<unsigned char, 256> t{};
  for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
  for (int i = 0; i < 256; ++i) {
    const unsigned char u = kUpperByte[static_cast<std::size_t>(i)];
    // Bytes that are their own upper case are skipped, otherwise 'A' could overwrite its entry
    // with itself. For 'a' (97) u is 65, so t[65] becomes 97. No two lower-case bytes share an
    // upper-case one, so no entry is set twice here.
    if (u != i) t[u] = static_cast<unsigned char>(i);
  }
  return t;
}
constexpr auto kLowerByte = make_lower_table();

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // For ł, 0x142: 0x142 >> 6 is 5, giving 0xC5, and the low six bits are 2, giving 0x82.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one code point at i, advancing i. Invalid sequences give U+FFFD and advance one byte.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The top bits of the lead byte give the length: 110 two, 1110 three, 11110 four. A stray
  // continuation byte (10...) matches none and gives 0.
  int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  // The second test catches a sequence cut off by the end of the text, before the loop below would
  // read past it.
  if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
    // Advancing even on bad input is what lets the callers' loops finish.
    ++i;
    return 0xFFFD;
  }
  // Keeps the payload bits of the lead byte; each continuation byte then adds six. E2 82 AC: 2,
  // then 0x82, then 0x20AC, the euro sign.
  char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < len; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((cc & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  i += static_cast<std::size_t>(len);
  return cp;
}

int cp1250_byte_of(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  for (std::size_t k = 0; k < kUpper.size(); ++k)
    if (kUpper[k] == cp) return static_cast<int>(0x80 + k);
  // U+FFFD is not in the table either, so bytes that failed to decode also end here and get the
  // caller's replacement.
  return -1;
}

}  // namespace

char32_t cp1250_code_point(unsigned char b) { return b < 0x80 ? b : kUpper[b - 0x80]; }

std::string cp1250_to_utf8(std::string_view bytes) {
  // Most table texts are plain ASCII, which is the same in both: copied as they stand.
  std::size_t ascii = 0;
  while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
  std::string out;
  if (ascii == bytes.size()) {
    out.assign(bytes);
    return out;
  }
  // A guess at the growth, not a limit: bytes from 0x80 up take two or three bytes in UTF-8, and
  // the string grows further when needed.
  out.reserve(bytes.size() + bytes.size() / 4);
  out.assign(bytes.substr(0, ascii));
  for (char ch : bytes.substr(ascii)) append_utf8(out, cp1250_code_point(static_cast<unsigned char>(ch)));
  return out;
}

std::string utf8_to_cp1250(std::string_view utf8, char replacement) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    int b = cp1250_byte_of(next_code_point(utf8, i));
    // An undecodable sequence yields one replacement for each step of next_code_point, so a broken
    // character may leave several.
    out += b < 0 ? replacement : static_cast<char>(b);
  }
  return out;
}

unsigned char upper_cp1250(unsigned char b) { return kUpperByte[b]; }

std::string upper_cp1250(std::string_view bytes) {
  std::string out(bytes);
  for (char& ch : out) ch = static_cast<char>(kUpperByte[static_cast<unsigned char>(ch)]);
  return out;
}

std::string upper_utf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = next_code_point(utf8, i);
    int b = cp1250_byte_of(cp);
    // Byte, upper-case byte, code point: ą is 0xB9, becomes 0xA5 and comes back as Ą. Undecodable
    // bytes are written out as U+FFFD, not copied.
    if (b >= 0) cp = cp1250_code_point(kUpperByte[static_cast<unsigned char>(b)]);
    append_utf8(out, cp);
  }
  return out;
}

std::string lower_utf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = next_code_point(utf8, i);
    int b = cp1250_byte_of(cp);
    if (b >= 0) cp = cp1250_code_point(kLowerByte[static_cast<unsigned char>(b)]);
    append_utf8(out, cp);
  }
  return out;
}

std::size_t utf8_length(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    next_code_point(s, i);
    // An invalid byte counts as one character, the same measure that utf8_left cuts by.
    ++n;
  }
  return n;
}

std::string utf8_left(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  // Steps over whole characters, so the cut does not split a valid one; n beyond the length
  // returns the whole text.
  for (std::size_t k = 0; k < n && i < s.size(); ++k) next_code_point(s, i);
  return std::string(s.substr(0, i));
}

std::string ltrim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return std::string(s);
}
std::string rtrim(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}
// The temporary from rtrim lives until the full expression ends, so the view ltrim holds on it
// stays valid.
std::string trim(std::string_view s) { return ltrim(rtrim(s)); }

std::string upper_ascii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}
std::string chars_outside_cp1250(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t n = 1;
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead >= 0xF0)
      n = 4;
    else if (lead >= 0xE0)
      n = 3;
    else if (lead >= 0xC0)
      n = 2;
    const std::string_view ch = utf8.substr(i, n);
    i += n;
    if (ch == "\x1A") continue;
    if (utf8_to_cp1250(ch, '\x1A') == "\x1A" && out.find(ch) == std::string::npos) out += ch;
  }
  return out;
}

}  // namespace irv
