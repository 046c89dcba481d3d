// Users' passwords as KODY's `pasword` keeps them: a salted one-way hash (Argon2id) of the
// trimmed, upper-cased password behind a short marker, never the password itself. Values written
// by the earlier edition in clear are still recognised so that their owners can log in once and
// have them replaced by the protected form.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/status.h"

namespace irv {

// A password has at most this many characters; the password and repeat entries accept no more.
inline constexpr std::size_t kPasswordMaxLength = 12;

// Marks the protected form, so that it is never taken for a clear value of the earlier edition.
inline constexpr std::string_view kProtectedPasswordMarker = "#A2$";

// Length of the libsodium string at the limits we use: "$argon2id$v=19$m=65536,t=2,p=1$",
// 22 characters of salt, "$", 43 characters of hash.
inline constexpr std::size_t kArgon2idInteractiveLength = 97;

// Characters (all ASCII) of the longest protected form `protect_password` makes; `pasword`
// must be at least this wide.
inline constexpr std::size_t kProtectedPasswordMaxLength = kProtectedPasswordMarker.size() + kArgon2idInteractiveLength;

// What a stored `pasword` holds.
enum class StoredPassword {
  none,            // empty (or blanks only): the user has not set a password yet
  protected_form,  // the marker and a well-formed Argon2id string
  clear_text,      // the earlier edition's clear value: printable, at most 12 characters
  unreadable,      // anything else; never accepted
};

// REQUIRES: `stored` is the field's text in UTF-8 (blank padding allowed).
StoredPassword classify_stored_password(std::string_view stored);

// Whether a text may be typed as a password: at most kPasswordMaxLength characters (UTF-8).
bool password_length_ok(std::string_view typed);

// The protected form of a typed password (trimmed and upper-cased first, Polish letters
// included). An empty (blanks only) or too long password is refused with
// Cond::invalid_argument; `out` is untouched on failure. Costs one Argon2id hash (~0.2 s).
Status protect_password(std::string_view typed, std::string& out);

enum class PasswordMatch {
  no_match,
  match,
  // Matched a clear value of the earlier edition (or a hash made with weaker limits): the caller
  // stores protect_password(typed) in its place during this login.
  match_needs_upgrade,
};

// Whether the typed password matches the stored value: the protected form is verified
// against the trimmed, upper-cased text; a clear value is compared with both texts trimmed and
// upper-cased. An empty or unreadable stored value never matches.
PasswordMatch decr_pas(std::string_view typed, std::string_view stored);

// Overwrites the characters of a string holding a password and empties it.
void wipe_secret(std::string& s);

// Holds a copy of a password for as long as it is needed and wipes it when it goes.
class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string_view s) : s_(s) {}
  ~SecretText() { wipe_secret(s_); }
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;

  std::string& str() { return s_; }
  const std::string& str() const { return s_; }

 private:
  std::string s_;
};

}  // namespace irv
