// Writing /conf/svcconf.conf from the services table (services_file.h).

#include "sim/services_file.h"

#include <string>
#include <vector>

#include "svcconf_file.h"

namespace bmcsim {

// Reads the whole services table in mask order, turns each row into one section and passes the
// full list to svcconf::write_file. An empty table yields an empty list, and a failed write
// becomes an Error carrying the writer's message.
void write_service_file(Database &db) {
  std::vector<svcconf::Section> sections;
  Statement s = db.query(
      "SELECT name, enabled, interface, nonsecure_port, secure_port, timeout, max_sessions "
      "FROM services ORDER BY mask");
  while (s.step())
    sections.push_back(
        {s.text(0), s.integer(1) != 0, s.text(2), static_cast<std::uint32_t>(s.integer(3)),
         static_cast<std::uint32_t>(s.integer(4)), static_cast<std::uint32_t>(s.integer(5)),
         static_cast<unsigned>(s.integer(6))});
  std::string error;
  if (!svcconf::write_file(sections, &error)) throw Error("service configuration: " + error);
}

}  // namespace bmcsim
