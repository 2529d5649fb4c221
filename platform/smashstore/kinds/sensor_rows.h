// The store's sensor data records derived from the fixture's sensor
// description (fixtures/*/sensors.json), the same description from which
// the simulated BMC takes its SDR repository and live readings, so the two
// always agree.

#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace smashstore {

// Reads the description file and returns its rows as fixture rows of the
// main store: {"full_sdr": [...], "compact_sdr": [...]}.  Throws
// std::runtime_error naming what it refused.
nlohmann::json sensor_sdr_rows(const std::string& path);

}  // namespace smashstore
