// What the files of DbfTable share beyond its interface: the table file's header, written and
// checked in dbf_table.cpp, and the tag entries a change of a record moves (dbf_table_index.cpp).
// Included by those files only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/status.h"
#include "engine/dbf_table.h"
#include "engine/field_def.h"
#include "engine/file_layer.h"
#include "engine/index_tags.h"

namespace irv::data::dbf_detail {

inline constexpr char kEof = 0x1A;
inline constexpr std::uint8_t kCodepage1250 = 0xC8;
inline constexpr std::uint32_t kVfpTrailer = 263;

// Today's date as the header keeps the date of the last change (YY-1900, M, D).
void today(char out[3]);

// Whether the version byte is one of the usual DBF flavours.
bool known_version(std::uint8_t v);

// Cond::corrupted for the table file `file`.
Status corrupt(const std::string& file, std::string detail);

// The header bytes for a new table.
std::string make_header(const std::vector<FieldDef>& fields, DbfVariant variant, std::uint32_t count);

// The field descriptors from `d` (the bytes after the first 32 of the header) up to their 0x0D
// end mark, whose offset in `d` goes to `end`; the record length they make goes to `sum`.
Status parse_descriptors(const std::string& d, const std::string& name, std::vector<FieldDef>& fields, std::size_t& end,
                         std::uint32_t& sum);

// Whether the version byte is a FoxPro flavour (263 bytes after the descriptors).
bool vfp_version(std::uint8_t v);

// Whether a header length agrees with the descriptors, whose end mark stands `end` bytes after
// the first 32: the FoxPro flavours keep exactly 263 bytes after the mark, the dBASE ones none,
// though some old programs pad up to as much.
bool header_length_agrees(std::uint8_t version, std::size_t end, std::uint32_t hl);

// Whether the file's size agrees with the header: exactly the records, optionally followed by the
// end-of-file byte (and, as some old programs leave it, anything after that byte).
Status size_agrees(File& f, const std::string& name, std::uint32_t hl, std::uint32_t rl, std::uint32_t count,
                   std::uint64_t size, bool& agrees);

// One tag's entry before and after a change of a record.
struct KeyChange {
  int tag = 0;
  bool old_in = false, new_in = false;
  std::string old_key, new_key;
};

// The tags whose entry for the record changes (old or new bytes absent: no entry).
// With both records given, [from, to) is the range where they differ: a tag whose key and filter
// read none of it keeps its entry without being evaluated.
Status key_changes(IndexFile& ix, const std::string* old_bytes, const std::string* new_bytes,
                   std::vector<KeyChange>& out, std::size_t from = 0, std::size_t to = ~std::size_t{0});

// Takes the old entries out of the tags and puts the new ones in.
Status apply_key_changes(IndexFile& ix, std::uint32_t recno, const std::vector<KeyChange>& changes);

}  // namespace irv::data::dbf_detail
