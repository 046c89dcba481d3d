#include "users/password.h"

#include <sodium.h>

#include <array>

#include "common/codepage.h"
#include "data/schema.h"

namespace irv {

static_assert(kProtectedPasswordMaxLength <= static_cast<std::size_t>(data::kPaswordWidth),
              "the protected form must fit KODY.pasword");

namespace {

// The static makes `sodium_init` run once, on first use, even with several threads; a failure is
// remembered and not retried. A result of 1 means libsodium was already set up and counts as
// ready.
bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Decodes one UTF-8 sequence strictly; false for anything malformed, overlong or a surrogate.
bool decode_utf8(std::string_view s, std::size_t& i, char32_t& cp) {
  const auto c = static_cast<unsigned char>(s[i]);
  // The lead byte gives the length: 0xC5 >> 5 is 6, so two bytes, and 0xC5 0x82 becomes (5 << 6) |
  // 2 = 0x142, `ł`. A stray continuation byte matches no case and gives 0.
  std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return false;
  cp = len == 1 ? c : len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
  for (std::size_t k = 1; k < len; ++k) {
    const auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (cc & 0x3Fu);
  }
  // Indexed by length: the smallest code that needs that many bytes. 0xC0 0x80 decodes to 0, below
  // 0x80, and is refused as overlong.
  static constexpr std::array<char32_t, 5> kMin = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  i += len;
  return true;
}

// Printable text of at most `max_chars` characters: no control characters (C0, DEL, C1), which
// is also what the undefined Windows-1250 codes turn into.
bool printable_within(std::string_view s, std::size_t max_chars) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    if (!decode_utf8(s, i, cp)) return false;
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
    if (++n > max_chars) return false;
  }
  return true;
}

std::string_view trim_view(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The text a password is hashed and compared as.
void normalise(std::string_view typed, SecretText& out) {
  SecretText trimmed(trim_view(typed));
  out.str() = upper_utf8(trimmed.str());
}

bool well_formed_hash(std::string_view h) {
  constexpr std::string_view prefix = crypto_pwhash_argon2id_STRPREFIX;
  // `crypto_pwhash_STRBYTES` counts the closing NUL, so the text must be shorter than that. The
  // loop below also shuts out embedded NULs, which would cut the hash short at `c_str()` in
  // `decr_pas`.
  if (h.size() >= crypto_pwhash_STRBYTES || h.substr(0, prefix.size()) != prefix) return false;
  for (char ch : h)
    if (ch <= ' ' || ch > '~') return false;
  return true;
}

}  // namespace

StoredPassword classify_stored_password(std::string_view stored) {
  const std::string_view v = trim_view(stored);
  if (v.empty()) return StoredPassword::none;
  // A protected form is far longer than any clear value, so a short value that happens to begin
  // with the marker is still the earlier edition's clear password.
  if (v.size() > kPasswordMaxLength && v.substr(0, kProtectedPasswordMarker.size()) == kProtectedPasswordMarker)
    return well_formed_hash(v.substr(kProtectedPasswordMarker.size())) ? StoredPassword::protected_form
                                                                       : StoredPassword::unreadable;
  return printable_within(v, kPasswordMaxLength) ? StoredPassword::clear_text : StoredPassword::unreadable;
}

bool password_length_ok(std::string_view typed) {
  // Anything that is not text cannot be typed either.
  std::size_t n = 0;
  for (std::size_t i = 0; i < typed.size();) {
    char32_t cp = 0;
    if (!decode_utf8(typed, i, cp)) return false;
    ++n;
  }
  // Outer blanks count, since nothing has been trimmed yet. An empty text passes; the callers here
  // refuse it after `normalise`.
  return n <= kPasswordMaxLength;
}

Status protect_password(std::string_view typed, std::string& out) {
  if (!password_length_ok(typed))
    return Status::Error(Cond::invalid_argument, "zapis hasła",
                         "hasło może mieć najwyżej " + std::to_string(kPasswordMaxLength) + " znaków");
  SecretText text;
  normalise(typed, text);
  if (text.str().empty()) return Status::Error(Cond::invalid_argument, "zapis hasła", "hasło jest puste");
  if (!sodium_ready()) return Status::Error(Cond::unsupported, "zapis hasła", "biblioteka libsodium niedostępna");

  // libsodium draws a new salt per call, so two hashes of one password differ and have to be
  // checked with its verify function, not compared. It writes a NUL-terminated string, which is
  // how `+=` below finds the end.
  std::array<char, crypto_pwhash_STRBYTES> hash{};
  if (crypto_pwhash_str(hash.data(), text.str().data(), text.str().size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return Status::Error(Cond::io_error, "zapis hasła", "brak pamięci na wyliczenie skrótu hasła");
  std::string result(kProtectedPasswordMarker);
  result += hash.data();
  if (result.size() > kProtectedPasswordMaxLength)
    return Status::Error(Cond::too_wide, "zapis hasła", "skrót hasła nie mieści się w polu pasword");
  out = std::move(result);
  return Status::Ok();
}

PasswordMatch decr_pas(std::string_view typed, std::string_view stored) {
  // Nothing longer than an entry accepts was ever stored; this also bounds the hashing work.
  if (!password_length_ok(typed)) return PasswordMatch::no_match;
  const std::string_view v = trim_view(stored);
  switch (classify_stored_password(v)) {
    case StoredPassword::none:
    case StoredPassword::unreadable: return PasswordMatch::no_match;
    case StoredPassword::clear_text: {
      SecretText a, b;
      normalise(typed, a);
      normalise(v, b);
      if (a.str().empty() || a.str().size() != b.str().size() ||
          sodium_memcmp(a.str().data(), b.str().data(), a.str().size()) != 0)
        return PasswordMatch::no_match;
      return PasswordMatch::match_needs_upgrade;
    }
    case StoredPassword::protected_form: {
      if (!sodium_ready()) return PasswordMatch::no_match;
      const std::string hash(v.substr(kProtectedPasswordMarker.size()));
      SecretText text;
      normalise(typed, text);
      if (text.str().empty()) return PasswordMatch::no_match;
      if (crypto_pwhash_str_verify(hash.c_str(), text.str().data(), text.str().size()) != 0)
        return PasswordMatch::no_match;
      return crypto_pwhash_str_needs_rehash(hash.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                            crypto_pwhash_MEMLIMIT_INTERACTIVE) == 0
                 ? PasswordMatch::match
                 : PasswordMatch::match_needs_upgrade;
    }
  }
  return PasswordMatch::no_match;
}

void wipe_secret(std::string& s) {
  // The bytes go before `clear()`, which resets the length but need not overwrite anything;
  // `sodium_memzero` is not optimised away.
  if (!s.empty()) sodium_memzero(s.data(), s.size());
  s.clear();
}

}  // namespace irv
