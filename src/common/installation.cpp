/*
 * Stores the company lines, the office flag and the password hashes in one settings file and
 * answers whether a typed password matches. make_installation hashes the passwords,
 * write_installation and read_installation carry the result through a MemRecord, and
 * apply_installation copies it into ProgramState. The password checks and compute_company_line
 * work from that state, so the settings must be applied first. Hashing and checking both
 * upper-case the text; changing that on one side would make stored hashes stop matching.
 */
#include "common/installation.h"

#include <filesystem>
#include <mutex>
#include <new>

#include <sodium.h>

#include "common/codepage.h"
#include "common/mem_file.h"
#include "common/paths.h"

namespace irv {

namespace {

constexpr const char* kKind = "IRV_INST";
// No password is anywhere near this long; a larger length is a damaged file.
constexpr std::int64_t kMaxSpecLen = 1000;

// When the start-up throws, call_once leaves the flag unset and the next call tries again.
void init_sodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) throw std::bad_alloc();  // only when the library cannot start at all
  });
}

// Looks at the prefix and the length, not at the rest of the hash. STRBYTES counts the closing
// NUL, hence the strict comparison.
bool looks_like_hash(const std::string& h) {
  return h.size() < crypto_pwhash_STRBYTES && h.rfind(crypto_pwhash_STRPREFIX, 0) == 0;
}

std::string inst_path(const std::string& folder) {
  return folder.empty() ? std::string(kInstallationFile) : path_join(folder, kInstallationFile);
}

Status damaged(const std::string& why) {
  return Status::Error(Cond::bad_format, std::string("Odczyt pliku ") + kInstallationFile,
                       std::string("Plik ") + kInstallationFile + " jest uszkodzony: " + why);
}

}  // namespace

// Each call draws a new random salt, so two hashes of one text differ and have to be compared
// through verify_secret.
std::string hash_secret(std::string_view text) {
  init_sodium();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, text.data(), text.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return {};
  return std::string(out);
}

// The salt and the cost limits are read from the hash itself, so hashes made with other limits
// still verify.
bool verify_secret(const std::string& hash, std::string_view text) {
  if (hash.empty() || !looks_like_hash(hash)) return false;
  init_sodium();
  return crypto_pwhash_str_verify(hash.c_str(), text.data(), text.size()) == 0;
}

Installation make_installation(std::string adr1, std::string adr2, std::string adr3, std::string biuro,
                               std::string_view general_password, std::string_view special_password) {
  Installation inst;
  inst.line_adr1 = std::move(adr1);
  inst.line_adr2 = std::move(adr2);
  inst.line_adr3 = std::move(adr3);
  inst.line_biuro = std::move(biuro);
  if (!general_password.empty()) {
    inst.haslo_hash = hash_secret(upper_utf8(general_password));
    // An empty hash means that no password is set, so a failed hashing must not pass for one.
    if (inst.haslo_hash.empty()) throw std::bad_alloc();
  }
  if (!special_password.empty()) {
    const std::string up = upper_utf8(special_password);
    inst.spec_hash = hash_secret(up);
    if (inst.spec_hash.empty()) throw std::bad_alloc();
    // Counted after upper-casing and in characters, not bytes, to match the way
    // check_special_password measures: ŻÓŁW counts 4, though it takes 7 bytes.
    inst.spec_len = static_cast<int>(utf8_length(up));
  }
  return inst;
}

bool installation_exists(const std::string& start_folder) {
  std::error_code ec;
  return std::filesystem::is_regular_file(fs_path(inst_path(start_folder)), ec);
}

