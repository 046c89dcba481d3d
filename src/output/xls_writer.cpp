#include "output/xls_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <type_traits>

#include "common/byte_order.h"
#include "common/codepage.h"
#include "common/mem_file.h"
#include "common/paths.h"
#include "output/compound_file.h"

namespace irv {

namespace {

// Record numbers of the BIFF5 records we write.
constexpr std::uint16_t kDimensions = 0x0000;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kDateMode = 0x0022;
constexpr std::uint16_t kFont = 0x0031;
constexpr std::uint16_t kWindow1 = 0x003D;
constexpr std::uint16_t kCodePage = 0x0042;
constexpr std::uint16_t kColInfo = 0x007D;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kXf = 0x00E0;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kLabel = 0x0204;
constexpr std::uint16_t kWindow2 = 0x023E;
constexpr std::uint16_t kStyle = 0x0293;
constexpr std::uint16_t kFormat = 0x041E;
constexpr std::uint16_t kBof = 0x0809;

// BOF of Excel 5.0: with exactly this build and year readers take the file for BIFF5 (other
// pairs make some of them guess BIFF7).
constexpr std::uint16_t kBiffVersion = 0x0500;
constexpr std::uint16_t kBuild = 0x096C;
constexpr std::uint16_t kBuildYear = 0x07C9;

// Number formats of our own (user formats start at 164).
constexpr std::uint16_t kFmtDate = 164;
constexpr std::uint16_t kFmtMoney = 165;
constexpr std::uint16_t kFmtScale0 = 166;  // "0", "0.0", ... up to kMaxScale decimals
constexpr int kMaxScale = 6;

// Cell formats: 0-14 style records and 15 the default cell format, as every workbook of this
// version has them; then ours.
constexpr std::uint16_t kXfDefault = 15;
constexpr std::uint16_t kXfDate = 16;
constexpr std::uint16_t kXfMoney = 17;
constexpr std::uint16_t kXfHeader = 18;
constexpr std::uint16_t kXfScale0 = 19;

class Biff {
 public:
  void u8(std::uint8_t v) { buf_.push_back(static_cast<char>(v)); }
  void u16(std::uint16_t v) { append_le<2>(buf_, v); }
  void u32(std::uint32_t v) { append_le<4>(buf_, v); }
  void f64(double d) {
    std::uint64_t bits;
    static_assert(sizeof bits == sizeof d);
    std::memcpy(&bits, &d, sizeof bits);
    append_le<8>(buf_, bits);
  }
  void bytes(std::string_view s) { buf_.append(s); }

  // Starts a record; end() fills in its length.
  void begin(std::uint16_t id) {
    u16(id);
    len_at_ = buf_.size();
    u16(0);
  }
  void end() {
    std::size_t len = buf_.size() - len_at_ - 2;
    put_le16(buf_, len_at_, static_cast<std::uint32_t>(len));
  }

  std::size_t size() const { return buf_.size(); }
  std::string& str() { return buf_; }
  void patch_u32(std::size_t at, std::uint32_t v) { put_le32(buf_, at, v); }

