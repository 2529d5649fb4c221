// The object manager's check of declared types (cimxml/type_check.h) for
// tests that run providers through an in-process object manager, so that a
// provider publishing what its class does not declare fails there as it
// fails under cimomd.  The declarations come from a file (a staged root's
// /etc/cimom/classes.mof) or from the source tree, gathered as staging
// gathers them: classworks/classes.mof, then every classworks/<area>/*.mof.
// Link test_declarations.
#ifndef TESTS_SUPPORT_DECLARED_TYPES_H
#define TESTS_SUPPORT_DECLARED_TYPES_H

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cimxml/declarations.h"
#include "cimxml/type_check.h"
#include "om/object_manager.h"
#include "test_root.h"

namespace testing_support {

class DeclaredTypes {
 public:
  // The source tree's declarations.
  DeclaredTypes() {
    namespace fs = std::filesystem;
    const fs::path classworks = TestRoot::source_dir() / "classworks";
    std::vector<fs::path> files;
    for (const auto &area : fs::directory_iterator(classworks))
      if (area.is_directory())
        for (const auto &file : fs::directory_iterator(area.path()))
          if (file.path().extension() == ".mof") files.push_back(file.path());
    std::sort(files.begin(), files.end());
    files.insert(files.begin(), classworks / "classes.mof");
    for (const fs::path &file : files)
      if (loaded_.ok()) loaded_ = declarations_.load_file(file.string());
  }
  explicit DeclaredTypes(const std::string &file) { loaded_ = declarations_.load_file(file); }

  // Whether the declarations could be read (the message names the place).
  const om::Status &loaded() const { return loaded_; }
  const cimxml::Declarations &declarations() const { return declarations_; }

  // Checks every instance the manager's providers return from now on,
  // with the manager's registration for the parents a declaration leaves
  // out, and spells requests' key and property names as the classes
  // declare them, as cimomd does.  This object must outlive the manager's
  // requests.
  void check(om::ObjectManager &manager) {
    check_ = std::make_unique<cimxml::TypeCheck>(declarations_, manager.registry());
    manager.set_instance_check(check_->as_instance_check());
    manager.set_property_spelling(cimxml::property_spelling(declarations_, manager.registry()));
  }
  const cimxml::TypeCheck *type_check() const { return check_.get(); }

 private:
  cimxml::Declarations declarations_;
  om::Status loaded_;
  std::unique_ptr<cimxml::TypeCheck> check_;
};

}  // namespace testing_support

#endif  // TESTS_SUPPORT_DECLARED_TYPES_H
