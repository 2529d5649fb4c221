// The registration table: parsing the file format described in
// om/registry.h and answering hierarchy questions.  A file is checked as a
// whole (fields, kinds, duplicates, parent cycles) before any of it is added.

#include "om/registry.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "bmc/text.h"
#include "value.h"

namespace om {

namespace {

// Turns registration text into class entries and answers questions about their hierarchy,
// namespaces, provider kinds and keys. load_file() reads a file into add(), which parses it line
// by line into a copy of the table, checks the whole, and then replaces classes_ and rebuilds the
// positions_ index. Queries look names up through find() and climb from class to parent by name,
// ignoring case; a parent need not have a line of its own. Entry pointers and key lists handed out
// refer into classes_, so a later successful add() invalidates them.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The <= lets a trailing separator yield a last empty part: "a," gives "a" and "", and empty
  // text gives one empty part. Callers depend on this to reject stray commas.
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Splits at runs of whitespace, so a field can never come out empty; that is why the format needs
// "-" for an absent value. A carriage return at the end of a line is dropped too.
std::vector<std::string> words(std::string_view line) {
  std::vector<std::string> out;
  std::istringstream in{std::string(line)};
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

Status error(std::string message) { return Status{CMPI_RC_ERR_FAILED, std::move(message)}; }

// The optional seventh field: "keys=" and comma-separated names.
std::string parse_keys(const std::string& field, ClassEntry& entry) {
  constexpr std::string_view kPrefix = "keys=";
  if (field.compare(0, kPrefix.size(), kPrefix) != 0)
    return "expected keys=Name,... in the seventh field, found '" + field + "'";
  for (std::string& key : split(std::string_view(field).substr(kPrefix.size()), ',')) {
    // Also catches a bare "keys=", since splitting the empty rest gives one empty part.
    if (key.empty()) return "empty key name in '" + field + "'";
    for (const std::string& known : entry.keys)
      if (bmc::equal_ignoring_case(known, key))
        return "key " + key + " is named twice in '" + field + "'";
    entry.keys.push_back(std::move(key));
  }
  return {};
}

// Parses one non-empty line into `entry`; an error message otherwise.
std::string parse_line(const std::vector<std::string>& f, ClassEntry& entry) {
  if (f.size() != 6 && f.size() != 7)
    return "expected 6 fields (class parent namespaces library provider kinds) and optional "
           "keys=..., found " +
           std::to_string(f.size());
  auto field = [](const std::string& value) { return value == "-" ? std::string() : value; };
  entry.name = field(f[0]);
  entry.parent = field(f[1]);
  entry.library = field(f[3]);
  entry.provider = field(f[4]);
  if (entry.name.empty()) return "a class name is required";
  // Catches just the direct case; longer loops need the other classes and are found in add().
  if (bmc::equal_ignoring_case(entry.name, entry.parent))
    return "class " + entry.name + " is its own parent";
  if (f[2] != "-") {
    for (std::string& ns : split(f[2], ',')) {
      if (ns.empty()) return "empty namespace in '" + f[2] + "'";
      entry.namespaces.push_back(std::move(ns));
    }
  }
  if (f[5] != "-") {
    static constexpr std::pair<const char*, ProviderKind> kKinds[] = {
        {"instance", kInstanceProvider},
        {"method", kMethodProvider},
        {"indication", kIndicationProvider},
        {"association", kAssociationProvider}};
    for (const std::string& word : split(f[5], ',')) {
      auto it = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const auto& k) {
        return bmc::equal_ignoring_case(k.first, word);
      });
      if (it == std::end(kKinds)) return "unknown provider kind '" + word + "'";
      // Kinds accumulate as bits, so "instance,method" sets both and a repeated word changes
      // nothing.
      entry.kinds |= it->second;
    }
  }
  const bool has_provider = !entry.library.empty() || !entry.provider.empty();
  // Taken before kinds may be cleared below, so a class listed with "association" and no provider
  // still counts for is_association(). With "instance,association" and no provider, kinds stays
  // set and the next check rejects the line.
  entry.association = (entry.kinds & kAssociationProvider) != 0;
  // An association class without a provider: the object manager answers
  // for it (see associator_names).
  if (!has_provider && entry.kinds == kAssociationProvider) entry.kinds = 0;
  if (entry.kinds && (entry.library.empty() || entry.provider.empty()))
    return "class " + entry.name + " names provider kinds but no library and provider";
  if (has_provider && !entry.kinds) return "class " + entry.name + " names a provider but no kinds";
  if (entry.kinds && entry.namespaces.empty())
    return "class " + entry.name + " has a provider but no namespace";
  if (f.size() == 7) return parse_keys(f[6], entry);
  return {};
}

}  // namespace