 private:
  std::string buf_;
  std::size_t len_at_ = 0;
};

void bof(Biff& b, std::uint16_t type) {
  b.begin(kBof);
  b.u16(kBiffVersion);
  b.u16(type);
  b.u16(kBuild);
  b.u16(kBuildYear);
  b.end();
}

void font(Biff& b, bool bold) {
  b.begin(kFont);
  b.u16(200);     // height in twentieths of a point: 10 pt
  b.u16(0);       // no italic, strike-out
  b.u16(0x7FFF);  // automatic colour
  b.u16(bold ? 700 : 400);
  b.u16(0);   // no super/subscript
  b.u8(0);    // no underline
  b.u8(2);    // family: swiss
  b.u8(238);  // character set: Central European
  b.u8(0);
  static constexpr std::string_view kName = "Arial";
  b.u8(static_cast<std::uint8_t>(kName.size()));
  b.bytes(kName);
  b.end();
}

void format(Biff& b, std::uint16_t index, std::string_view text) {
  b.begin(kFormat);
  b.u16(index);
  b.u8(static_cast<std::uint8_t>(text.size()));
  b.bytes(text);
  b.end();
}

// used: the attribute groups this cell format sets itself (bit 0 number format, bit 1 font).
void xf(Biff& b, std::uint16_t font_index, std::uint16_t format_index, bool style, std::uint8_t used) {
  b.begin(kXf);
  b.u16(font_index);
  b.u16(format_index);
  b.u16(style ? 0xFFF5 : 0x0001);  // locked; style records have no parent, cells the Normal style
  b.u8(0x20);                      // general horizontal, bottom vertical alignment
  b.u8(static_cast<std::uint8_t>(style ? 0xF4 : (used << 2)));
  b.u32(0x000020C0);  // window colours, no pattern, no bottom line
  b.u32(0);           // no other lines
  b.end();
}

void dimensions(Biff& b, std::size_t rows, std::size_t cols) {
  b.begin(kDimensions);
  b.u16(0);
  b.u16(static_cast<std::uint16_t>(rows));
  b.u16(0);
  b.u16(static_cast<std::uint16_t>(cols));
  b.u16(0);
  b.end();
}

void label(Biff& b, std::size_t row, std::size_t col, std::uint16_t xf_index, std::string_view utf8) {
  std::string bytes = utf8_to_cp1250(utf8);
  if (bytes.size() > kXlsMaxText) bytes.resize(kXlsMaxText);
  b.begin(kLabel);
  b.u16(static_cast<std::uint16_t>(row));
  b.u16(static_cast<std::uint16_t>(col));
  b.u16(xf_index);
  b.u16(static_cast<std::uint16_t>(bytes.size()));
  b.bytes(bytes);
  b.end();
}

void number(Biff& b, std::size_t row, std::size_t col, std::uint16_t xf_index, double v) {
  b.begin(kNumber);
  b.u16(static_cast<std::uint16_t>(row));
  b.u16(static_cast<std::uint16_t>(col));
  b.u16(xf_index);
  b.f64(v);
  b.end();
}

// The nearest double to an exact decimal: parsing the decimal text rounds once, correctly.
double to_double(const Decimal& d) { return std::strtod(d.to_string().c_str(), nullptr); }

// Spreadsheet day number in the 1900 date system: 1970-01-01 is day 25569.
constexpr std::int64_t kSerialOf1970 = 25569;

void cell(Biff& b, std::size_t row, std::size_t col, const Cell& c) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          // A blank cell needs no record.
        } else if constexpr (std::is_same_v<T, std::string>) {
          if (!v.empty()) label(b, row, col, kXfDefault, v);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          number(b, row, col, kXfDefault, static_cast<double>(v));
        } else if constexpr (std::is_same_v<T, Decimal>) {
          int scale = std::clamp(v.scale(), 0, kMaxScale + 1);
          std::uint16_t x = scale <= kMaxScale ? static_cast<std::uint16_t>(kXfScale0 + scale) : kXfDefault;
          number(b, row, col, x, to_double(v));
        } else if constexpr (std::is_same_v<T, Money>) {
          number(b, row, col, kXfMoney, to_double(v.to_decimal()));
        } else if constexpr (std::is_same_v<T, Date>) {
          if (!v.empty()) number(b, row, col, kXfDate, static_cast<double>(v.to_days() + kSerialOf1970));
        }
      },
      c);
}

// Width of a column in characters, from its name and contents, within sensible bounds.
std::size_t column_chars(const RowList& list, std::size_t col, const std::string& name) {
  std::size_t w = utf8_length(name);
  std::size_t probe = std::min<std::size_t>(list.size(), 2000);  // enough to judge the width
  for (std::size_t r = 0; r < probe; ++r) {
    const Cell& c = list.row(r)[col];
    std::size_t len =
        std::holds_alternative<std::string>(c) ? utf8_length(std::get<std::string>(c)) : cell_display(c).size();
    w = std::max(w, len);
  }
  return std::clamp<std::size_t>(w + 1, 6, 60);
}

std::string in_quotes(const std::string& s) { return "„" + s + "”"; }

