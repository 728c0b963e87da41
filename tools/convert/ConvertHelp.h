// The catalogue mode's --help text.
#pragma once

#include <cstdint>
#include <string>

namespace orbisk {

// Every option, the format table, and the value lists of the format at formatIndex.
std::string ConvertHelpText(int32_t formatIndex);

}  // namespace orbisk