// A class registered with "-" for its namespaces serves none.
bool ClassEntry::serves(std::string_view name_space) const {
  return std::any_of(namespaces.begin(), namespaces.end(), [&](const std::string& ns) {
    return bmc::equal_ignoring_case(ns, name_space);
  });
}

Status Registry::load_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) return error("cannot read registration file " + path + ": " + std::strerror(errno));
  std::stringstream text;
  text << in.rdbuf();
  return add(text.str(), path);
}

// Works on a copy holding old and new entries, so duplicates are found across earlier calls as
// well as within this text. Each error returns before classes_ is touched, leaving the previous
// table in force.
Status Registry::add(std::string_view text, std::string_view origin) {
  std::vector<ClassEntry> all = classes_;
  const std::size_t first_new = all.size();
  int line_number = 0;
  for (const std::string& raw : split(text, '\n')) {
    // Blank and comment lines are counted too, so the origin in messages matches the line in the
    // file.
    ++line_number;
    std::string_view line = raw;
    // A '#' starts a comment anywhere, even in the middle of a word.
    if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    std::vector<std::string> fields = words(line);
    if (fields.empty()) continue;
    ClassEntry entry;
    entry.origin = std::string(origin) + ":" + std::to_string(line_number);
    if (std::string problem = parse_line(fields, entry); !problem.empty())
      return error(entry.origin + ": " + problem);
    for (const ClassEntry& known : all)
      if (bmc::equal_ignoring_case(known.name, entry.name))
        return error(entry.origin + ": class " + entry.name + " is already registered at " +
                     known.origin);
    all.push_back(std::move(entry));
  }
  // Every chain of parents must end: at most one step per class.
  for (std::size_t i = first_new; i < all.size(); ++i) {
    std::string name = all[i].name;
    for (std::size_t steps = 0;; ++steps) {
      auto parent = std::find_if(all.begin(), all.end(), [&](const ClassEntry& e) {
        return bmc::equal_ignoring_case(e.name, name);
      });
      // A chain ends at a class without a parent or at a name that has no line.
      if (parent == all.end() || parent->parent.empty()) break;
      // A valid chain breaks off by the time steps equals the number of classes. With A and B
      // naming each other, steps 0 to 2 keep climbing and step 3 exceeds the size of 2, which
      // reports the cycle.
      if (steps > all.size())
        return error(all[i].origin + ": the parents of class " + all[i].name + " form a cycle");
      name = parent->parent;
    }
  }
  classes_ = std::move(all);
  // Rebuilt in full from the new table; the index stores positions rather than pointers, under
  // lower-case names to match the case-insensitive duplicate check.
  positions_.clear();
  for (std::size_t i = 0; i < classes_.size(); ++i)
    positions_.emplace(bmc::lower_ascii(classes_[i].name), i);
  return {};
}

const ClassEntry* Registry::find(std::string_view cls) const {
  auto it = positions_.find(bmc::lower_ascii(cls));
  return it == positions_.end() ? nullptr : &classes_[it->second];
}

// A class is its own ancestor here. Names are compared before the lookup, so an ancestor without a
// line is still recognised: if B names parent A and A has no line, is_a("B", "A") climbs once and
// returns true.
bool Registry::is_a(std::string_view cls, std::string_view ancestor) const {
  std::string name(cls);
  // Chains were checked for cycles; the bound only guards the loop.
  for (std::size_t steps = 0; steps <= classes_.size() + 1; ++steps) {
    if (bmc::equal_ignoring_case(name, ancestor)) return true;
    const ClassEntry* entry = find(name);
    if (!entry || entry->parent.empty()) return false;
    name = entry->parent;
  }
  return false;
}

