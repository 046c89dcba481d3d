// The program-wide variables under their own names, created at start-up with their defaults and
// passed to whoever needs them. No other mutable globals.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/date.h"
#include "common/mem_file.h"
#include "common/paths.h"

namespace irv {

// Product constants.
inline constexpr const char* ap_name = "Kelmor-IRV";
inline constexpr const char* ap_ver = "v.1.20f";
inline constexpr const char* ap_ver_data = "2024.03.14";
inline constexpr const char* glob_sys = "IRV";
inline constexpr const char* ver_sys = "IRV";
inline constexpr const char* ver_opis = "Ewidencja środków trwałych";

// What the start entry needs of the main register window while it is open.
class MainWindowHandle {
 public:
  virtual ~MainWindowHandle() = default;
  // Moves the focus to the window's "Koniec pracy" button.
  virtual void focus_end_button() = 0;
  // Before the program ends with the window open: asks about values typed and not saved and
  // closes the windows opened from it; false when the user goes on working.
  virtual bool prepare_end() { return true; }
};

// Whoever shows the working month (a window's header) listens here. A service that finds that
// another station moved the month takes the month into the state and tells the listeners; the
// screens only redraw what they show of it. Every copy of a state shares its listeners.
class MonthListeners {
 public:
  // Stops listening when it is destroyed.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(std::weak_ptr<MonthListeners> owner, int id) : owner_(std::move(owner)), id_(id) {}
    Subscription(Subscription&& o) noexcept : owner_(std::move(o.owner_)), id_(std::exchange(o.id_, 0)) {}
    Subscription& operator=(Subscription&& o) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }
    void cancel();

   private:
    std::weak_ptr<MonthListeners> owner_;
    int id_ = 0;
  };

  // `fn` is called after the state's working month was changed to another station's month.
  static Subscription listen(const std::shared_ptr<MonthListeners>& owner, std::function<void()> fn);
  void notify() const;

 private:
  void remove(int id);
  std::vector<std::pair<int, std::function<void()>>> fns_;
  int next_ = 0;
};

struct ProgramState {
  // Folders.
  std::string cur_dir;  // start folder (common/start_folder.h), holds WIN_IRV.MEM
  std::string sys_dir;  // working folder as configured
  std::string p_main;   // working folder as the program's current folder

  // Version that last verified the database (VERSION.MEM).
  std::string ver_nr = ap_ver;
  std::string ver_dat = ap_ver_data;

  // Logged-in user.
  std::string has_imie = "Czerwony";
  std::string has_nazwisko = "Kapturek";
  std::string has_status = "AKSZDR";
  std::string has_user = "demo";
  std::string has_folder = default_has_folder();  // "c:\\" on Windows
  int has_prac = 0;
  int has_kasa = 1;
  int has_etat = 100;
  std::string has_serwis;
  std::string has_magazyn;
  std::string has_fol_prt;
  // Settings of the suite's other programs kept in the user's base folder (FISK.MEM, LOGO.MEM),
  // loaded at login as they are; nothing in this program reads their variables.
  MemRecord fisk_vars, logo_vars;
  // The company name line the printouts' heading uses, set at login.
  std::string mb_logo1, mb_logo3;

  // Installation settings: the company lines, the office flag, the general password (only its
  // salted one-way hash) and the special password of the command window (hash and length).
  std::string line_adr1, line_adr2, line_adr3;
  std::string line_biuro;
  std::string line_haslo;       // hash of the upper-cased general password; empty: none set
  std::string line_spec_haslo;  // hash of the upper-cased special password; empty: none set
  int line_spec_len = 0;        // number of characters the special password has

  // Served company (office mode), FOA.MEM.
  std::string foa_adr1 = "\"Baba Jaga\" Sp.z o.o.";
  std::string foa_adr2 = "00-666 Ciemny Las";
  std::string foa_adr3 = "ul.Jasia i Małgosi 13";
  std::string main_adr;
  std::string bri_adr;

  // Working month, MIESIAC.MEM.
  int mm_miesiac = 1;
  int mm_rok = 2024;
  bool mm_rok_rej = false;
  // Period dates fixed at start-up from the working month.
  Date dat_1;
  Date dat_2;
  // Told when the working month above was taken from MIESIAC.MEM because another station moved it.
  std::shared_ptr<MonthListeners> month_listeners = std::make_shared<MonthListeners>();

  // Posting export, ULM.MEM.
  std::string ulm_pth = default_ulm_pth();  // "c:\\dekrety" on Windows
  int ulm_typ = 1;
  // Employee records of the personnel module, WYP.MEM.
  std::string wyp_pth;
  std::string wyp_typ;
  // Last numbers of the four document kinds, NUM_PAR.MEM.
  int enum_ot = 0, enum_zw = 0, enum_wz = 0, enum_bo = 0;
  // Report filters, FLT.MEM.
  std::string flt_nu = "T";
  std::string flt_um = "T";
  std::string flt_wc = "N";
  std::string flt_nw = "T";
  std::string flt_st = "?";
  std::string flt_kr = "?\?\?-?\?\?\?-?\?";  // "???-????-??", escaped: "??-" is a trigraph
  std::string flt_dz = "????";

  // Table access layer and error handling.
  bool glob_err = true;
  std::string glob_file;
  std::string glob_open = "NOSELECT";
  int glob_elp = 0;
  std::string err_info;
  bool rep_this = false;

  std::string glob_dz;  // code chosen in the class or department dictionary
  int glob_ktr = 0;     // employee chosen in the employee register
  MainWindowHandle* main_obj = nullptr;

  // Frame geometry, SCR.MEM.
  int scr_h = 60, scr_w = 750, scr_t = 100, scr_l = 10;

  // The user variables back to their defaults (at start-up, before the login).
  void reset_user();
};

}  // namespace irv
