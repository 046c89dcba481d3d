// The commands run in the command window, in the order they were run, and the completion the
// window offers on its completion key only: the newest command run that begins with what is
// typed. Enter never completes; it runs the text as it stands.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace irv::console {

class CommandHistory {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  void add(std::string command) { commands_.push_back(std::move(command)); }
  const std::vector<std::string>& commands() const { return commands_; }

  // The newest command before index `before` (commands().size() for all of them) that begins
  // with `typed`, the letter case of A-Z aside, and is longer than it; npos when there is none.
  // Asked again with the index it answered, it gives the next older one.
  std::size_t complete(std::string_view typed, std::size_t before) const;

 private:
  std::vector<std::string> commands_;
};

}  // namespace irv::console
