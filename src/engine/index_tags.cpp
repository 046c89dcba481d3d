// The index file TABLE.KTG: header page, tag directory and B+-tree pages. Its layout, the page
// sums of both versions and the rules for writers and readers are described once, in
// docs/storage.md ("Index file"); the offsets below are named after that description.
#include "engine/index_tags.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <thread>

#include "common/byte_order.h"
#include "common/codepage.h"

namespace irv::data {

namespace {

// Exactly eight characters with no terminating zero, so it is copied and compared by length
// (memcpy and memcmp over 8 bytes), not as a C string.
constexpr char kMagic[8] = {'K', 'T', 'G', 'I', 'N', 'D', 'E', 'X'};
// Version 1 files seal pages with byte-wise FNV-1a; version 2 (written since) with a word-wise
// sum that costs a fraction of it. Both are read and kept in their own version when changed.
constexpr std::uint32_t kVersionFnv = 1;
constexpr std::uint32_t kVersion = 2;
// Entries start at this offset in a tree page. The head holds kind (byte 0), tag number (1), entry
// count (2..3), link (4..7), previous leaf (8..11) and the page sum (12..15).
constexpr std::size_t kPageHead = 16;
constexpr std::uint8_t kLeaf = 1;
constexpr std::uint8_t kInner = 2;

// FNV-1a: cheap, and enough to tell a torn or overwritten page from a sound one.
std::uint32_t checksum(const char* p, std::size_t n, std::uint32_t h = 2166136261u) {
  for (std::size_t i = 0; i < n; ++i) {
    // The cast matters where plain char is signed: byte 0xFF would otherwise widen to 0xFFFFFFFF,
    // flip all the upper bits of h, and give a different sum on another platform.
    h ^= static_cast<unsigned char>(p[i]);
    h *= 16777619u;
  }
  return h;
}

// r must stay within 1..63; with 0 the right shift would be by 64, which is undefined for a 64-bit
// value.
std::uint64_t rotl64(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
std::uint64_t load_le64(const char* p) {
  // memcpy allows any alignment of p, and the swap on big-endian machines keeps the sum the same
  // wherever the file is read.
  std::uint64_t v = 0;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// Version 2 sum: little-endian 64-bit words in four independent lanes, each lane
// `lane = rotl(lane ^ word, 29) * 0x9E3779B97F4A7C15` (a bijection of the lane, so any change of
// one word changes the result); remaining bytes go into lane 0 one by one the same way; then
// h = lane0, and for each further lane h = rotl(h, 23) ^ lane, h *= 0xC2B2AE3D27D4EB4F; finally
// h ^= h >> 32 and the low 32 bits are the sum. `seed` starts lane 0 (the lanes 1..3 start at 1, 2, 3).
std::uint32_t fast_checksum(const char* p, std::size_t n, std::uint64_t seed) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ULL;
  std::uint64_t lane[4] = {seed, 1, 2, 3};
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32)
    for (int k = 0; k < 4; ++k) lane[k] = rotl64(lane[k] ^ load_le64(p + i + 8 * k), 29) * kMul;
  // Fewer than 32 bytes are left here, so at most three whole words go to lanes 0, 1 and 2. For n
  // = 45 the loop above takes bytes 0..31, this one takes 32..39 into lane 0, and the last five
  // bytes follow into lane 0 singly.
  for (int k = 0; i + 8 <= n; i += 8, k = (k + 1) % 4) lane[k] = rotl64(lane[k] ^ load_le64(p + i), 29) * kMul;
  for (; i < n; ++i) lane[0] = rotl64(lane[0] ^ static_cast<unsigned char>(p[i]), 29) * kMul;
  std::uint64_t h = lane[0];
  for (int k = 1; k < 4; ++k) h = (rotl64(h, 23) ^ lane[k]) * 0xC2B2AE3D27D4EB4FULL;
  h ^= h >> 32;
  return static_cast<std::uint32_t>(h);
}

// A sum over two ranges of a page: the first ends the seed of the second.
std::uint32_t page_sum(bool fast, const char* a, std::size_t an, const char* b, std::size_t bn) {
  // With FNV, chaining gives the same result as one pass over both ranges joined together. The
  // fast sum has no such property: the finished 32-bit sum of the first range becomes lane 0 of
  // the second, so where the ranges are divided is part of the format, and so is the starting
  // seed.
  if (!fast) return checksum(b, bn, checksum(a, an));
  return fast_checksum(b, bn, fast_checksum(a, an, 0x4B5447));
}

// The header's checksum leaves out bytes 16..47 (counts, change counter, "changing" mark), which
// are rewritten alone on every change.
std::uint32_t header_checksum(const char* h, bool fast) { return page_sum(fast, h, 16, h + 48, 4092 - 48); }

// (key, recno) order: key bytes as unsigned, then record number.
int cmp_entry(std::string_view ak, std::uint32_t ar, std::string_view bk, std::uint32_t br) {
  // string_view compares char data as unsigned bytes and puts a prefix before any longer key. An
  // empty key with record number 0 is therefore not above any entry, which first() relies on.
  int c = ak.compare(bk);
  if (c != 0) return c < 0 ? -1 : 1;
  // The record number orders entries with equal keys, so each of many records sharing a key still
  // has one definite place, and erase() can find exactly the one it wants.
  return ar < br ? -1 : ar > br ? 1 : 0;
}

}  // namespace

// One tree page in memory. Only the first kIndexPageSize bytes are summed and written; the extra
// room holds the one surplus entry between an insertion into a full page and its split. With
// 4096-byte pages and a 10-byte key a leaf holds 291 entries of 14 bytes; the 292nd ends 8 bytes
// past the page.
struct IndexFile::Page {
  std::uint32_t no = 0;
  // A little room past the page: an entry is inserted before a full page is split.
  std::string data = std::string(kIndexPageSize + 256, '\0');

