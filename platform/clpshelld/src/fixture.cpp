// Seeds clpshelld's state from its JSON fixture.
//
//   configuration: max_connections, clp_version, smme_address_version
//   jobs[]: instance_id, element_name, state, time_before_removal, error?
//     error: error_type, owning_entity, message_id, message,
//            perceived_severity, probable_cause, error_source,
//            error_source_format, cim_status_code
//   sessions[]: system_creation_class_name, creation_class_name,
//     system_name, name, current_default_target, keep_time, wait_behavior,
//     output_format, output_language, output_verbosity, output_position,
//     output_order, output_count, display_option
//
// Job and error texts may be absent or null (the daemon then reports no
// text); session and configuration texts must fit their fixed fields.

#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "state.h"

namespace clpshelld {

namespace {

using nlohmann::json;

// A field that does not fit stops the load with a message.
struct FixtureError {
  std::string message;
};

clpwire::Text text_of(const json &object, const char *name) {
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return std::nullopt;
  return it->get<std::string>();
}

template <class T>
T number_of(const json &object, const char *name) {
  auto it = object.find(name);
  return it == object.end() ? T{} : it->get<T>();
}

template <std::size_t N>
void copy_field(char (&field)[N], const json &object, const char *name) {
  auto text = text_of(object, name);
  if (!text) return;
  if (text->size() >= N)
    throw FixtureError{std::string(name) + " is longer than " + std::to_string(N - 1)};
  std::memcpy(field, text->c_str(), text->size() + 1);
}

clpwire::ErrorDetails details_of(const json &e) {
  clpwire::ErrorDetails d;
  d.error_type = number_of<std::uint16_t>(e, "error_type");
  d.owning_entity = text_of(e, "owning_entity");
  d.message_id = text_of(e, "message_id");
  d.message = text_of(e, "message");
  d.perceived_severity = number_of<std::uint16_t>(e, "perceived_severity");
  d.probable_cause = number_of<std::uint16_t>(e, "probable_cause");
  d.error_source = text_of(e, "error_source");
  d.error_source_format = number_of<std::uint16_t>(e, "error_source_format");
  d.cim_status_code = number_of<std::int32_t>(e, "cim_status_code");
  return d;
}

clpwire::Job job_of(const json &j) {
  clpwire::Job job;
  job.instance_id = text_of(j, "instance_id");
  job.element_name = text_of(j, "element_name");
  job.state = number_of<std::uint16_t>(j, "state");
  job.time_before_removal = text_of(j, "time_before_removal");
  if (auto e = j.find("error"); e != j.end() && !e->is_null()) job.details = details_of(*e);
  return job;
}

ClpSessionRecord session_of(const json &s) {
  ClpSessionRecord r{};
  copy_field(r.SystemCreationClassName, s, "system_creation_class_name");
  copy_field(r.CreationClassName, s, "creation_class_name");
  copy_field(r.SystemName, s, "system_name");
  copy_field(r.Name, s, "name");
  copy_field(r.CurrentDefaultTarget, s, "current_default_target");
  r.KeepTime = number_of<std::uint32_t>(s, "keep_time");
  auto wait = s.find("wait_behavior");
  if (wait != s.end())
    r.WaitBehavior = wait->is_boolean() ? wait->get<bool>() : wait->get<std::uint32_t>();
  r.OutputFormat = number_of<std::uint32_t>(s, "output_format");
  copy_field(r.OutputLanguage, s, "output_language");
  r.OutputVerbosity = number_of<std::uint32_t>(s, "output_verbosity");
  r.OutputPosition = number_of<std::uint32_t>(s, "output_position");
  r.OutputOrder = number_of<std::uint32_t>(s, "output_order");
  r.OutputCount = number_of<std::uint32_t>(s, "output_count");
  copy_field(r.DisplayOption, s, "display_option");
  return r;
}

}  // namespace

bool load_fixture(const std::string &path, State *state, std::string *error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  try {
    json doc = json::parse(in);
    State fresh;
    if (auto c = doc.find("configuration"); c != doc.end()) {
      fresh.config.MaxConnections = number_of<std::uint16_t>(*c, "max_connections");
      copy_field(fresh.config.CLPVersion, *c, "clp_version");
      copy_field(fresh.config.SMMEAddressVersion, *c, "smme_address_version");
    }
    for (const json &j : doc.value("jobs", json::array())) {
      clpwire::Job job = job_of(j);
      if (job.details) fresh.errors.push_back({job.instance_id, {}, 0, {}, job.details});
      fresh.jobs.push_back(std::move(job));
    }
    for (const json &s : doc.value("sessions", json::array()))
      fresh.sessions.push_back(session_of(s));
    *state = std::move(fresh);
    return true;
  } catch (const FixtureError &e) {
    *error = path + ": " + e.message;
  } catch (const std::exception &e) {
    *error = path + ": " + e.what();
  }
  return false;
}

}  // namespace clpshelld
