# bmc_shared_library(<name> EXPORTS <version script> SOURCES ... [LINK ...])
#
# A shared library whose exported names are exactly those listed in its
# linker version script (checked in beside the sources, the one place to grep
# for what a library offers).  An ABI test compares the built library's
# dynamic symbols against that list.
function(bmc_shared_library name)
  cmake_parse_arguments(ARG "" "EXPORTS" "SOURCES;LINK;INCLUDES" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  if(ARG_EXPORTS)
    get_filename_component(map ${ARG_EXPORTS} ABSOLUTE)
    target_link_options(${name} PRIVATE "LINKER:--version-script=${map}")
    set_target_properties(${name} PROPERTIES LINK_DEPENDS ${map})
    add_test(NAME abi.${name}
             COMMAND ${PROJECT_SOURCE_DIR}/tools/check-exports.sh $<TARGET_FILE:${name}> ${map})
  endif()
  if(ARG_LINK)
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  endif()
  if(ARG_INCLUDES)
    target_include_directories(${name} PUBLIC ${ARG_INCLUDES})
  endif()
  target_link_options(${name} PRIVATE "LINKER:--no-undefined")
endfunction()

# bmc_cimomd_test(<target>) — a test program that runs cimomd on a staged
# root, and wbemcli when the machine has it, through the object manager
# tests' kit (platform/cimom/tests/testkit): the kit's source and folder,
# and the programs and files it starts, named at build time; the root it
# stages (a copy of the pristine one, see bmc_gtest's STAGED_ROOT) links
# the class libraries and is seeded by the seeding tools, so they are built
# first.
function(bmc_cimomd_test target)
  find_program(BMC_WBEMCLI_PROGRAM wbemcli)
  set(wbemcli "${BMC_WBEMCLI_PROGRAM}")
  if(NOT wbemcli)
    set(wbemcli "")
  endif()
  set(kit ${PROJECT_SOURCE_DIR}/platform/cimom/tests)
  target_sources(${target} PRIVATE ${kit}/testkit.cpp)
  target_include_directories(${target} PRIVATE ${kit})
  target_link_libraries(${target} PRIVATE test_support)
  target_compile_definitions(${target} PRIVATE
    CIMOM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    CIMOMD_PROGRAM="$<TARGET_FILE:cimomd>"
    WBEMCLI_PROGRAM="${wbemcli}"
    CIMXML_TEST_PROVIDER="$<TARGET_FILE:cimxmltestprov>"
    CIMXML_TEST_REGISTRATION="${PROJECT_SOURCE_DIR}/platform/cimxml/tests/provider/cimtest.reg"
    CIMXML_TEST_DECLARATIONS="${PROJECT_SOURCE_DIR}/platform/cimxml/tests/provider/cimtest.mof")
  add_dependencies(${target} cimomd cimxmltestprov cmpiMgmt_Profile ClassWorks smashstore-seed
                   bmcsim-seed)
  set_target_properties(${target} PROPERTIES BMC_STAGED_ROOT ON)
endfunction()

# bmc_gtest(<name> SOURCES ... [LINK ...] [STAGED_ROOT]) — one GoogleTest
# program, its cases registered with ctest one by one.  STAGED_ROOT (also
# set by bmc_cimomd_test) says its cases copy the build's pristine staged
# root (tests/support/staged_root.h), so ctest stages it before them; a case
# costs what BMC_TEST_COST_<name> says (cmake/TestCosts.cmake).  The cases
# are registered at the end of the folder, once those are known.
include(${CMAKE_CURRENT_LIST_DIR}/TestCosts.cmake)
function(bmc_gtest name)
  cmake_parse_arguments(ARG "STAGED_ROOT" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main ${ARG_LINK})
  if(ARG_STAGED_ROOT)
    set_target_properties(${name} PROPERTIES BMC_STAGED_ROOT ON)
  endif()
  cmake_language(EVAL CODE "cmake_language(DEFER CALL bmc_register_gtest [[${name}]])")
endfunction()

function(bmc_register_gtest name)
  set(properties ENVIRONMENT "BMC_BUILD_DIR=${CMAKE_BINARY_DIR}")
  get_target_property(staged ${name} BMC_STAGED_ROOT)
  if(staged)
    list(APPEND properties FIXTURES_REQUIRED staged_root)
  endif()
  if(DEFINED BMC_TEST_COST_${name})
    list(APPEND properties COST ${BMC_TEST_COST_${name}})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

# bmc_version_script(<output map> <list files...>) — writes a linker version
# script exporting every name of the lists (one per line, '#' comments) and
# nothing else.  Rewritten at configure time; the lists are configure
# dependencies, so editing one re-runs CMake.
function(bmc_version_script output)
  set(names "")
  foreach(list_file ${ARGN})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
    file(STRINGS ${list_file} lines)
    foreach(line ${lines})
      string(REGEX REPLACE "#.*$" "" line "${line}")
      string(STRIP "${line}" line)
      if(line)
        string(APPEND names "    ${line};\n")
      endif()
    endforeach()
  endforeach()
  file(WRITE ${output}.tmp "{\n  global:\n${names}  local: *;\n};\n")
  file(COPY_FILE ${output}.tmp ${output} ONLY_IF_DIFFERENT)
endfunction()