// Writes bytes through the file layer of common (beside the target, then renamed into place),
// after the checks that let the message say plainly what is wrong with the place.
Status replace_file(const std::string& path, const std::string& bytes) {
  const std::string context = "Nie można zapisać pliku " + path;
  const std::filesystem::path target = fs_path(path);
  if (!target.has_filename()) return Status::Error(Cond::invalid_argument, context, "brak nazwy pliku");
  std::string dir = utf8_path(target.parent_path());
  if (dir.empty()) dir.push_back('.');  // not = ".": GCC 12 misreads that copy as overlapping (-Wrestrict)
  std::error_code ec;
  const auto folder = std::filesystem::status(fs_path(dir), ec);
  if (!std::filesystem::exists(folder))
    return Status::Error(Cond::not_found, context, "nie ma folderu " + in_quotes(dir));
  if (!std::filesystem::is_directory(folder))
    return Status::Error(Cond::not_found, context, in_quotes(dir) + " nie jest folderem");
  if (std::filesystem::is_directory(std::filesystem::status(target, ec)))
    return Status::Error(Cond::invalid_argument, context, "w tym miejscu jest folder o tej samej nazwie");
  Status s = write_file_atomically(path, bytes);
  if (s.ok()) return s;
  switch (s.cond()) {
    case Cond::access_denied:
      return Status::Error(Cond::access_denied, context, "brak prawa zapisu w folderze " + in_quotes(dir));
    case Cond::read_only:
      return Status::Error(Cond::access_denied, context, "folder " + in_quotes(dir) + " jest tylko do odczytu");
    case Cond::not_found: return Status::Error(Cond::not_found, context, "nie ma folderu " + in_quotes(dir));
    case Cond::exists:
      return Status::Error(Cond::invalid_argument, context, "w tym miejscu jest folder o tej samej nazwie");
    default: return Status::Error(Cond::io_error, context, "błąd zapisu (" + s.detail() + ")");
  }
}

}  // namespace

