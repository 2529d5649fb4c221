// The class modules libClassWorks exports: the name X of every PH_EI_X in
// the folders' exports*.list files (which the library's version script is
// made from), so that a test over all modules covers a new one by itself.
#ifndef TESTS_SUPPORT_CLASS_MODULES_H
#define TESTS_SUPPORT_CLASS_MODULES_H

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "test_root.h"

namespace testing_support {

inline std::vector<std::string> class_modules() {
  namespace fs = std::filesystem;
  const std::regex enumerate("^\\s*PH_EI_(\\w+)\\s*$");
  std::set<std::string> modules;
  for (const auto &folder : fs::directory_iterator(TestRoot::source_dir() / "classworks")) {
    if (!folder.is_directory()) continue;
    for (const auto &file : fs::directory_iterator(folder.path())) {
      const std::string name = file.path().filename().string();
      if (name.rfind("exports", 0) != 0 || file.path().extension() != ".list") continue;
      std::ifstream in(file.path());
      std::smatch m;
      for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, m, enumerate)) modules.insert(m[1]);
    }
  }
  return {modules.begin(), modules.end()};
}

}  // namespace testing_support

#endif  // TESTS_SUPPORT_CLASS_MODULES_H
