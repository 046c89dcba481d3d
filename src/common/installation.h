// Installation settings that no screen of the program changes: the company lines, the office
// flag, the general password and the special password of the command window. Kept in one file
// beside WIN_IRV.MEM in the start folder; the passwords only as salted one-way hashes.
#pragma once

#include <string>
#include <string_view>

#include "common/program_state.h"
#include "common/status.h"

namespace irv {

inline constexpr const char* kInstallationFile = "IRV_INST.MEM";

struct Installation {
  std::string line_adr1, line_adr2, line_adr3;
  std::string line_biuro;  // "1": accounting office
  std::string haslo_hash;  // general password; empty: none set
  std::string spec_hash;   // special password; empty: none set
  int spec_len = 0;
};

// Hashes the passwords (upper-cased; the special one together with its length). An empty password
// stays unset. Throws std::bad_alloc when the hashing cannot get its working memory (64 MiB).
Installation make_installation(std::string adr1, std::string adr2, std::string adr3, std::string biuro,
                               std::string_view general_password, std::string_view special_password);

bool installation_exists(const std::string& start_folder);
// Missing: Cond::not_found; damaged or foreign: Cond::bad_format; nothing applied either way.
Status read_installation(const std::string& start_folder, Installation& out);
Status write_installation(const std::string& start_folder, const Installation& inst);
// Copies the lines, the flag and the hashes into the program state.
void apply_installation(const Installation& inst, ProgramState& st);

// main_adr and bri_adr from the company lines, the office flag and the served company.
void compute_company_line(ProgramState& st);

// A salted one-way hash (Argon2id, libsodium's crypto_pwhash_str at the interactive limits) of
// the text as given; empty when the hashing cannot get its working memory.
std::string hash_secret(std::string_view text);
// True when `text` hashes to `hash`; false for an empty or malformed hash.
bool verify_secret(const std::string& hash, std::string_view text);

// The typed text upper-cased must match the general password exactly (no trimming: a missing or
// an extra character, blanks included, does not match). False when none is set.
bool check_general_password(const ProgramState& st, std::string_view typed);
// The typed text, upper-cased, must begin with the special password: that many leading
// characters are hashed and verified. False when none is set or the text is shorter.
bool check_special_password(const ProgramState& st, std::string_view typed);

}  // namespace irv
