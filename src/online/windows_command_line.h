#pragma once

#include <string>
#include <vector>

namespace glimmerfen {

// One command line that Windows programs split (CommandLineToArgvW, the C runtime) back into
// exactly these arguments, whatever spaces, quotes and backslashes they hold. No shell reads
// it: CreateProcess is given it directly.
std::string windows_command_line(const std::vector<std::string>& arguments);

}  // namespace glimmerfen