std::string xls_book_stream(const RowList& list, const std::vector<std::string>& columns, std::string_view sheet_name) {
  std::vector<std::size_t> cols;
  std::vector<std::string> names;
  if (columns.empty()) {
    for (std::size_t i = 0; i < list.fields().size(); ++i) cols.push_back(i);
    names = list.fields();
  } else {
    for (const auto& c : columns) cols.push_back(static_cast<std::size_t>(list.index_of(c)));
    names = columns;
  }

  Biff b;
  // Workbook globals.
  bof(b, 0x0005);
  b.begin(kCodePage);
  b.u16(1250);
  b.end();
  b.begin(kWindow1);
  b.u16(0);  // window position
  b.u16(0);
  b.u16(0x3A5C);  // window size in twips
  b.u16(0x2328);
  b.u16(0x0038);  // horizontal and vertical scroll bars, sheet tabs
  b.u16(0);       // active sheet
  b.u16(0);       // first visible tab
  b.u16(1);       // selected sheets
  b.u16(0x0258);  // tab bar width ratio
  b.end();
  b.begin(kDateMode);
  b.u16(0);  // 1900 date system
  b.end();
  // Four fonts, as readers expect (font index 4 is never written in this format).
  font(b, false);
  font(b, true);
  font(b, false);
  font(b, false);
  format(b, kFmtDate, "yyyy.mm.dd");
  format(b, kFmtMoney, "#,##0.00");
  for (int s = 0; s <= kMaxScale; ++s) {
    format(b, static_cast<std::uint16_t>(kFmtScale0 + s),
           s == 0 ? std::string("0") : "0." + std::string(static_cast<std::size_t>(s), '0'));
  }
  xf(b, 0, 0, true, 0);
  for (int i = 1; i < 15; ++i) xf(b, i < 3 ? 1 : 0, 0, true, 0);
  xf(b, 0, 0, false, 0);                  // 15 default cell
  xf(b, 0, kFmtDate, false, 0x01);        // 16 date
  xf(b, 0, kFmtMoney, false, 0x01);       // 17 money
  xf(b, 1, 0, false, 0x02);               // 18 bold column names
  for (int s = 0; s <= kMaxScale; ++s) {  // 19.. decimals
    xf(b, 0, static_cast<std::uint16_t>(kFmtScale0 + s), false, 0x01);
  }
  b.begin(kStyle);
  b.u16(0x8000);  // built-in style of cell format 0
  b.u8(0);        // "Normal"
  b.u8(0xFF);
  b.end();
  // A sheet of this format holds 16 384 rows; a longer list goes on into further sheets, each
  // starting again with the column names, so that every row reaches the reader.
  std::size_t sheets = std::max<std::size_t>(1, (list.size() + kXlsRowsPerSheet - 1) / kXlsRowsPerSheet);
  std::string base = utf8_to_cp1250(sheet_name);
  if (base.empty()) base = "Arkusz1";
  std::vector<std::size_t> offset_at(sheets);
  for (std::size_t s = 0; s < sheets; ++s) {
    // Sheet names hold 31 characters at most.
    std::string name = s == 0 ? base.substr(0, 31) : base.substr(0, 25) + " (" + std::to_string(s + 1) + ")";
    b.begin(kBoundSheet);
    offset_at[s] = b.size();
    b.u32(0);  // stream offset of the sheet's BOF, patched below
    b.u8(0);   // visible
    b.u8(0);   // worksheet
    b.u8(static_cast<std::uint8_t>(name.size()));
    b.bytes(name);
    b.end();
  }
  b.begin(kEof);
  b.end();

  for (std::size_t s = 0; s < sheets; ++s) {
    std::size_t first = s * kXlsRowsPerSheet;
    std::size_t count = std::min(kXlsRowsPerSheet, list.size() - first);
    b.patch_u32(offset_at[s], static_cast<std::uint32_t>(b.size()));
    bof(b, 0x0010);
    dimensions(b, count + 1, cols.size());
    for (std::size_t c = 0; c < cols.size(); ++c) {
      b.begin(kColInfo);
      b.u16(static_cast<std::uint16_t>(c));
      b.u16(static_cast<std::uint16_t>(c));
      std::size_t chars = cols[c] < list.fields().size() ? column_chars(list, cols[c], names[c]) : 10;
      b.u16(static_cast<std::uint16_t>(chars * 256));
      b.u16(kXfDefault);
      b.u16(0);
      b.u16(0);
      b.end();
    }
    for (std::size_t c = 0; c < cols.size(); ++c) label(b, 0, c, kXfHeader, names[c]);
    for (std::size_t r = 0; r < count; ++r) {
      const auto& row = list.row(first + r);
      for (std::size_t c = 0; c < cols.size(); ++c) {
        if (cols[c] < row.size()) cell(b, r + 1, c, row[cols[c]]);
      }
    }
    b.begin(kWindow2);
    b.u16(s == 0 ? 0x06B6 : 0x00B6);  // grid lines, headings, zeros, outline symbols; first sheet selected
    b.u16(0);
    b.u16(0);
    b.u32(0);
    b.end();
    b.begin(kEof);
    b.end();
  }
  return std::move(b.str());
}

Status write_xls(const std::string& path, const RowList& list, const std::vector<std::string>& columns,
                 std::string_view sheet_name) {
  const std::string context = "Nie można zapisać pliku " + path;
  for (const auto& c : columns) {
    if (list.index_of(c) < 0) return Status::Error(Cond::invalid_argument, context, "lista nie ma kolumny " + c);
  }
  std::size_t ncols = columns.empty() ? list.fields().size() : columns.size();
  if (ncols > kXlsMaxColumns) {
    return Status::Error(Cond::invalid_argument, context,
                         "arkusz może mieć najwyżej " + std::to_string(kXlsMaxColumns) + " kolumn");
  }
  if (list.size() > kXlsMaxRows) {
    return Status::Error(Cond::invalid_argument, context,
                         "plik może mieć najwyżej " + std::to_string(kXlsMaxRows) + " wierszy listy");
  }
  return replace_file(path, compound_file_with_stream("Book", xls_book_stream(list, columns, sheet_name)));
}

}  // namespace irv
