#pragma once
// Command lines written where others may read them (a failed start's note in the role's log, which the
// page shows) carry no password: a pool engine's arguments hold the user's pool password.
#include <string>
#include <vector>

namespace talvo {

// What stands in a written command line where a password was.
inline constexpr const char* kHiddenPassword = "<password>";

// `args` with every password replaced by kHiddenPassword: the argument after a password option ("--pass",
// "--password", "-pwd", any option whose name holds "pass"), the value of one written with "="
// ("--pass=x"), and the password part of a URL's user information ("stratum+tcp://user:x@host").
std::vector<std::string> with_passwords_hidden(std::vector<std::string> args);

}  // namespace talvo