bool Registry::serves_namespace(std::string_view name_space) const {
  return std::any_of(classes_.begin(), classes_.end(),
                     [&](const ClassEntry& e) { return e.serves(name_space); });
}

// Calls visit for every class serving the namespace and then for each of its ancestors, whether or
// not those serve it themselves. A shared ancestor is visited once per descendant, so visitors
// must cope with repeats. A true from visit stops the walk and is returned.
template <class Visit>
bool Registry::each_known(std::string_view name_space, Visit&& visit) const {
  for (const ClassEntry& e : classes_) {
    if (!e.serves(name_space)) continue;
    std::string_view name = e.name;
    // Chains were checked for cycles; the bound only guards the loop.
    for (std::size_t steps = 0; steps <= classes_.size() + 1; ++steps) {
      if (visit(name)) return true;
      const ClassEntry* entry = find(name);
      if (!entry || entry->parent.empty()) break;
      name = entry->parent;
    }
  }
  return false;
}

bool Registry::known_in(std::string_view cls, std::string_view name_space) const {
  return each_known(name_space,
                    [&](std::string_view name) { return bmc::equal_ignoring_case(name, cls); });
}

// Lists each name once: registered classes in table order, then parents without a line in the
// order they were met. The visitor returns false throughout so that the walk covers everything.
std::vector<std::string> Registry::classes_known_in(std::string_view name_space) const {
  std::vector<bool> registered(classes_.size(), false);
  std::vector<std::string> without_line;
  each_known(name_space, [&](std::string_view name) {
    if (const ClassEntry* entry = find(name))
      registered[static_cast<std::size_t>(entry - classes_.data())] = true;
    else if (std::none_of(without_line.begin(), without_line.end(),
                          [&](const std::string& n) { return bmc::equal_ignoring_case(n, name); }))
      without_line.emplace_back(name);
    return false;
  });
  std::vector<std::string> out;
  for (std::size_t i = 0; i < classes_.size(); ++i)
    if (registered[i]) out.push_back(classes_[i].name);
  out.insert(out.end(), without_line.begin(), without_line.end());
  return out;
}

// Puts the class itself first if it fits, then its fitting descendants in registration order. The
// class needs no line of its own for its descendants to be found.
std::vector<const ClassEntry*> Registry::family(std::string_view cls, std::string_view name_space,
                                                ProviderKind kind) const {
  std::vector<const ClassEntry*> out;
  auto fits = [&](const ClassEntry& e) { return (e.kinds & kind) && e.serves(name_space); };
  if (const ClassEntry* self = find(cls); self && fits(*self)) out.push_back(self);
  for (const ClassEntry& e : classes_)
    if (!bmc::equal_ignoring_case(e.name, cls) && fits(e) && is_a(e.name, cls)) out.push_back(&e);
  return out;
}

// True for descendants of an association class too, since the flag is looked for on every class
// that cls derives from.
bool Registry::is_association(std::string_view cls) const {
  return std::any_of(classes_.begin(), classes_.end(),
                     [&](const ClassEntry& e) { return e.association && is_a(cls, e.name); });
}

// The nearest class with keys wins outright: a subclass's list replaces its parent's and is not
// merged with it. The static empty list gives the returned reference something lasting to refer to
// when no keys are found.
const std::vector<std::string>& Registry::key_names(std::string_view cls) const {
  static const std::vector<std::string> kNone;
  std::string name(cls);
  // Chains were checked for cycles; the bound only guards the loop.
  for (std::size_t steps = 0; steps <= classes_.size() + 1; ++steps) {
    const ClassEntry* entry = find(name);
    if (!entry) break;
    if (!entry->keys.empty()) return entry->keys;
    if (entry->parent.empty()) break;
    name = entry->parent;
  }
  return kNone;
}

}  // namespace om
