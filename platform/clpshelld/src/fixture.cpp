// Seeds clpshelld's state from its JSON fixture, and keeps the state in
// the same shape.
//
//   configuration: max_connections, clp_version, smme_address_version
//   jobs[]: instance_id, element_name, state, time_before_removal, error?
//     error: error_type, owning_entity, message_id, message,
//            perceived_severity, probable_cause, error_source,
//            error_source_format, cim_status_code
//   errors[]?: instance_id, error -- the error list as kept; without it
//     the list is one entry per job with an error
//   sessions[]: system_creation_class_name, creation_class_name,
//     system_name, name, current_default_target, keep_time, wait_behavior,
//     output_format, output_language, output_verbosity, output_position,
//     output_order, output_count, display_option
//
// Job and error texts may be absent or null (the daemon then reports no
// text); session and configuration texts must fit their fixed fields.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "state.h"

namespace clpshelld {

namespace {

using nlohmann::json;

// A field that does not fit stops the load with a message.
struct FixtureError {
  // Names the field and its limit; load_fixture puts the file path in front. The type does not
  // derive from std::exception, so it needs its own catch clause there.
  std::string message;
};

// An absent member and a null one both give no text. A member of another type makes get throw,
// which ends the whole load in load_fixture.
clpwire::Text member_text(const json &object, const char *name) {
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return std::nullopt;
  return it->get<std::string>();
}

// An absent number counts as zero. Unlike in member_text, a null is not treated as absent: get
// throws on it and the load fails.
template <class T>
T number_of(const json &object, const char *name) {
  auto it = object.find(name);
  return it == object.end() ? T{} : it->get<T>();
}

// Leaves the field untouched when the text is absent, so the caller must have initialised the
// record before.
template <std::size_t N>
void copy_field(char (&field)[N], const json &object, const char *name) {
  auto text = member_text(object, name);
  if (!text) return;
  // One byte is kept for the NUL. A 16-byte field takes 15 characters, and a text of 16 is
  // rejected as longer than 15 rather than cut short.
  if (text->size() >= N)
    throw FixtureError{std::string(name) + " is longer than " + std::to_string(N - 1)};
  // The extra byte copies the terminating NUL as well.
  std::memcpy(field, text->c_str(), text->size() + 1);
}

clpwire::ErrorDetails details_of(const json &e) {
  clpwire::ErrorDetails d;
  d.error_type = number_of<std::uint16_t>(e, "error_type");
  d.owning_entity = member_text(e, "owning_entity");
  d.message_id = member_text(e, "message_id");
  d.message = member_text(e, "message");
  d.perceived_severity = number_of<std::uint16_t>(e, "perceived_severity");
  d.probable_cause = number_of<std::uint16_t>(e, "probable_cause");
  d.error_source = member_text(e, "error_source");
  d.error_source_format = number_of<std::uint16_t>(e, "error_source_format");
  d.cim_status_code = number_of<std::int32_t>(e, "cim_status_code");
  return d;
}

// Also reads the entries of the errors list, which have just an id and an error. Their missing
// members become no text and state 0.
clpwire::Job job_of(const json &j) {
  clpwire::Job job;
  job.instance_id = member_text(j, "instance_id");
  job.element_name = member_text(j, "element_name");
  job.state = number_of<std::uint16_t>(j, "state");
  job.time_before_removal = member_text(j, "time_before_removal");
  // An absent or null error means the job has no details. An empty object does give details, with
  // zero numbers and no texts.
  if (auto e = j.find("error"); e != j.end() && !e->is_null()) job.details = details_of(*e);
  return job;
}

ClpSessionRecord session_of(const json &s) {
  // Zeroing the record first makes each text that the fixture leaves out an empty string.
  ClpSessionRecord r{};
  copy_field(r.SystemCreationClassName, s, "system_creation_class_name");
  copy_field(r.CreationClassName, s, "creation_class_name");
  copy_field(r.SystemName, s, "system_name");
  copy_field(r.Name, s, "name");
  copy_field(r.CurrentDefaultTarget, s, "current_default_target");
  r.KeepTime = number_of<std::uint32_t>(s, "keep_time");
  // The fixture may give this as a boolean or as a number, and true is stored as 1.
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

// The reverse of member_text: a missing text is written as null, which reads back as missing and
// not as an empty string.
json text_json(const clpwire::Text &t) { return t ? json(*t) : json(nullptr); }

template <std::size_t N>
std::string field_text(const char (&field)[N]) {
  // The bound of N - 1 keeps the read inside a field that has no NUL, and the result is short
  // enough for copy_field to accept on the next load.
  return std::string(field, ::strnlen(field, N - 1));  // as a fixture field holds it
}

// The keys must stay the same as those job_of and details_of read. A key renamed on one side would
// load as absent without any error.
json job_json(const clpwire::Job &job) {
  json j = {{"instance_id", text_json(job.instance_id)},
            {"element_name", text_json(job.element_name)},
            {"state", job.state},
            {"time_before_removal", text_json(job.time_before_removal)}};
  // The error member is written only when there are details, so a job without an error does not
  // come back with an empty one.
  if (job.details) {
    const clpwire::ErrorDetails &d = *job.details;
    j["error"] = {{"error_type", d.error_type},
                  {"owning_entity", text_json(d.owning_entity)},
                  {"message_id", text_json(d.message_id)},
                  {"message", text_json(d.message)},
                  {"perceived_severity", d.perceived_severity},
                  {"probable_cause", d.probable_cause},
                  {"error_source", text_json(d.error_source)},
                  {"error_source_format", d.error_source_format},
                  {"cim_status_code", d.cim_status_code}};
  }
  return j;
}

json session_json(const ClpSessionRecord &r) {
  // The JSON library turns a braced list into an object when each element is a pair that starts
  // with a string. An element of another shape would make the whole list an array.
  return {{"system_creation_class_name", field_text(r.SystemCreationClassName)},
          {"creation_class_name", field_text(r.CreationClassName)},
          {"system_name", field_text(r.SystemName)},
          {"name", field_text(r.Name)},
          {"current_default_target", field_text(r.CurrentDefaultTarget)},
          {"keep_time", r.KeepTime},
          {"wait_behavior", r.WaitBehavior},
          {"output_format", r.OutputFormat},
          {"output_language", field_text(r.OutputLanguage)},
          {"output_verbosity", r.OutputVerbosity},
          {"output_position", r.OutputPosition},
          {"output_order", r.OutputOrder},
          {"output_count", r.OutputCount},
          {"display_option", field_text(r.DisplayOption)}};
}

}  // namespace

// On failure it returns false with a message in error, and the file already at path stays as it
// was.
bool save_state(const std::string &path, const State &state, std::string *error) {
  // The errors array is written even when it is empty. Its presence tells load_fixture not to
  // rebuild the list from the jobs, so the error of a deleted job survives a restart.
  json doc = {{"configuration",
               {{"max_connections", state.config.MaxConnections},
                {"clp_version", field_text(state.config.CLPVersion)},
                {"smme_address_version", field_text(state.config.SMMEAddressVersion)}}},
              {"jobs", json::array()},
              {"errors", json::array()},
              {"sessions", json::array()}};
  for (const clpwire::Job &job : state.jobs) doc["jobs"].push_back(job_json(job));
  for (const clpwire::Job &entry : state.errors) doc["errors"].push_back(job_json(entry));
  for (const ClpSessionRecord &s : state.sessions) doc["sessions"].push_back(session_json(s));
  // The new file sits beside the old one, which keeps both on one file system, as rename needs.
  const std::string fresh = path + ".new";
  {
    std::ofstream out(fresh, std::ios::trunc);
    out << doc.dump(2) << "\n";
    // Buffered output can fail as late as this, so flushing here catches a full disk while the old
    // file is still in place. A file that could not be opened fails this check too. The block's
    // end closes the stream before the rename.
    if (!out.flush()) {
      *error = "cannot write " + fresh;
      std::remove(fresh.c_str());
      return false;
    }
  }
  // rename puts the new file in place in one step, so a reader finds either the old state or the
  // new one, not half of each.
  if (std::rename(fresh.c_str(), path.c_str()) != 0) {
    *error = "cannot replace " + path;
    std::remove(fresh.c_str());
    return false;
  }
  return true;
}

// Returns true once the whole file has been accepted. On any failure error says why and the
// caller's state is unchanged.
bool load_fixture(const std::string &path, State *state, std::string *error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  try {
    json doc = json::parse(in);
    // Everything is built in this separate State, so a bad entry late in the file cannot leave the
    // caller with half a load.
    State fresh;
    if (auto c = doc.find("configuration"); c != doc.end()) {
      fresh.config.MaxConnections = number_of<std::uint16_t>(*c, "max_connections");
      copy_field(fresh.config.CLPVersion, *c, "clp_version");
      copy_field(fresh.config.SMMEAddressVersion, *c, "smme_address_version");
    }
    // It is the presence of the member that counts, so an empty array means that there are no
    // errors, even if jobs have some.
    const bool kept_errors = doc.contains("errors");
    for (const json &j : doc.value("jobs", json::array())) {
      clpwire::Job job = job_of(j);
      // Without a kept list, two jobs of which one has an error give one entry, holding that job's
      // id and details with state 0. This has to come before the move below, which empties job.
      if (job.details && !kept_errors)
        fresh.errors.push_back({job.instance_id, {}, 0, {}, job.details});
      fresh.jobs.push_back(std::move(job));
    }
    for (const json &e : doc.value("errors", json::array())) fresh.errors.push_back(job_of(e));
    for (const json &s : doc.value("sessions", json::array()))
      fresh.sessions.push_back(session_of(s));
    // The save path is set by the caller and is not part of the JSON. Without this line the
    // assignment below would wipe it, and later changes would no longer be written.
    fresh.file = state->file;
    *state = std::move(fresh);
    return true;
  } catch (const FixtureError &e) {
    *error = path + ": " + e.message;
  } catch (const std::exception &e) {
    *error = path + ": " + e.what();
  }
  // Both catch clauses end up here with the message already set.
  return false;
}

}  // namespace clpshelld
