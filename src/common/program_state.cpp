/*
 * Keeps the callbacks told about a changed working month and resets the user variables. Listening
 * returns a subscription holding a number and a weak pointer to the list, and cancelling removes
 * the entry with that number. Numbers start at 1, so 0 marks a subscription that holds nothing.
 */
#include "common/program_state.h"

#include <algorithm>

namespace irv {

MonthListeners::Subscription& MonthListeners::Subscription::operator=(Subscription&& o) noexcept {
  if (this != &o) {
    // The entry held so far goes first; once its number is overwritten nothing could remove it.
    cancel();
    owner_ = std::move(o.owner_);
    id_ = std::exchange(o.id_, 0);
  }
  return *this;
}

void MonthListeners::Subscription::cancel() {
  if (id_ == 0) return;
  if (std::shared_ptr<MonthListeners> o = owner_.lock()) o->remove(id_);
  id_ = 0;
}

MonthListeners::Subscription MonthListeners::listen(const std::shared_ptr<MonthListeners>& owner,
                                                    std::function<void()> fn) {
  if (!owner) return {};
  const int id = ++owner->next_;
  owner->fns_.emplace_back(id, std::move(fn));
  return Subscription(owner, id);
}

void MonthListeners::notify() const {
  // A listener may close a window (and so stop listening) while it is told: each one still
  // listening is called once, the ones gone are not.
  std::vector<int> ids;
  for (const auto& e : fns_) ids.push_back(e.first);
  for (int id : ids) {
    const auto it = std::find_if(fns_.begin(), fns_.end(), [id](const auto& e) { return e.first == id; });
    if (it == fns_.end() || !it->second) continue;
    // Called through a copy, since the callback may cancel its own subscription and so destroy the
    // stored function while it runs.
    const std::function<void()> fn = it->second;
    fn();
  }
}

void MonthListeners::remove(int id) {
  std::erase_if(fns_, [id](const auto& e) { return e.first == id; });
}

void ProgramState::reset_user() {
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
