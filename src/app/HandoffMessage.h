// What a later start of the program tells the running copy: the files it was
// given, which the running copy adds as a drop of them would be. Any process of
// this user can connect to the running copy, so a message is untrusted input
// and is taken whole or not at all:
//
//   "orbisk-files 1 <count>\n", then <count> absolute file names, each ended
//   by a NUL byte, and nothing after them.
//
// File names are bytes (not necessarily UTF-8) and travel as they are. The
// running copy answers a message it takes with kHandoffReply.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orbisk {

// The bounds of one message: a file manager's selection fits easily, while a
// runaway sender cannot make the running copy hold or probe without end.
inline constexpr size_t kHandoffMaxFiles = 10000;
inline constexpr size_t kHandoffMaxBytes = 4 * 1024 * 1024;
inline constexpr size_t kHandoffMaxNameBytes = 4095;  // the longest path the system resolves, less its NUL

inline constexpr std::string_view kHandoffReply = "ok\n";

// The message for these files; nothing when a name is not one the running copy
// would take (empty, relative, too long, holding a NUL) or the list is empty or
// beyond the bounds.
std::optional<std::string> EncodeHandoff(const std::vector<std::string>& files);

// The files of a whole message, in order; nothing when any part of it is not as
// described above.
std::optional<std::vector<std::string>> DecodeHandoff(std::string_view message);

// The files named on a command line, as absolute names: a relative name is
// taken from workingFolder (dropping "." parts and doubled slashes, keeping
// ".." for the system to resolve, since a link may lead elsewhere). Empty words,
// and relative names when workingFolder is empty, are left out.
std::vector<std::string> AbsoluteFileNames(const std::vector<std::string>& words, const std::string& workingFolder);

// This process's working folder as bytes; empty when it cannot be had.
std::string WorkingFolder();

}  // namespace orbisk
