// Windows-1250 <-> UTF-8 at the table boundary, and the letter-case rules that keys and
// dictionaries need. Tables hold Windows-1250 bytes; everything else in the program is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace irv {

// Every byte has a mapping: the five codes Windows leaves undefined (0x81, 0x83, 0x88, 0x90,
// 0x98) map to the C1 control points of the same number, so that any table bytes round-trip.
std::string cp1250_to_utf8(std::string_view bytes);
// Characters outside Windows-1250 become `replacement`. Invalid UTF-8 sequences likewise.
std::string utf8_to_cp1250(std::string_view utf8, char replacement = '?');
// The characters of UTF-8 text that Windows-1250 cannot hold, each once, in their order (UTF-8);
// empty when it can hold them all.
std::string chars_outside_cp1250(std::string_view utf8);
// The Unicode code point of a Windows-1250 byte.
char32_t cp1250_code_point(unsigned char byte);

// Upper case of Windows-1250 bytes: ASCII letters and the Polish (and other Central European)
// letters of the code page; other bytes unchanged.
std::string upper_cp1250(std::string_view bytes);
// Only the letters a-z in upper case (names of files, tables and aliases).
std::string upper_ascii(std::string_view s);
unsigned char upper_cp1250(unsigned char byte);
// Upper case of UTF-8 text, by the same rule.
std::string upper_utf8(std::string_view utf8);
// Lower case of UTF-8 text: the letters upper_utf8 raises, lowered again.
std::string lower_utf8(std::string_view utf8);

// Number of characters (code points) of UTF-8 text.
std::size_t utf8_length(std::string_view utf8);
// The first n characters of UTF-8 text.
std::string utf8_left(std::string_view utf8, std::size_t n);

// Blank-trimmed copies (blanks only, as xBase trims).
std::string trim(std::string_view s);
std::string rtrim(std::string_view s);
std::string ltrim(std::string_view s);

}  // namespace irv