  std::uint8_t kind() const { return static_cast<std::uint8_t>(data[0]); }
  int tag() const { return static_cast<unsigned char>(data[1]); }
  int count() const { return static_cast<int>(get_le16(&data[2])); }
  void set_count(int n) { put_le16(&data[2], static_cast<std::uint32_t>(n)); }
  std::uint32_t link() const { return get_le32(&data[4]); }  // next leaf / leftmost child
  void set_link(std::uint32_t v) { put_le32(&data[4], v); }
  // Set only on leaves; inner pages keep the zero they were allocated with. On a leaf, 0 means
  // there is no leaf to the left.
  std::uint32_t prev() const { return get_le32(&data[8]); }
  void set_prev(std::uint32_t v) { put_le32(&data[8], v); }
  std::uint32_t sum(bool fast) const {
    return page_sum(fast, data.data(), 12, data.data() + kPageHead, kIndexPageSize - kPageHead);
  }
  // The sum skips its own four bytes, 12..15. It is brought up to date only just before a page is
  // written, so a changed page in the cache may carry an old sum; sealed_ok() makes sense only for
  // bytes just read from the disk.
  void seal(bool fast) { put_le32(&data[12], sum(fast)); }
  bool sealed_ok(bool fast) const { return get_le32(&data[12]) == sum(fast); }
};

namespace {

// Entry helpers over a page for a given entry size (key length + 4 in leaves, + 8 inside).
struct View {
  IndexFile::Page* p;  // not owned
  int key_len;
  // Has to match the page's kind, or every slot after the first is read from the wrong place. With
  // a 10-byte key, entry 3 starts at 16 + 3 * 14 = 58 in a leaf and at 16 + 3 * 18 = 70 in an
  // inner page.
  int esize;
  char* at(int i) { return &p->data[kPageHead + static_cast<std::size_t>(i) * static_cast<std::size_t>(esize)]; }
  // The view points into the page buffer, so an insertion or removal on the page changes what it
  // shows. Copy the key to a string when it has to outlive that.
  std::string_view key(int i) { return std::string_view(at(i), static_cast<std::size_t>(key_len)); }
  std::uint32_t recno(int i) { return get_le32(at(i) + key_len); }
  std::uint32_t child(int i) { return get_le32(at(i) + key_len + 4); }  // child after separator i
  int capacity() const { return static_cast<int>((kIndexPageSize - kPageHead) / static_cast<std::size_t>(esize)); }
  // First slot whose entry is >= (k, r).
  int lower(std::string_view k, std::uint32_t r) {
    // The result runs from 0 to count(); count() means that every entry on the page is smaller,
    // and callers must test for it before reading the slot.
    int lo = 0, hi = p->count();
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (cmp_entry(key(mid), recno(mid), k, r) < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  }
  // Number of separators <= (k, r): the child to descend into.
  int upper(std::string_view k, std::uint32_t r) {
    // An entry equal to a separator goes to the right of it, because a separator is a copy of the
    // first entry of the subtree on its right at the time it was made. Searching with lower() here
    // would lead to the wrong child for that entry.
    int lo = 0, hi = p->count();
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (cmp_entry(key(mid), recno(mid), k, r) <= 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  }
  // A page with n separators has n + 1 children: the link is child 0, and the child stored with
  // separator i is child i + 1. A page with no separators is still valid and leads to its link.
  std::uint32_t child_for(int idx) { return idx == 0 ? p->link() : child(idx - 1); }
  void insert_raw(int slot, const char* entry) {
    int n = p->count();
    // memmove, as source and target overlap. slot must lie within 0..count(), and the page may be
    // at most full beforehand, since the buffer has room for one surplus entry only.
    std::memmove(at(slot + 1), at(slot), static_cast<std::size_t>(n - slot) * static_cast<std::size_t>(esize));
    std::memcpy(at(slot), entry, static_cast<std::size_t>(esize));
    p->set_count(n + 1);
  }
  void erase_raw(int slot) {
    int n = p->count();
    // slot must be below count(); otherwise the length to move would be negative and turn into a
    // huge size_t. The bytes of the former last entry stay behind, and the count alone says they
    // are no longer used.
    std::memmove(at(slot), at(slot + 1), static_cast<std::size_t>(n - slot - 1) * static_cast<std::size_t>(esize));
    p->set_count(n - 1);
  }
};

Status corrupt(const std::string& path, std::string detail) {
  return Status::Error(Cond::corrupted, "indeks '" + path + "'", std::move(detail));
}

}  // namespace

IndexFile::~IndexFile() = default;

std::uint32_t IndexFile::layout_signature(const RecordLayout& layout) {
  // The signature covers names, types, widths, decimals and the order of fields: a field NR of
  // width 6 without decimals adds "NR", its type byte and "6,0;". open() compares it with the one
  // in the file, so any change to this text makes existing indexes be refused.
  std::string s;
  for (const auto& f : layout.fields()) {
    s += f.name;
    s += static_cast<char>(f.type);
    s += std::to_string(f.width) + "," + std::to_string(f.decimals) + ";";
  }
  return checksum(s.data(), s.size());
}

std::vector<TagDef> IndexFile::tag_defs() const {
  std::vector<TagDef> r;
  // The names come out in lower case, as prepare_tags() stored them, whatever the caller of
  // create() wrote.
  for (const auto& t : tags_) r.push_back(t.def);
  return r;
}

static Status prepare_tags(const RecordLayout& layout, const std::vector<TagDef>& defs, const std::string& path,
                           std::vector<std::pair<TagDef, std::pair<KeyExpr, KeyExpr>>>& out,
                           std::vector<int>& key_lens) {
  // Shared by create() and read_header(), so a tag read from a file passes the same checks as a
  // new one. out and key_lens are filled in parallel, one element per definition, and after an
  // error they hold only the tags before the failing one.
  if (defs.size() > static_cast<std::size_t>(kMaxTags))
    return Status::Error(Cond::invalid_argument, "indeks '" + path + "'", "za dużo znaczników");
  // Keys have a fixed length within a tag. It is found by evaluating each expression on this blank
  // record and measuring the result.
  std::string blank(static_cast<std::size_t>(layout.record_length()), ' ');
  // A blank record's datetimes are zeros, as the engine writes them.
  for (int i = 0; i < layout.field_count(); ++i)
    if (layout.field(i).type == FieldType::datetime)
      std::memset(&blank[static_cast<std::size_t>(layout.offset(i))], 0, 8);
  for (std::size_t i = 0; i < defs.size(); ++i) {
    const TagDef& d = defs[i];
    std::string lname;
    for (char c : d.name) lname += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lname.empty() || lname.size() > 10)
      return Status::Error(Cond::invalid_argument, "indeks '" + path + "'",
                           "niedozwolona nazwa znacznika: '" + d.name + "'");
    for (std::size_t j = 0; j < i; ++j) {
      std::string other;
      for (char c : defs[j].name) other += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // Names are compared in lower case, so "Nazwa" and "NAZWA" count as the same tag.
      if (other == lname)
        return Status::Error(Cond::invalid_argument, "indeks '" + path + "'", "znacznik podany dwa razy: " + d.name);
    }
    KeyExpr k, f;
    Status s = KeyExpr::parse(d.key, layout, k);
    if (!s.ok()) return s;
    if (!d.filter.empty()) {
      s = KeyExpr::parse(d.filter, layout, f);
      if (!s.ok()) return s;
      bool b = false;
      // The value is not used; the call is made for its status, so that a filter which cannot be
      // evaluated is refused now and not at the first record.
      s = f.eval_bool(blank, b);
      if (!s.ok()) return s;
    }
    std::string key;
    s = k.eval_key(blank, key);
    if (!s.ok()) return s;
    // The upper limit also protects insert_many(), which builds entries in a fixed buffer sized
    // from kMaxKeyLength. A key of length 0 would leave nothing to order by except the record
    // number.
    if (key.empty() || key.size() > static_cast<std::size_t>(kMaxKeyLength))
      return Status::Error(Cond::invalid_argument, "znacznik " + d.name,
                           "klucz pusty lub dłuższy niż " + std::to_string(kMaxKeyLength) + " znaków");
    TagDef nd = d;
    nd.name = lname;
    key_lens.push_back(static_cast<int>(key.size()));
    out.emplace_back(nd, std::make_pair(std::move(k), std::move(f)));
  }
  return Status::Ok();
}

Status IndexFile::create(Env* env, const std::string& path, const RecordLayout& layout,
                         const std::vector<TagDef>& tags) {
  std::vector<std::pair<TagDef, std::pair<KeyExpr, KeyExpr>>> prepared;
  std::vector<int> lens;
  // Definitions are checked before the file is opened with create_trunc, so a bad name or
  // expression returns while an existing index is still untouched.
  Status s = prepare_tags(layout, tags, path, prepared, lens);
  if (!s.ok()) return s;
  IndexFile ix;
  ix.env_ = env;
  ix.path_ = path;
  ix.writable_ = true;
  ix.signature_ = layout_signature(layout);
  ix.layout_ = std::make_shared<RecordLayout>(layout.fields());
  for (std::size_t i = 0; i < prepared.size(); ++i) {
    Tag t;
    t.def = prepared[i].first;
    t.key = std::move(prepared[i].second.first);
    t.filter = std::move(prepared[i].second.second);
    t.key_len = lens[i];
    ix.tags_.push_back(std::move(t));
  }
  s = env->open(path, OpenMode::create_trunc, ix.file_);
  if (!s.ok()) return s;
  // Directory must fit into the header page.
  std::size_t need = 48 + 4;
  // Each tag takes 11 fixed bytes plus its texts, counted in CP1250 because that is how
  // write_header() stores them: a name of 5 bytes, a key of 12 and no filter need 28. The starting
  // 52 bytes are the fixed head and the closing sum.
  for (const auto& t : ix.tags_)
    need += 11 + t.def.name.size() + utf8_to_cp1250(t.def.key).size() + utf8_to_cp1250(t.def.filter).size();
  if (need > kIndexPageSize)
    return Status::Error(Cond::invalid_argument, "indeks '" + path + "'", "opisy znaczników są za długie");
  // One empty list per tag: rebuild() still gives each tag an empty leaf as its root, which is
  // needed because read_header() refuses a root of 0.
  std::vector<std::vector<IndexEntry>> empty(ix.tags_.size());
  s = ix.rebuild(std::move(empty), 0);
  if (!s.ok()) return s;
  return ix.file_->sync();
}

Status IndexFile::open(Env* env, const std::string& path, std::shared_ptr<const RecordLayout> layout, bool writable,
                       std::unique_ptr<IndexFile>& out) {
  std::unique_ptr<IndexFile> ix(new IndexFile());
  ix->env_ = env;
  ix->path_ = path;
  ix->writable_ = writable;
  ix->layout_ = std::move(layout);
  Status s = env->open(path, writable ? OpenMode::read_write : OpenMode::read_only, ix->file_);
  if (!s.ok()) return s;
  // tags_ is still empty here, so read_header() takes the full path, with the sum, the directory
  // and the key expressions all checked. out is set only when everything has passed.
  s = ix->read_header();
  if (!s.ok()) return s;
  if (ix->signature_ != layout_signature(*ix->layout_)) return corrupt(path, "indeks nie pasuje do tabeli (inne pola)");
  out = std::move(ix);
  return Status::Ok();
}

Status IndexFile::read_header() {
  if (!tags_.empty()) {
    // The usual case: nothing changed since the last look. The first 48 bytes tell.
    char q[48];
    Status qs = read_exact(*file_, 0, sizeof q, q);
    if (!qs.ok()) return qs.cond() == Cond::corrupted ? corrupt(path_, "plik indeksu jest za krótki") : qs;
    // The counter grows with every finished change, so when it, the page count and the tag count
    // are all as remembered, the roots and cached pages still hold. A change under way elsewhere
    // has not raised the counter yet; it shows in byte 40, which is why the mark is taken over
    // here as well.
    if (std::memcmp(q, kMagic, 8) == 0 && get_le64(q + 32) == counter_ && get_le32(q + 16) == page_count_ &&
        static_cast<int>(static_cast<unsigned char>(q[41])) == static_cast<int>(tags_.size())) {
      changing_ = q[40] != 0;
      table_count_ = get_le32(q + 28);
      return Status::Ok();
    }
  }
  std::string h(kIndexPageSize, '\0');
  Status s = read_exact(*file_, 0, kIndexPageSize, h.data());
  if (!s.ok()) return s.cond() == Cond::corrupted ? corrupt(path_, "plik indeksu jest za krótki") : s;
  if (std::memcmp(h.data(), kMagic, 8) != 0) return corrupt(path_, "to nie jest plik indeksu");
  const std::uint32_t version = get_le32(&h[8]);
  if ((version != kVersion && version != kVersionFnv) || get_le32(&h[12]) != kIndexPageSize)
    return corrupt(path_, "nieznana wersja pliku indeksu");
  if (get_le32(&h[4092]) != header_checksum(h.data(), version == kVersion))
    return corrupt(path_, "uszkodzony nagłówek indeksu");
  // Cached pages belong to a file that was sealed differently, so the file under this handle is
  // not the one they were read from.
  if (version != version_) {
    cache_.clear();
    lru_.clear();
    version_ = version;
  }
  std::uint32_t pages = get_le32(&h[16]);
  std::uint64_t size = 0;
  if (!(s = file_->size(size)).ok()) return s;
  // Page 0 is the header, so there is at least one page. The file may be longer than the count
  // says, but not shorter. The cast comes before the multiplication because 2,000,000 pages of
  // 4096 bytes already exceed 32 bits.
  if (pages < 1 || static_cast<std::uint64_t>(pages) * kIndexPageSize > size)
    return corrupt(path_, "liczba stron indeksu nie zgadza się z plikiem");
  std::uint64_t counter = get_le64(&h[32]);
  bool changing = h[40] != 0;
  int ntags = static_cast<unsigned char>(h[41]);
  if (ntags > kMaxTags) return corrupt(path_, "niemożliwa liczba znaczników");

  // After another station's change the counter differs, and then the roots may have moved and any
  // page may have been rewritten; the directory is read again and the cache is emptied.
  bool same = !tags_.empty() && counter == counter_ && static_cast<int>(tags_.size()) == ntags;
  if (!same) {
    // Parse the directory afresh.
    std::vector<TagDef> defs;
    std::vector<std::uint32_t> roots;
    std::vector<int> lens;
    std::size_t p = 48;
    for (int i = 0; i < ntags; ++i) {
      if (p + 11 > 4092) return corrupt(path_, "uszkodzony spis znaczników");
      std::uint32_t root = get_le32(&h[p]);
      int klen = static_cast<int>(get_le16(&h[p + 4]));
      std::size_t nl = static_cast<unsigned char>(h[p + 6]);
      std::size_t kl = get_le16(&h[p + 7]);
      std::size_t fl = get_le16(&h[p + 9]);
      p += 11;
      // The lengths come from the file, so they are checked before any text is taken. The
      // directory must end before byte 4092, where the header sum lies.
      if (p + nl + kl + fl > 4092) return corrupt(path_, "uszkodzony spis znaczników");
      TagDef d;
      d.name = std::string(&h[p], nl);
      d.key = cp1250_to_utf8(std::string_view(&h[p + nl], kl));
      d.filter = cp1250_to_utf8(std::string_view(&h[p + nl + kl], fl));
      p += nl + kl + fl;
      // 0 is the header page and can never be a tree root; valid roots run from 1 to pages - 1.
      if (root == 0 || root >= pages) return corrupt(path_, "znacznik " + d.name + " wskazuje poza plik");
      defs.push_back(d);
      roots.push_back(root);
      lens.push_back(klen);
    }
    std::vector<std::pair<TagDef, std::pair<KeyExpr, KeyExpr>>> prepared;
    std::vector<int> real_lens;
    s = prepare_tags(*layout_, defs, path_, prepared, real_lens);
    if (!s.ok()) return corrupt(path_, "nie da się odczytać znacznika: " + s.detail());
    std::vector<Tag> tags;
    for (std::size_t i = 0; i < prepared.size(); ++i) {
      // The key length sets the entry size on every page of the tag. If the expression now gave
      // another length than the one the tree was built with, all slots would be cut in the wrong
      // places.
      if (real_lens[i] != lens[i])
        return corrupt(path_, "długość klucza znacznika " + defs[i].name + " nie zgadza się");
      Tag t;
      t.def = prepared[i].first;
      t.key = std::move(prepared[i].second.first);
      t.filter = std::move(prepared[i].second.second);
      t.key_len = lens[i];
      t.root = roots[i];
      tags.push_back(std::move(t));
    }
    // Replaced only after every tag has been accepted; an error above leaves the earlier tags and
    // counter in place, so the next call sees the difference again and repeats the full read.
    tags_ = std::move(tags);
    cache_.clear();
    lru_.clear();
  }
  signature_ = get_le32(&h[20]);
  table_count_ = get_le32(&h[28]);
  page_count_ = pages;
  counter_ = counter;
  changing_ = changing;
  return Status::Ok();
}

// Writes the whole header page, which is needed when a root has moved: the roots lie in the
// directory, and the directory is under the header sum.
Status IndexFile::write_header() {
  std::string h(kIndexPageSize, '\0');
  std::memcpy(h.data(), kMagic, 8);
  put_le32(&h[8], version_);
  put_le32(&h[12], kIndexPageSize);
  put_le32(&h[16], page_count_);
  put_le32(&h[20], signature_);
  put_le32(&h[24], static_cast<std::uint32_t>(layout_->record_length()));
  put_le32(&h[28], table_count_);
  put_le64(&h[32], counter_);
  h[40] = changing_ ? 1 : 0;
  h[41] = static_cast<char>(tags_.size());
  std::size_t p = 48;
  // A directory entry is the root (4 bytes), key length (2), name length (1), key text length (2)
  // and filter text length (2), then the three texts without separators. With texts of 5, 12 and 0
  // bytes, the entry at 48 is followed by the next at 76. read_header() walks the same steps.
  for (const auto& t : tags_) {
    std::string k = utf8_to_cp1250(t.def.key), f = utf8_to_cp1250(t.def.filter);
    put_le32(&h[p], t.root);
    put_le16(&h[p + 4], static_cast<std::uint32_t>(t.key_len));
    h[p + 6] = static_cast<char>(t.def.name.size());
    put_le16(&h[p + 7], static_cast<std::uint32_t>(k.size()));
    put_le16(&h[p + 9], static_cast<std::uint32_t>(f.size()));
    p += 11;
    std::memcpy(&h[p], t.def.name.data(), t.def.name.size());
    p += t.def.name.size();
    std::memcpy(&h[p], k.data(), k.size());
    p += k.size();
    std::memcpy(&h[p], f.data(), f.size());
    p += f.size();
  }
  // Computed last, since it covers the directory filled in above.
  put_le32(&h[4092], header_checksum(h.data(), version_ == kVersion));
  roots_dirty_ = false;
  return file_->write_at(0, h.data(), h.size());
}

Status IndexFile::peek_counter(std::uint64_t& counter, bool& changing) {
  // The eight bytes of the counter and the "changing" byte after it come in one read. Nothing in
  // the object is altered, so a caller can look for a change without losing cached pages.
  char q[9];
  Status s = read_exact(*file_, 32, sizeof q, q);
  if (!s.ok()) return s.cond() == Cond::corrupted ? corrupt(path_, "plik indeksu jest za krótki") : s;
  counter = get_le64(q);
  changing = q[8] != 0;
  return Status::Ok();
}

Status IndexFile::read_state(bool& changing) {
  Status s = read_header();
  // The mark is reported to the caller here, while refresh() turns it into an error. After a
  // failed read changing is false and says nothing, so the status has to be looked at first.
  changing = s.ok() && changing_;
  return s;
}

Status IndexFile::refresh() {
  Status s = read_header();
  if (!s.ok()) return s;
  if (changing_) return corrupt(path_, "indeks został uszkodzony w trakcie zmiany (przerwany zapis)");
  return Status::Ok();
}

void IndexFile::cache_put(const std::shared_ptr<Page>& p) {
  // A page already cached under this number is replaced, and its place in the list must go with
  // it, or the list would hold the number twice and a later eviction would throw out the new page.
  auto it = cache_.find(p->no);
  if (it != cache_.end()) {
    lru_.erase(it->second.second);
    cache_.erase(it);
  }
  lru_.push_front(p->no);
  cache_[p->no] = {p, lru_.begin()};
  // Eviction takes the page unused for longest. It may be a dirty one: dirty_ still holds it, and
  // anyone working on a page keeps it alive through the shared pointer.
  while (cache_.size() > cache_limit_) {
    std::uint32_t victim = lru_.back();
    lru_.pop_back();
    cache_.erase(victim);
  }
}

Status IndexFile::load(std::uint32_t no, std::shared_ptr<Page>& out) {
  if (no == 0 || no >= page_count_) return corrupt(path_, "odwołanie do strony spoza pliku: " + std::to_string(no));
  // Dirty pages are looked up first. Such a page may have left the cache, and its copy on the disk
  // is then older than the one in memory.
  if (auto d = dirty_.find(no); d != dirty_.end()) {
    out = d->second;
    return Status::Ok();
  }
  auto it = cache_.find(no);
  if (it != cache_.end()) {
    // splice moves the list node without invalidating iterators, so the one kept in cache_ stays
    // good.
    lru_.splice(lru_.begin(), lru_, it->second.second);
    out = it->second.first;
    return Status::Ok();
  }
  auto p = std::make_shared<Page>();
  p->no = no;
  Status s = read_exact(*file_, static_cast<std::uint64_t>(no) * kIndexPageSize, kIndexPageSize, p->data.data());
  if (!s.ok()) return s.cond() == Cond::corrupted ? corrupt(path_, "plik indeksu jest za krótki") : s;
  ++pages_read_;
  // Sum, kind, tag and count are checked once, when the page comes from the disk. The tag is
  // tested before the entry size is worked out from it, and the count limit keeps every slot
  // inside the page; the search functions rely on both.
  if (!p->sealed_ok(version_ == kVersion)) return corrupt(path_, "uszkodzona strona " + std::to_string(no));
  int t = p->tag();
  if ((p->kind() != kLeaf && p->kind() != kInner) || t >= static_cast<int>(tags_.size()))
    return corrupt(path_, "uszkodzona strona " + std::to_string(no));
  int es = entry_size(t) + (p->kind() == kInner ? 4 : 0);
  if (p->count() > static_cast<int>((kIndexPageSize - kPageHead) / static_cast<std::size_t>(es)))
    return corrupt(path_, "uszkodzona strona " + std::to_string(no));
  cache_put(p);
  out = p;
  return Status::Ok();
}

// Inside a change a page is only marked dirty; end_change writes each dirty page once, in runs of
// neighbouring pages. A change that dirties very many pages (a rebuild) writes them as it goes:
// the "changing" mark on disk covers pages written early.
Status IndexFile::store(const std::shared_ptr<Page>& p) {
  // Outside a change the page is sealed and written at once. If that fails, all pages in memory
  // are dropped, because they may no longer agree with the file.
  cache_put(p);
  if (changing_) {
    dirty_[p->no] = p;
    if (dirty_.size() >= kDirtyLimit) return write_dirty();
    return Status::Ok();
  }
  p->seal(version_ == kVersion);
  Status s = file_->write_at(static_cast<std::uint64_t>(p->no) * kIndexPageSize, p->data.data(), kIndexPageSize);
  if (!s.ok()) drop_pages();
  return s;
}

Status IndexFile::write_dirty() {
  const bool fast = version_ == kVersion;
  std::string run;
  auto it = dirty_.begin();
  while (it != dirty_.end()) {
    const std::uint32_t first = it->first;
    std::uint32_t next = first;
    run.clear();
    // Dirty pages 3, 4, 5 and 9 make two writes: three pages at the offset of page 3, then one at
    // that of page 9. A run stops growing at 1 MiB, which is 256 pages of 4096 bytes, so the
    // buffer stays small in a long rebuild.
    while (it != dirty_.end() && it->first == next && run.size() < (1u << 20)) {
      it->second->seal(fast);
      run.append(it->second->data.data(), kIndexPageSize);
      ++next;
      ++it;
    }
    Status s = file_->write_at(static_cast<std::uint64_t>(first) * kIndexPageSize, run.data(), run.size());
    if (!s.ok()) {
      drop_pages();
      return s;
    }
  }
  dirty_.clear();
  return Status::Ok();
}

void IndexFile::drop_pages() {
  dirty_.clear();
  cache_.clear();
  lru_.clear();
}

Status IndexFile::alloc(std::shared_ptr<Page>& out, bool leaf, int tag) {
  auto p = std::make_shared<Page>();
  // Only takes the next number and prepares a zeroed page, so count, link and prev start at 0. The
  // page is neither cached nor dirty until the caller passes it to store(). Numbers are not reused
  // within a tree; rebuild() is what starts them again from 1.
  p->no = page_count_++;
  p->data[0] = static_cast<char>(leaf ? kLeaf : kInner);
  p->data[1] = static_cast<char>(tag);
  out = p;
  return Status::Ok();
}

Status IndexFile::key_of(int i, std::string_view record, std::string& key, bool& included) const {
  const Tag& t = tags_[static_cast<std::size_t>(i)];
  included = true;
  Status s;
  if (!t.filter.empty()) {
    s = t.filter.eval_bool(record, included);
    if (!s.ok()) return s;
  }
  // The key is worked out even when the filter leaves the record out; the caller has to look at
  // included before using it.
  s = t.key.eval_key(record, key);
  if (!s.ok()) return s;
  // insert() and insert_many() copy exactly key_len bytes from an entry's key, so a shorter key
  // would be read past its end. Padding with spaces here gives them the length they need.
  key.resize(static_cast<std::size_t>(t.key_len), ' ');
  return Status::Ok();
}

Status IndexFile::begin_change() {
  if (!writable_) return Status::Error(Cond::read_only, "indeks '" + path_ + "'", "plik otwarty tylko do odczytu");
  // Pages left dirty by a change that failed half-way never reached the disk: forget them.
  if (!dirty_.empty()) drop_pages();
  // The mark must reach the file before any page does. If the change breaks off later, byte 40
  // stays set and refresh() refuses the index instead of using a half-written tree. The byte lies
  // outside the header sum, so it can be written alone.
  changing_ = true;
  char one = 1;
  Status s = file_->write_at(40, &one, 1);
  if (!s.ok()) drop_pages();
  return s;
}

Status IndexFile::end_change(std::uint32_t table_count) {
  // Pages go first, and only then the counter and the cleared mark. When writing them fails, the
  // method returns with the mark still set in the file, so the unfinished change stays visible.
  Status s = write_dirty();
  if (!s.ok()) return s;
  table_count_ = table_count;
  ++counter_;
  changing_ = false;
  if (roots_dirty_) {
    s = write_header();
  } else {
    // Bytes 16..47 of the header in one write: position k here is byte 16 + k there. The zeros
    // from 24 on clear the "changing" mark at byte 40, and m[25] puts back the tag count at 41.
    // The new counter and the cleared mark thus go out together.
    char m[32];
    put_le32(m, page_count_);
    put_le32(m + 4, signature_);
    put_le32(m + 8, static_cast<std::uint32_t>(layout_->record_length()));
    put_le32(m + 12, table_count_);
    put_le64(m + 16, counter_);
    std::memset(m + 24, 0, 8);
    m[25] = static_cast<char>(tags_.size());
    s = file_->write_at(16, m, sizeof m);
  }
  if (!s.ok()) {
    cache_.clear();
    lru_.clear();
  }
  return s;
}

Status IndexFile::insert_rec(int i, std::uint32_t page, const IndexEntry& e, bool& split, IndexEntry& up_key,
                             std::uint32_t& up_page) {
  // Goes down to the leaf by recursion and handles splits on the way back. up_key and up_page mean
  // something only when split is true: they are the separator and the new right-hand page that the
  // caller has to add one level up.
  split = false;
  std::shared_ptr<Page> p;
  Status s = load(page, p);
  if (!s.ok()) return s;
  const int kl = tags_[static_cast<std::size_t>(i)].key_len;
  if (p->tag() != i) return corrupt(path_, "strona " + std::to_string(page) + " należy do innego znacznika");
  if (p->kind() == kLeaf) {
    View v{p.get(), kl, kl + 4};
    // An equal entry already present is not refused; the new one would be placed in front of it.
    // Keeping (key, recno) unique within a tag is up to the caller.
    int slot = v.lower(e.key, e.recno);
    std::string ent(static_cast<std::size_t>(kl + 4), '\0');
    std::memcpy(ent.data(), e.key.data(), static_cast<std::size_t>(kl));
    put_le32(&ent[static_cast<std::size_t>(kl)], e.recno);
    if (v.p->count() < v.capacity()) {
      v.insert_raw(slot, ent.data());
      return store(p);
    }
    // Split: the upper half goes to a new page to the right.
    std::shared_ptr<Page> r;
    if (!(s = alloc(r, true, i)).ok()) return s;
    v.insert_raw(slot, ent.data());  // capacity leaves room: the page buffer is a whole page
    int n = p->count();
    // n is the capacity plus one. With 291 entries per leaf, n is 292: 146 stay and 146 move to
    // the new page.
    int keep = n / 2;
    View rv{r.get(), kl, kl + 4};
    std::memcpy(rv.at(0), v.at(keep), static_cast<std::size_t>(n - keep) * static_cast<std::size_t>(kl + 4));
    r->set_count(n - keep);
    p->set_count(keep);
    r->set_link(p->link());
    r->set_prev(p->no);
    // The old right neighbour has to be remembered before the link is overwritten. The chain
    // changes from p, next to p, r, next, and the neighbour's back link must follow, or prev()
    // would skip the new leaf.
    std::uint32_t old_next = p->link();
    p->set_link(r->no);
    if (old_next != 0) {
      std::shared_ptr<Page> nx;
      if (!(s = load(old_next, nx)).ok()) return s;
      nx->set_prev(r->no);
      if (!(s = store(nx)).ok()) return s;
    }
    if (!(s = store(r)).ok()) return s;
    if (!(s = store(p)).ok()) return s;
    split = true;
    // In a leaf split the first entry of the right page is copied up and also stays in the leaf,
    // since the leaves hold all entries. An inner split below moves its separator instead.
    up_key.key = std::string(rv.key(0));
    up_key.recno = rv.recno(0);
    up_page = r->no;
    return Status::Ok();
  }
  View v{p.get(), kl, kl + 8};
  int idx = v.upper(e.key, e.recno);
  bool csplit = false;
  IndexEntry ck;
  std::uint32_t cpage = 0;
  if (!(s = insert_rec(i, v.child_for(idx), e, csplit, ck, cpage)).ok()) return s;
  if (!csplit) return Status::Ok();
  // The child may have been evicted and reloaded; take this page afresh.
  if (!(s = load(page, p)).ok()) return s;
  // The view must follow the freshly loaded object. idx is still right, because the split below
  // changed the child and not this page.
  v.p = p.get();
  std::string ent(static_cast<std::size_t>(kl + 8), '\0');
  std::memcpy(ent.data(), ck.key.data(), static_cast<std::size_t>(kl));
  put_le32(&ent[static_cast<std::size_t>(kl)], ck.recno);
  put_le32(&ent[static_cast<std::size_t>(kl + 4)], cpage);
  if (p->count() < v.capacity()) {
    // Slot idx puts the new page directly to the right of the child that was split: after going
    // down child 2, the separator lands in slot 2 and the new page becomes child 3.
    v.insert_raw(idx, ent.data());
    return store(p);
  }
  // Split an inner page: the middle separator moves up.
  std::shared_ptr<Page> r;
  if (!(s = alloc(r, false, i)).ok()) return s;
  v.insert_raw(idx, ent.data());
  int n = p->count();
  // With a capacity of 226, n is 227 and mid is 113: separators 0..112 stay, number 113 goes up,
  // and the remaining 113 move right. The child of the one going up has no separator left on its
  // page, so it becomes the leftmost child of the right page.
  int mid = n / 2;
  View rv{r.get(), kl, kl + 8};
  up_key.key = std::string(v.key(mid));
  up_key.recno = v.recno(mid);
  r->set_link(v.child(mid));
  std::memcpy(rv.at(0), v.at(mid + 1), static_cast<std::size_t>(n - mid - 1) * static_cast<std::size_t>(kl + 8));
  r->set_count(n - mid - 1);
  p->set_count(mid);
  if (!(s = store(r)).ok()) return s;
  if (!(s = store(p)).ok()) return s;
  split = true;
  up_page = r->no;
  return Status::Ok();
}

Status IndexFile::insert(int i, const IndexEntry& e) {
  // To be called between begin_change() and end_change(): a new root and a raised page count live
  // only in memory until end_change() writes the header.
  Tag& t = tags_[static_cast<std::size_t>(i)];
  bool split = false;
  IndexEntry up;
  std::uint32_t up_page = 0;
  Status s = insert_rec(i, t.root, e, split, up, up_page);
  if (!s.ok()) return s;
  if (!split) return Status::Ok();
  std::shared_ptr<Page> root;
  if (!(s = alloc(root, false, i)).ok()) return s;
  // The old root becomes the leftmost child of a new one with a single separator. The tree grows
  // only at the top, so all its leaves stay at the same depth.
  root->set_link(t.root);
  View v{root.get(), t.key_len, t.key_len + 8};
  std::string ent(static_cast<std::size_t>(t.key_len + 8), '\0');
  std::memcpy(ent.data(), up.key.data(), static_cast<std::size_t>(t.key_len));
  put_le32(&ent[static_cast<std::size_t>(t.key_len)], up.recno);
  put_le32(&ent[static_cast<std::size_t>(t.key_len + 4)], up_page);
  v.insert_raw(0, ent.data());
  if (!(s = store(root)).ok()) return s;
  t.root = root->no;
  roots_dirty_ = true;
  return Status::Ok();
}

// A descent from the root per entry is most of the cost of a batch. The leaf the last entry went
// to is kept with the bounds of its part of the tree, the nearest separators on the way down;
// an entry within them that the leaf has room for goes there directly, exactly as insert() would
// place it. A full leaf takes the whole insertion (it splits), and the next entry descends anew.
Status IndexFile::insert_many(int i, const std::vector<IndexEntry>& entries) {
  // A reference on purpose: insert() below may replace the root, and the next descent has to start
  // from the new one.
  const Tag& t = tags_[static_cast<std::size_t>(i)];
  const int kl = t.key_len;
  std::shared_ptr<Page> leaf;
  std::string lo_key, hi_key;
  std::uint32_t lo_rec = 0, hi_rec = 0;
  bool has_lo = false, has_hi = false;
  char ent[kMaxKeyLength + 8];
  Status s;
  for (const IndexEntry& e : entries) {
    // The lower bound belongs to the leaf and the upper one does not, just as upper() decides.
    // Between separators (B, 5) and (K, 2), entry (K, 1) still goes here and (K, 2) goes to the
    // next leaf. Any order of entries gives a correct tree; sorted ones save the most descents.
    if (leaf && ((has_lo && cmp_entry(e.key, e.recno, lo_key, lo_rec) < 0) ||
                 (has_hi && cmp_entry(e.key, e.recno, hi_key, hi_rec) >= 0)))
      leaf.reset();
    if (!leaf) {
      has_lo = has_hi = false;
      std::uint32_t page = t.root;
      for (int depth = 0; !leaf; ++depth) {
        // A sound tree is nowhere near this deep; the limit ends a descent through damaged pages
        // that lead back to one another.
        if (depth == 64) return corrupt(path_, "zbyt głębokie drzewo indeksu");
        std::shared_ptr<Page> p;
        if (!(s = load(page, p)).ok()) return s;
        if (p->tag() != i) return corrupt(path_, "strona " + std::to_string(page) + " należy do innego znacznika");
        if (p->kind() == kLeaf) {
          leaf = std::move(p);
          break;
        }
        View v{p.get(), kl, kl + 8};
        const int idx = v.upper(e.key, e.recno);
        // Each level can only narrow the bounds, so the last separator seen on a side is the
        // nearest. At the edge of a page, that side keeps the bound from the level above, or none
        // at all along the outermost path of the tree.
        if (idx > 0) {
          lo_key.assign(v.key(idx - 1));
          lo_rec = v.recno(idx - 1);
          has_lo = true;
        }
        if (idx < p->count()) {
          hi_key.assign(v.key(idx));
          hi_rec = v.recno(idx);
          has_hi = true;
        }
        page = v.child_for(idx);
      }
    }
    View v{leaf.get(), kl, kl + 4};
    if (leaf->count() >= v.capacity()) {
      // The split moves half of the entries away and makes the remembered bounds too wide, so the
      // leaf must not be used again.
      leaf.reset();
      if (!(s = insert(i, e)).ok()) return s;
      continue;
    }
    std::memcpy(ent, e.key.data(), static_cast<std::size_t>(kl));
    put_le32(ent + kl, e.recno);
    v.insert_raw(v.lower(e.key, e.recno), ent);
    // Marked dirty once; again only after the dirty pages were written out meanwhile.
    auto d = dirty_.find(leaf->no);
    // The pointer is compared too: only when dirty_ holds this very object do later insertions
    // into it reach the file without another store().
    if (d == dirty_.end() || d->second != leaf) {
      if (!(s = store(leaf)).ok()) return s;
    }
  }
  return Status::Ok();
}

Status IndexFile::erase(int i, const IndexEntry& e) {
  const Tag& t = tags_[static_cast<std::size_t>(i)];
  std::uint32_t page = t.root;
  for (int depth = 0; depth < 64; ++depth) {
    std::shared_ptr<Page> p;
    Status s = load(page, p);
    if (!s.ok()) return s;
    if (p->tag() != i) return corrupt(path_, "strona należy do innego znacznika");
    if (p->kind() == kLeaf) {
      View v{p.get(), t.key_len, t.key_len + 4};
      int slot = v.lower(e.key, e.recno);
      // Going past the end is tested before the slot is read. An entry that is not found is an
      // error and not a silent success, since it means that table and index have drifted apart.
      if (slot >= p->count() || cmp_entry(v.key(slot), v.recno(slot), e.key, e.recno) != 0)
        return corrupt(path_,
                       "brak w indeksie wpisu rekordu " + std::to_string(e.recno) + " (znacznik " + t.def.name + ")");
      // Pages are not merged, and a leaf may become empty and stay in the chain; next(), prev()
      // and lower_bound() step over it. The separators above stay as they are and still divide the
      // entries correctly.
      v.erase_raw(slot);
      return store(p);
    }
    View v{p.get(), t.key_len, t.key_len + 8};
    page = v.child_for(v.upper(e.key, e.recno));
  }
  return corrupt(path_, "zbyt głębokie drzewo indeksu");
}

Status IndexFile::build_tag(int i, const std::vector<IndexEntry>& entries) {
  Tag& t = tags_[static_cast<std::size_t>(i)];
  const int kl = t.key_len;
  // Leaves filled to about nine tenths, so that the first inserts do not split every page.
  const int leaf_cap = static_cast<int>((kIndexPageSize - kPageHead) / static_cast<std::size_t>(kl + 4));
  // With 291 entries to a full leaf this gives 261. The minimum of 1 keeps the loop below moving
  // forward whatever the key length.
  const int leaf_fill = std::max(1, leaf_cap * 9 / 10);
  std::vector<std::pair<IndexEntry, std::uint32_t>> level;  // (first entry, page)
  std::shared_ptr<Page> prev;
  Status s;
  std::size_t n = entries.size();
  std::size_t pos = 0;
  // The entries must already be sorted and padded to the key length, as rebuild() leaves them. The
  // body runs at least once, so a tag without entries still gets one empty leaf as its root.
  do {
    std::shared_ptr<Page> p;
    alloc(p, true, i).ignore();
    View v{p.get(), kl, kl + 4};
    int c = 0;
    while (pos < n && c < leaf_fill) {
      std::memcpy(v.at(c), entries[pos].key.data(), static_cast<std::size_t>(kl));
      put_le32(v.at(c) + kl, entries[pos].recno);
      ++c;
      ++pos;
    }
    p->set_count(c);
    if (prev) {
      // A leaf is stored only once the number of its right neighbour is known; the last one is
      // stored after the loop, with link 0 ending the chain.
      prev->set_link(p->no);
      p->set_prev(prev->no);
      if (!(s = store(prev)).ok()) return s;
    }
    IndexEntry first;
    if (c > 0) first = {std::string(v.key(0)), v.recno(0)};
    level.push_back({first, p->no});
    prev = p;
  } while (pos < n);
  if (!(s = store(prev)).ok()) return s;
  const int inner_cap = static_cast<int>((kIndexPageSize - kPageHead) / static_cast<std::size_t>(kl + 8));
  const int inner_fill = std::max(2, inner_cap * 9 / 10);
  // Each pass builds one level over the last. With 203 separators, and so 204 children, to a page,
  // 1000 leaves need 5 inner pages and then one root. A last page left with a single child has no
  // separators, only its link. The minimum of 2 separators makes every level shorter than the one
  // below.
  while (level.size() > 1) {
    std::vector<std::pair<IndexEntry, std::uint32_t>> up;
    std::size_t k = 0;
    while (k < level.size()) {
      std::shared_ptr<Page> p;
      alloc(p, false, i).ignore();
      View v{p.get(), kl, kl + 8};
      p->set_link(level[k].second);
      IndexEntry first = level[k].first;
      ++k;
      int c = 0;
      while (k < level.size() && c < inner_fill) {
        std::memcpy(v.at(c), level[k].first.key.data(), static_cast<std::size_t>(kl));
        put_le32(v.at(c) + kl, level[k].first.recno);
        put_le32(v.at(c) + kl + 4, level[k].second);
        ++c;
        ++k;
      }
      p->set_count(c);
      if (!(s = store(p)).ok()) return s;
      up.push_back({first, p->no});
    }
    level = std::move(up);
  }
  t.root = level[0].second;
  roots_dirty_ = true;
  return Status::Ok();
}

Status IndexFile::rebuild(std::vector<std::vector<IndexEntry>> entries, std::uint32_t table_count,
                          const std::function<void(int)>& written) {
  if (!writable_) return Status::Error(Cond::read_only, "indeks '" + path_ + "'", "plik otwarty tylko do odczytu");
  // Page numbers start again from 1, so old pages must not be found under them.
  cache_.clear();
  lru_.clear();
  Status s = begin_change();
  if (!s.ok()) return s;
  // Only the header page remains. From here on the old trees are gone, and the mark set by
  // begin_change() stays in the file until end_change() unless every tag is built.
  page_count_ = 1;
  if (!(s = file_->truncate(kIndexPageSize)).ok()) return s;
  // Each tag's entries are put in order on a thread of their own; the pages are then written
  // tag by tag.
  {
    auto order = [this, &entries](std::size_t i) {
      std::vector<IndexEntry>& e = entries[i];
      // Padding comes before sorting because it changes the order: "AB" of record 5 sorts before
      // "AB " of record 2, but once both are three bytes long the keys are equal and record 2
      // comes first.
      for (auto& x : e) x.key.resize(static_cast<std::size_t>(tags_[i].key_len), ' ');
      std::sort(e.begin(), e.end(),
                [](const IndexEntry& a, const IndexEntry& b) { return cmp_entry(a.key, a.recno, b.key, b.recno) < 0; });
    };
    std::vector<std::thread> workers;
    // Each thread changes only its own list and just reads tags_, so no lock is needed. The
    // calling thread takes tag 0, and all the others are joined before the lists are used or go
    // out of scope.
    for (std::size_t i = 1; i < tags_.size(); ++i) workers.emplace_back(order, i);
    if (!tags_.empty()) order(0);
    for (std::thread& w : workers) w.join();
  }
  // Progress goes to the optional callback as 0 after sorting and then as the number of tags built
  // so far.
  if (written) written(0);
  for (std::size_t i = 0; i < tags_.size(); ++i) {
    if (!(s = build_tag(static_cast<int>(i), entries[i])).ok()) return s;
    if (written) written(static_cast<int>(i) + 1);
  }
  return end_change(table_count);
}

Status IndexFile::first(int i, Pos& pos) { return lower_bound(i, std::string_view(), 0, pos); }

Status IndexFile::lower_bound(int i, std::string_view key, std::uint32_t recno, Pos& pos) {
  const Tag& t = tags_[static_cast<std::size_t>(i)];
  // Pos{} is the answer when no entry is large enough. The key may be shorter than the tag's: "KO"
  // with record number 0 finds the first entry whose key is not below "KO", which is how a search
  // by prefix starts.
  pos = Pos{};
  std::uint32_t page = t.root;
  for (int depth = 0; depth < 64; ++depth) {
    std::shared_ptr<Page> p;
    Status s = load(page, p);
    if (!s.ok()) return s;
    if (p->tag() != i) return corrupt(path_, "strona należy do innego znacznika");
    if (p->kind() == kLeaf) {
      View v{p.get(), t.key_len, t.key_len + 4};
      int slot = v.lower(key, recno);
      if (slot < p->count()) {
        pos = {page, slot};
        return Status::Ok();
      }
      // Past this leaf: the next non-empty one.
      pos = {page, p->count() - 1};
      if (p->count() == 0) pos.slot = -1;
      // The leaf found may hold only smaller entries: if it ends at (C, 4) and the next separator
      // is (F, 1), a search for (D, 0) lands here while the answer is in the next leaf. next()
      // goes on from the slot after pos, which leads it to the link.
      return next(pos);
    }
    View v{p.get(), t.key_len, t.key_len + 8};
    // Descend by (key, recno) - the child holding the first entry >= it.
    int idx = v.upper(key, recno);
    page = v.child_for(idx);
  }
  return corrupt(path_, "zbyt głębokie drzewo indeksu");
}

Status IndexFile::last(int i, Pos& pos) {
  const Tag& t = tags_[static_cast<std::size_t>(i)];
  pos = Pos{};
  std::uint32_t page = t.root;
  for (int depth = 0; depth < 64; ++depth) {
    std::shared_ptr<Page> p;
    Status s = load(page, p);
    if (!s.ok()) return s;
    if (p->kind() == kLeaf) {
      if (p->count() > 0) {
        pos = {page, p->count() - 1};
        return Status::Ok();
      }
      pos = {page, 0};
      // An empty last leaf: going back from slot 0 leads straight to the leaf on the left.
      return prev(pos);
    }
    View v{p.get(), t.key_len, t.key_len + 8};
    page = v.child_for(p->count());
  }
  return corrupt(path_, "zbyt głębokie drzewo indeksu");
}

Status IndexFile::next(Pos& pos) {
  std::uint32_t page = pos.page;
  int slot = pos.slot + 1;
  // Each turn visits one leaf, so more turns than there are pages means that the links form a
  // circle. Empty leaves are passed over, and at the end of the chain pos becomes Pos{}.
  for (std::uint32_t guard = 0; guard <= page_count_; ++guard) {
    std::shared_ptr<Page> p;
    Status s = load(page, p);
    if (!s.ok()) return s;
    if (p->kind() != kLeaf) return corrupt(path_, "łańcuch liści wskazuje stronę wewnętrzną");
    if (slot < p->count()) {
      pos = {page, slot};
      return Status::Ok();
    }
    page = p->link();
    slot = 0;
    if (page == 0) {
      pos = Pos{};
      return Status::Ok();
    }
  }
  return corrupt(path_, "zapętlony łańcuch liści");
}

Status IndexFile::prev(Pos& pos) {
  std::uint32_t page = pos.page;
  int slot = pos.slot - 1;
  for (std::uint32_t guard = 0; guard <= page_count_; ++guard) {
    std::shared_ptr<Page> p;
    Status s = load(page, p);
    if (!s.ok()) return s;
    if (p->kind() != kLeaf) return corrupt(path_, "łańcuch liści wskazuje stronę wewnętrzną");
    if (slot >= p->count()) slot = p->count() - 1;
    if (slot >= 0) {
      pos = {page, slot};
      return Status::Ok();
    }
    page = p->prev();
    if (page == 0) {
      pos = Pos{};
      return Status::Ok();
    }
    // Stands for "past the end" until the next leaf is loaded and its count is known; the slot is
    // then cut down to its last entry, or to -1 if that leaf is empty and the walk goes on.
    slot = 1 << 30;
  }
  return corrupt(path_, "zapętlony łańcuch liści");
}

Status IndexFile::advance(Pos& pos, std::int64_t n, bool forward, Pos& end) {
  // Moves n entries, with n not negative, by counting whole leaves instead of single steps. If the
  // chain ends first, pos becomes Pos{} and end is the last entry passed in that direction. When
  // the target lies in the starting leaf, end is left as it was.
  std::uint32_t page = pos.page;
  int slot = pos.slot;
  for (std::uint32_t guard = 0; guard <= page_count_; ++guard) {
    std::shared_ptr<Page> p;
    Status s = load(page, p);
    if (!s.ok()) return s;
    if (p->kind() != kLeaf) return corrupt(path_, "łańcuch liści wskazuje stronę wewnętrzną");
    const int c = p->count();
    if (forward) {
      if (slot < c) {
        if (n <= c - 1 - slot) {
          pos = {page, slot + static_cast<int>(n)};
          return Status::Ok();
        }
        // To the leaf's last entry, then one step onto the next entry, wherever it lies.
        n -= c - slot;
        end = {page, c - 1};
      }
      page = p->link();
      slot = 0;
    } else {
      if (slot >= c) slot = c - 1;
      if (slot >= 0) {
        if (n <= slot) {
          pos = {page, slot - static_cast<int>(n)};
          return Status::Ok();
        }
        // The same going back: from slot 1 with n = 3, two steps lead to the last entry of the
        // previous leaf, and with 5 entries there the remaining one gives slot 3.
        n -= slot + 1;
        end = {page, 0};
      }
      page = p->prev();
      slot = 1 << 30;
    }
    if (page == 0) {
      pos = Pos{};
      return Status::Ok();
    }
  }
  return corrupt(path_, "zapętlony łańcuch liści");
}

Status IndexFile::entry_at(int i, const Pos& pos, IndexEntry& out) {
  std::shared_ptr<Page> p;
  Status s = load(pos.page, p);
  if (!s.ok()) return s;
  const Tag& t = tags_[static_cast<std::size_t>(i)];
  // A position may have been taken before a change to the tree, so its page, tag and slot are
  // checked again before anything is read.
  if (p->kind() != kLeaf || p->tag() != i || pos.slot < 0 || pos.slot >= p->count())
    return corrupt(path_, "niewłaściwe położenie w indeksie");
  View v{p.get(), t.key_len, t.key_len + 4};
  out.key = std::string(v.key(pos.slot));
  out.recno = v.recno(pos.slot);
  return Status::Ok();
}

Status IndexFile::scan(int i, std::vector<IndexEntry>& out) {
  out.clear();
  Pos pos;
  Status s = first(i, pos);
  while (s.ok() && pos.valid()) {
    IndexEntry e;
    if (!(s = entry_at(i, pos, e)).ok()) return s;
    out.push_back(std::move(e));
    // next() guards a single call only, and a circle of non-empty leaves would let every call
    // succeed. More entries than the index has bytes cannot be real, so the scan stops there.
    // After an error, out holds the entries read up to then.
    if (out.size() > static_cast<std::size_t>(page_count_) * kIndexPageSize) return corrupt(path_, "zapętlony indeks");
    s = next(pos);
  }
  return s;
}

// end_change() writes but does not flush; a caller that needs the change to survive a power
// failure has to call this afterwards.
Status IndexFile::sync() { return file_->sync(); }

}  // namespace irv::data
