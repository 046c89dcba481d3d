/*
 * Describes each settings file as a table of names bound to members of the program state, and uses
 * that one table for both reading and writing. Restoring checks a record against the table on a
 * copy of the state, then moves the file's variables into the caller's state; saving builds a
 * record from the state and writes it. The locked update joins the two under a file lock: restore
 * into a copy, let the caller change it, save it, and only then replace the caller's state.
 */
#include "common/settings_files.h"

#include <filesystem>
#include <limits>
#include <variant>
#include <vector>

#include "common/file_lock.h"
#include "common/mem_file.h"
#include "common/paths.h"

namespace irv {

namespace {

struct TextVar {
  std::string ProgramState::*member;
};
// Both limits are inclusive and are tested on restore only; saving writes the member as it stands.
// Left out, they span the whole range of int.
struct IntVar {
  int ProgramState::*member;
  int min = std::numeric_limits<int>::min();
  int max = std::numeric_limits<int>::max();
};
struct BoolVar {
  bool ProgramState::*member;
};
// A product constant written for the reader's information; on restore it is type-checked and
// left as it is.
struct ConstText {
  const char* value;
};

// The name is the key in the file, so changing it here makes restore pass over the value in files
// already written.
struct Var {
  const char* name;
  std::variant<TextVar, IntVar, BoolVar, ConstText> kind;
};

struct FileDef {
  const char* file_name;
  const char* kind;  // header word
  std::vector<Var> vars;
};

// The tables are static: they are built on the first call, whichever file it asks for, and the
// returned reference stays valid afterwards. A variable added to a table is restored and saved
// with no further code.
const FileDef& def(MemFile f) {
  using S = ProgramState;
  static const FileDef win_irv{"WIN_IRV.MEM", "WIN_IRV", {{"sys_dir", TextVar{&S::sys_dir}}}};
  static const FileDef foa{
      "FOA.MEM",
      "FOA",
      {{"foa_adr1", TextVar{&S::foa_adr1}}, {"foa_adr2", TextVar{&S::foa_adr2}}, {"foa_adr3", TextVar{&S::foa_adr3}}}};
  static const FileDef version{"VERSION.MEM",
                               "VERSION",
                               {{"ver_nr", TextVar{&S::ver_nr}},
                                {"ver_dat", TextVar{&S::ver_dat}},
                                {"ver_sys", ConstText{irv::ver_sys}},
                                {"ver_opis", ConstText{irv::ver_opis}}}};
  static const FileDef scr{"SCR.MEM",
                           "SCR",
                           {{"scr_h", IntVar{&S::scr_h}},
                            {"scr_w", IntVar{&S::scr_w}},
                            {"scr_t", IntVar{&S::scr_t}},
                            {"scr_l", IntVar{&S::scr_l}}}};
  // A month or year out of range would make every period date impossible: such a file is
  // treated as damaged.
  static const FileDef miesiac{"MIESIAC.MEM",
                               "MIESIAC",
                               {{"mm_miesiac", IntVar{&S::mm_miesiac, 1, 12}},
                                {"mm_rok", IntVar{&S::mm_rok, 1000, 9998}},
                                {"mm_rok_rej", BoolVar{&S::mm_rok_rej}}}};
  static const FileDef ulm{"ULM.MEM", "ULM", {{"ulm_pth", TextVar{&S::ulm_pth}}, {"ulm_typ", IntVar{&S::ulm_typ}}}};
  static const FileDef wyp{"WYP.MEM", "WYP", {{"wyp_pth", TextVar{&S::wyp_pth}}, {"wyp_typ", TextVar{&S::wyp_typ}}}};
  // Document counters never go below zero; the upper bound keeps "counter + 1" representable.
  static const FileDef num_par{"NUM_PAR.MEM",
                               "NUM_PAR",
                               {{"enum_ot", IntVar{&S::enum_ot, 0, 999999999}},
                                {"enum_zw", IntVar{&S::enum_zw, 0, 999999999}},
                                {"enum_wz", IntVar{&S::enum_wz, 0, 999999999}},
                                {"enum_bo", IntVar{&S::enum_bo, 0, 999999999}}}};
  static const FileDef flt{"FLT.MEM",
                           "FLT",
                           {{"flt_nu", TextVar{&S::flt_nu}},
                            {"flt_um", TextVar{&S::flt_um}},
                            {"flt_wc", TextVar{&S::flt_wc}},
                            {"flt_nw", TextVar{&S::flt_nw}},
                            {"flt_st", TextVar{&S::flt_st}},
                            {"flt_kr", TextVar{&S::flt_kr}},
                            {"flt_dz", TextVar{&S::flt_dz}}}};
  switch (f) {
    case MemFile::win_irv: return win_irv;
    case MemFile::foa: return foa;
    case MemFile::version: return version;
    case MemFile::scr: return scr;
    case MemFile::miesiac: return miesiac;
    case MemFile::ulm: return ulm;
    case MemFile::wyp: return wyp;
    case MemFile::num_par: return num_par;
    case MemFile::flt: return flt;
  }
  // Every enumerator has its case above, so this is reached only by a value cast from outside the
  // enumeration.
  return win_irv;
}

// Names the file, the variable and both types, so that the message alone shows which entry is
// damaged.
Status wrong_type(const FileDef& d, const Var& v, MemType expected, const MemValue& got) {
  return Status::Error(Cond::bad_format, std::string("Odczyt pliku ") + d.file_name,
                       std::string("Plik ") + d.file_name + " jest uszkodzony: zmienna " + v.name + " ma typ " +
                           mem_type_name(got.type) + ", oczekiwano: " + mem_type_name(expected));
}

}  // namespace

const char* mem_file_name(MemFile f) { return def(f).file_name; }

std::string mem_path(MemFile f, const std::string& folder) {
  return folder.empty() ? std::string(def(f).file_name) : path_join(folder, def(f).file_name);
}

bool mem_exists(MemFile f, const std::string& folder) {
  // With an error code the check does not throw: a path that cannot be examined counts as no file,
  // and so does a folder of that name.
  std::error_code ec;
  return std::filesystem::is_regular_file(fs_path(mem_path(f, folder)), ec);
}

Status restore_mem(MemFile f, const std::string& folder, ProgramState& st) {
  const FileDef& d = def(f);
  MemRecord rec;
  Status s = read_mem_file(mem_path(f, folder), d.kind, rec);
  if (!s.ok()) return s;

  // Everything is checked before anything is applied: a damaged file leaves the state whole.
  ProgramState next = st;
  for (const Var& v : d.vars) {
    const MemValue* val = rec.find(v.name);
    if (!val) continue;  // a variable the file lacks keeps its value
    if (const auto* t = std::get_if<TextVar>(&v.kind)) {
      if (val->type != MemType::text) return wrong_type(d, v, MemType::text, *val);
      next.*(t->member) = val->text;
    } else if (std::holds_alternative<ConstText>(v.kind)) {
      // Only the type counts here: a file holding another text for ver_sys is accepted, and the
      // text is dropped.
      if (val->type != MemType::text) return wrong_type(d, v, MemType::text, *val);
    } else if (const auto* b = std::get_if<BoolVar>(&v.kind)) {
      if (val->type != MemType::logical) return wrong_type(d, v, MemType::logical, *val);
      next.*(b->member) = val->logical;
    } else if (const auto* n = std::get_if<IntVar>(&v.kind)) {
      if (val->type != MemType::number) return wrong_type(d, v, MemType::number, *val);
      auto i = val->as_int();
      // The range is tested before the cast to int, so the cast cannot lose digits. A month of 13
      // in MIESIAC.MEM exceeds the limit of 12, and the function returns with `st` untouched.
      if (!i || *i < n->min || *i > n->max)
        return Status::Error(Cond::bad_format, std::string("Odczyt pliku ") + d.file_name,
                             std::string("Plik ") + d.file_name + " jest uszkodzony: zmienna " + v.name +
                                 " ma niedozwoloną wartość " + val->number.to_string());
      next.*(n->member) = static_cast<int>(*i);
    }
  }
  // Only this file's variables differ between `next` and `st`.
  for (const Var& v : d.vars) {
    // A ConstText matches none of these branches, as it has no member to set. Texts can be moved
    // out because `next` is not used again.
    if (const auto* t = std::get_if<TextVar>(&v.kind))
      st.*(t->member) = std::move(next.*(t->member));
    else if (const auto* b = std::get_if<BoolVar>(&v.kind))
      st.*(b->member) = next.*(b->member);
    else if (const auto* n = std::get_if<IntVar>(&v.kind))
      st.*(n->member) = next.*(n->member);
  }
  return Status::Ok();
}

Status save_mem(MemFile f, const std::string& folder, const ProgramState& st) {
  const FileDef& d = def(f);
  // The record starts empty, so a name present in the old file but not in the table is gone after
  // saving.
  MemRecord rec;
  rec.kind = d.kind;
  for (const Var& v : d.vars) {
    if (const auto* t = std::get_if<TextVar>(&v.kind))
      rec.set(v.name, MemValue::of_text(st.*(t->member)));
    else if (const auto* c = std::get_if<ConstText>(&v.kind))
      rec.set(v.name, MemValue::of_text(c->value));
    else if (const auto* b = std::get_if<BoolVar>(&v.kind))
      rec.set(v.name, MemValue::of_logical(st.*(b->member)));
    else if (const auto* n = std::get_if<IntVar>(&v.kind))
      rec.set(v.name, MemValue::of_int(st.*(n->member)));
  }
  return write_mem_file(mem_path(f, folder), rec);
}

Status update_mem_locked(MemFile f, const std::string& folder, ProgramState& st,
                         const std::function<Status(ProgramState&)>& change, int timeout_ms) {
  const std::string path = mem_path(f, folder);
  FileLock lock;
  // The lock has to come before the read. If two stations both read 7 and each added one, both
  // would take 8; with the lock the second reads 8 and takes 9.
  Status s = FileLock::lock_for(lock_file_for(path), timeout_ms, lock);
  if (!s.ok()) return s;
  // Work on a copy, so that a failure anywhere leaves the caller's state as it was.
  ProgramState next = st;
  s = restore_mem(f, folder, next);
  // When the file is missing, `next` still holds the caller's values; `change` works on those and
  // the save creates the file.
  if (!s.ok() && s.cond() != Cond::not_found) return s;
  s = change(next);
  if (!s.ok()) return s;
  s = save_mem(f, folder, next);
  if (!s.ok()) return s;
  // The whole copy is handed over, so whatever `change` did to variables outside this file's group
  // also reaches the caller, though it was not written to the file.
  st = std::move(next);
  return Status::Ok();
}

}  // namespace irv