Status read_installation(const std::string& start_folder, Installation& out) {
  MemRecord rec;
  Status s = read_mem_file(inst_path(start_folder), kKind, rec);
  if (!s.ok()) return s;
  Installation inst;
  struct TextField {
    const char* name;
    std::string* target;
  };
  const TextField texts[] = {{"line_adr1", &inst.line_adr1},   {"line_adr2", &inst.line_adr2},
                             {"line_adr3", &inst.line_adr3},   {"line_biuro", &inst.line_biuro},
                             {"line_haslo", &inst.haslo_hash}, {"line_spec_haslo", &inst.spec_hash}};
  for (const auto& f : texts) {
    const MemValue* v = rec.find(f.name);
    if (!v) continue;
    if (v->type != MemType::text) return damaged(std::string("zmienna ") + f.name + " nie jest tekstem");
    *f.target = v->text;
  }
  // Refused here, since a damaged hash would otherwise show up only as a password that does not
  // match.
  if (!inst.haslo_hash.empty() && !looks_like_hash(inst.haslo_hash))
    return damaged("zmienna line_haslo nie jest skrótem hasła");
  if (!inst.spec_hash.empty() && !looks_like_hash(inst.spec_hash))
    return damaged("zmienna line_spec_haslo nie jest skrótem hasła");
  if (const MemValue* v = rec.find("line_spec_len")) {
    auto n = v->as_int();
    if (!n || *n < 0 || *n > kMaxSpecLen) return damaged("zmienna line_spec_len ma niedozwoloną wartość");
    inst.spec_len = static_cast<int>(*n);
  }
  // A hash with length 0 gives false != true, a length of 6 without a hash gives true != false;
  // either is refused.
  if (inst.spec_hash.empty() != (inst.spec_len == 0))
    return damaged("skrót i długość hasła specjalnego nie zgadzają się");
  out = std::move(inst);
  return Status::Ok();
}

Status write_installation(const std::string& start_folder, const Installation& inst) {
  MemRecord rec;
  rec.kind = kKind;
  rec.set("line_adr1", MemValue::of_text(inst.line_adr1));
  rec.set("line_adr2", MemValue::of_text(inst.line_adr2));
  rec.set("line_adr3", MemValue::of_text(inst.line_adr3));
  rec.set("line_biuro", MemValue::of_text(inst.line_biuro));
  rec.set("line_haslo", MemValue::of_text(inst.haslo_hash));
  rec.set("line_spec_haslo", MemValue::of_text(inst.spec_hash));
  // Without a hash the length goes out as 0, or read_installation would refuse the file for the
  // mismatch.
  rec.set("line_spec_len", MemValue::of_int(inst.spec_hash.empty() ? 0 : inst.spec_len));
  return write_mem_file(inst_path(start_folder), rec);
}

void apply_installation(const Installation& inst, ProgramState& st) {
  st.line_adr1 = inst.line_adr1;
  st.line_adr2 = inst.line_adr2;
  st.line_adr3 = inst.line_adr3;
  st.line_biuro = inst.line_biuro;
  st.line_haslo = inst.haslo_hash;
  st.line_spec_haslo = inst.spec_hash;
  st.line_spec_len = inst.spec_hash.empty() ? 0 : inst.spec_len;
}

bool check_general_password(const ProgramState& st, std::string_view typed) {
  if (st.line_haslo.empty() || typed.empty()) return false;
  return verify_secret(st.line_haslo, upper_utf8(typed));
}

// With a stored length of 6, eight typed characters are cut to the first 6 and those are verified;
// five are refused before the costly hashing.
bool check_special_password(const ProgramState& st, std::string_view typed) {
  if (st.line_spec_haslo.empty() || st.line_spec_len <= 0) return false;
  const std::string up = upper_utf8(typed);
  const auto len = static_cast<std::size_t>(st.line_spec_len);
  if (utf8_length(up) < len) return false;
  return verify_secret(st.line_spec_haslo, utf8_left(up, len));
}

namespace {
std::string join_trimmed(const std::string& a, const std::string& b, const std::string& c) {
  return trim(a) + " " + trim(b) + " " + trim(c);
}
}  // namespace

// When the flag is "1" and at least one foa line is not blank, the served company fills main_adr
// and the installation's own lines move to bri_adr. Otherwise the own lines are main_adr.
void compute_company_line(ProgramState& st) {
  const bool served =
      st.line_biuro == "1" && !(trim(st.foa_adr1).empty() && trim(st.foa_adr2).empty() && trim(st.foa_adr3).empty());
  if (!served) {
    st.main_adr = join_trimmed(st.line_adr1, st.line_adr2, st.line_adr3);
    // Cleared so that a value from an earlier call, made while a company was served, does not
    // stay.
    st.bri_adr.clear();
  } else {
    st.main_adr = join_trimmed(st.foa_adr1, st.foa_adr2, st.foa_adr3);
    st.bri_adr = join_trimmed(st.line_adr1, st.line_adr2, st.line_adr3);
  }
}

}  // namespace irv
