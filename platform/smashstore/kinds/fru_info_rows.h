// The store's FRU rows derived from the simulated BMC's fixture, whose
// "fru" list describes each FRU device once for both.

#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace smashstore {

// Reads the BMC fixture file and returns its FRU devices as fixture rows of
// the main store: {"fru_info": [...]}.  Throws std::runtime_error naming
// what it refused.
nlohmann::json fru_info_rows(const std::string& path);

}  // namespace smashstore
