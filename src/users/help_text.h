// The texts of the help window `krx_help`, by topic code. This system knows one topic, "HASLA"
// (logins, passwords and rights of the users).
#pragma once

#include <string>
#include <string_view>

namespace irv {

inline constexpr const char* kHelpCaption = "Informacje pomocnicze";
inline constexpr const char* kHelpUnknownTopic = "Brak informacji na podany temat...";

// The heading of a topic; empty for a topic without help.
std::string krx_help_heading(std::string_view topic);
// The text of a topic; kHelpUnknownTopic for one without help. The code is compared without
// regard to letter case and surrounding blanks.
std::string krx_help_text(std::string_view topic);

}  // namespace irv
