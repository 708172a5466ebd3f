#pragma once
// Command lines written where others may read them (a failed start's note in the role's log, which the
// page shows) carry no password: a pool engine's arguments hold the user's pool password.
#include <string>
#include <string_view>
#include <vector>

namespace talvo {

// What stands in a written command line where a password was.
inline constexpr const char* kHiddenPassword = "<password>";

// `args` with every password replaced by kHiddenPassword: the argument after a password option ("--pass",
// "--password", "-pwd", any option whose name holds "pass"), the value of one written with "="
// ("--pass=x"), the password part of a URL's user information ("stratum+tcp://user:x@host"), and
// `password` (the value the user gave, when known) wherever it stands ("-p hunter2", "x,hunter2").
std::vector<std::string> with_passwords_hidden(std::vector<std::string> args, std::string_view password = {});

}  // namespace talvo
