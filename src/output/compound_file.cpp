#include "output/compound_file.h"

#include <cstdint>
#include <vector>

#include "common/byte_order.h"

namespace irv {

namespace {

constexpr std::uint32_t kSector = 512;
constexpr std::uint32_t kMiniSector = 64;
constexpr std::uint32_t kMiniCutoff = 4096;
constexpr std::uint32_t kPerSector = kSector / 4;  // sector numbers in one FAT sector
constexpr std::uint32_t kHeaderDifat = 109;        // FAT sector numbers the header holds

constexpr std::uint32_t kFree = 0xFFFFFFFFu;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t kFatSect = 0xFFFFFFFDu;
constexpr std::uint32_t kDifSect = 0xFFFFFFFCu;
constexpr std::uint32_t kNoStream = 0xFFFFFFFFu;

std::uint32_t ceil_div(std::uint64_t a, std::uint64_t b) { return static_cast<std::uint32_t>((a + b - 1) / b); }

// One 128-byte directory entry.
void dir_entry(std::string& s, std::size_t at, std::string_view name, std::uint8_t type, std::uint32_t child,
               std::uint32_t start, std::uint32_t size) {
  for (std::size_t i = 0; i < name.size(); ++i) put_le16(s, at + 2 * i, static_cast<std::uint8_t>(name[i]));
  put_le16(s, at + 64, static_cast<std::uint16_t>((name.size() + 1) * 2));
  s[at + 66] = static_cast<char>(type);
  s[at + 67] = 1;  // black: a tree of one node
  put_le32(s, at + 68, kNoStream);
  put_le32(s, at + 72, kNoStream);
  put_le32(s, at + 76, child);
  put_le32(s, at + 116, start);
  put_le32(s, at + 120, size);
}

}  // namespace

std::string compound_file_with_stream(std::string_view name, std::string_view data) {
  const auto size = static_cast<std::uint32_t>(data.size());
  const bool mini = size < kMiniCutoff;
  // Sectors after the FAT and DIFAT: directory, mini FAT, then the stream's (or the mini stream's).
  const std::uint32_t mini_sectors = mini ? ceil_div(size, kMiniSector) : 0;
  const std::uint32_t minifat_sectors = mini && mini_sectors > 0 ? ceil_div(mini_sectors * 4ull, kSector) : 0;
  const std::uint32_t data_sectors =
      mini ? ceil_div(mini_sectors * std::uint64_t{kMiniSector}, kSector) : ceil_div(size, kSector);
  const std::uint32_t others = 1 + minifat_sectors + data_sectors;
  // The FAT describes itself and the DIFAT sectors too: grow both until they cover everything.
  std::uint32_t fat = 1, difat = 0;
  for (;;) {
    const std::uint32_t need_fat = ceil_div(std::uint64_t{fat} + difat + others, kPerSector);
    const std::uint32_t need_difat = need_fat > kHeaderDifat ? ceil_div(need_fat - kHeaderDifat, kPerSector - 1) : 0;
    if (need_fat == fat && need_difat == difat) break;
    fat = need_fat;
    difat = need_difat;
  }
  const std::uint32_t first_difat = fat;
  const std::uint32_t dir_sector = fat + difat;
  const std::uint32_t first_minifat = dir_sector + 1;
  const std::uint32_t first_data = first_minifat + minifat_sectors;
  const std::uint32_t total = first_data + data_sectors;

  std::string out(kSector * (std::size_t{total} + 1), '\0');
  // Header.
  const unsigned char magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  for (int i = 0; i < 8; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>(magic[i]);
  put_le16(out, 24, 0x003E);  // minor version
  put_le16(out, 26, 0x0003);  // major version 3: 512-byte sectors
  put_le16(out, 28, 0xFFFE);  // little-endian
  put_le16(out, 30, 9);       // sector size 2^9
  put_le16(out, 32, 6);       // mini sector size 2^6
  put_le32(out, 44, fat);
  put_le32(out, 48, dir_sector);
  put_le32(out, 56, kMiniCutoff);
  put_le32(out, 60, minifat_sectors > 0 ? first_minifat : kEndOfChain);
  put_le32(out, 64, minifat_sectors);
  put_le32(out, 68, difat > 0 ? first_difat : kEndOfChain);
  put_le32(out, 72, difat);
  for (std::uint32_t i = 0; i < kHeaderDifat; ++i) put_le32(out, 76 + 4 * std::size_t{i}, i < fat ? i : kFree);

  auto sector_at = [](std::uint32_t n) { return kSector * (std::size_t{n} + 1); };

  // DIFAT sectors: the FAT sector numbers past the header's, 127 a sector, then the next one.
  for (std::uint32_t d = 0; d < difat; ++d) {
    const std::size_t at = sector_at(first_difat + d);
    for (std::uint32_t i = 0; i < kPerSector - 1; ++i) {
      const std::uint64_t f = kHeaderDifat + std::uint64_t{d} * (kPerSector - 1) + i;
      put_le32(out, at + 4 * std::size_t{i}, f < fat ? static_cast<std::uint32_t>(f) : kFree);
    }
    put_le32(out, at + 4 * std::size_t{kPerSector - 1}, d + 1 < difat ? first_difat + d + 1 : kEndOfChain);
  }

  // FAT.
  std::vector<std::uint32_t> table(std::size_t{fat} * kPerSector, kFree);
  for (std::uint32_t i = 0; i < fat; ++i) table[i] = kFatSect;
  for (std::uint32_t i = 0; i < difat; ++i) table[first_difat + i] = kDifSect;
  table[dir_sector] = kEndOfChain;
  auto chain = [&table](std::uint32_t first, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) table[first + i] = i + 1 < n ? first + i + 1 : kEndOfChain;
  };
  chain(first_minifat, minifat_sectors);
  chain(first_data, data_sectors);
  for (std::size_t i = 0; i < table.size(); ++i) put_le32(out, sector_at(0) + 4 * i, table[i]);

  // Mini FAT: one chain through the stream's mini sectors.
  if (minifat_sectors > 0) {
    const std::size_t at = sector_at(first_minifat);
    for (std::uint32_t i = 0; i < minifat_sectors * kPerSector; ++i)
      put_le32(out, at + 4 * std::size_t{i}, i < mini_sectors ? (i + 1 < mini_sectors ? i + 1 : kEndOfChain) : kFree);
  }

  // Directory: the root (owner of the mini stream) and the one stream; the other two entries of
  // the sector are unused.
  const std::size_t dir = sector_at(dir_sector);
  const std::uint32_t data_start = data_sectors > 0 ? first_data : kEndOfChain;
  if (mini) {
    dir_entry(out, dir, "Root Entry", 5, 1, data_start, mini_sectors * kMiniSector);
    dir_entry(out, dir + 128, name, 2, kNoStream, mini_sectors > 0 ? 0 : kEndOfChain, size);
  } else {
    dir_entry(out, dir, "Root Entry", 5, 1, kEndOfChain, 0);
    dir_entry(out, dir + 128, name, 2, kNoStream, data_start, size);
  }
  for (std::size_t e = 2; e < 4; ++e) {
    put_le32(out, dir + 128 * e + 68, kNoStream);
    put_le32(out, dir + 128 * e + 72, kNoStream);
    put_le32(out, dir + 128 * e + 76, kNoStream);
  }

  out.replace(sector_at(first_data), data.size(), data);
  return out;
}

}  // namespace irv
