/*
 * Resets the has_ variables by copying them from a freshly built ProgramState, so their defaults
 * are written only in the header.
 */
#include "common/program_state.h"

namespace irv {

void ProgramState::reset_user() {
  // A has_ variable added to the struct must be added to this list too, or it survives the reset.
  ProgramState d;
  has_imie = d.has_imie;
  has_nazwisko = d.has_nazwisko;
  has_status = d.has_status;
  has_user = d.has_user;
  has_folder = d.has_folder;
  has_prac = d.has_prac;
  has_kasa = d.has_kasa;
  has_etat = d.has_etat;
  has_serwis = d.has_serwis;
  has_magazyn = d.has_magazyn;
  has_fol_prt = d.has_fol_prt;
}

}  // namespace irv
