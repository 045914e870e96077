include(${CMAKE_CURRENT_LIST_DIR}/KvUnity.cmake)

# Precompiled header sets. A set is compiled once, by the first target that names it, and
# every later target reuses that one (REUSE_FROM): each costs seconds to make and a large
# file to load, so one per kind of code. Headless code gets no QtWidgets.
set(KV_PCH_CORE <QByteArray> <QDateTime> <QList> <QObject> <QPointer> <QString> <QStringList> <QUrl>
    <chrono> <cstdint> <functional> <memory> <optional> <string> <utility> <vector>
    <nlohmann/json.hpp> <qcoro/qcorotask.h>)
set(KV_PCH_GUI ${KV_PCH_CORE} <QHBoxLayout> <QKeyEvent> <QLabel> <QLineEdit> <QPainter> <QPainterPath>
    <QPushButton> <QTimer> <QVBoxLayout> <QWidget>)
# The tests' set carries the printers of Qt's texts for gtest's failure messages. Named from
# the tests' folder (on the include path of every program that uses the set), not by its
# absolute path: the set's header would name the clone's folder, and so differ from clone to
# clone for the compiler cache.
set(KV_PCH_TESTS <gtest/gtest.h> <QDir> <QFile> <QTemporaryDir> <support/qt_print.h>)

# kv_pch(<target> <set name> <headers...>): the target uses the set, making it when it is first.
function(kv_pch target set_name)
  get_property(owner GLOBAL PROPERTY KV_PCH_OWNER_${set_name})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${ARGN})
    set_property(GLOBAL PROPERTY KV_PCH_OWNER_${set_name} ${target})
  endif()
  # Once the folder has added every source of the target (the name bound now: a deferred call
  # reads its arguments when it runs).
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _kv_moc_unit_pch [[${target}]])")
endfunction()

# The sanitizer build compiles the product at -O0 (KV_SANITIZE_PRODUCT_CODE_FLAGS), but for the
# layers named in KV_SANITIZE_OPTIMISED_LAYERS. Under clang with ASan, UBSan and the fuzzers'
# coverage, -Og costs twice the CPU of -O0 on the product's batches (the services', local
# exports', books' and offline batches measured), which every CI run pays on two cores. The
# layers kept optimised are those the tests and the fuzz drivers spend their time in: the
# records' and the JSON readers, and the offline store the slow drivers open for every input.
set(KV_SANITIZE_PRODUCT_CODE_FLAGS "-O0" CACHE STRING "Optimisation of the product's layers in the sanitizer build")
set(KV_SANITIZE_OPTIMISED_LAYERS kv_core kv_models kv_offline CACHE STRING
    "Layers the sanitizer build keeps at the build type's optimisation")

# kv_product_code(<target> [<out>]): the target's optimisation as product code; <out> is set to
# the suffix of its precompiled header sets ("" or "_unoptimised": clang refuses a header made
# at another level of optimisation).
function(kv_product_code target)
  set(suffix "")
  if(KV_SANITIZE AND KV_SANITIZE_PRODUCT_CODE_FLAGS AND NOT target IN_LIST KV_SANITIZE_OPTIMISED_LAYERS)
    separate_arguments(flags UNIX_COMMAND "${KV_SANITIZE_PRODUCT_CODE_FLAGS}")
    target_compile_options(${target} PRIVATE ${flags})
    set(suffix "_unoptimised")
  endif()
  if(ARGC GREATER 1)
    set(${ARGV1} "${suffix}" PARENT_SCOPE)
  endif()
endfunction()

# kv_product_pch(<target> <set name> <headers...>): kv_pch for product code, in the set of its
# optimisation.
function(kv_product_pch target set_name)
  kv_product_code(${target} suffix)
  kv_pch(${target} ${set_name}${suffix} ${ARGN})
endfunction()

# AUTOMOC gives every target a unit of the moc files of its headers, empty when no header has a
# class for moc (every test program: their classes live in their sources, which include their
# own .moc). An empty unit that loads a precompiled header still costs what loading it does,
# about a second with g++, a minute of CPU over a cold Release build's hundred such units:
# it goes without. The unit's place is fixed by CMake (single-configuration generators).
function(_kv_moc_unit_pch target)
  get_target_property(automoc ${target} AUTOMOC)
  if(NOT automoc)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  foreach(src IN LISTS sources)
    if(src MATCHES "^\\$<")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${src}")
      set(src "${source_dir}/${src}")
    endif()
    set(candidates "")
    if(src MATCHES "\\.(h|hpp)$")
      set(candidates "${src}")
    elseif(src MATCHES "^(.*)\\.cpp$")
      # AUTOMOC reads the header of a source beside it: foo.h and foo_p.h for foo.cpp.
      set(candidates "${CMAKE_MATCH_1}.h" "${CMAKE_MATCH_1}_p.h" "${CMAKE_MATCH_1}.hpp")
    endif()
    foreach(header IN LISTS candidates)
      if(EXISTS "${header}")
        file(STRINGS "${header}" hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
        if(hits)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
  set_source_files_properties("${binary_dir}/${target}_autogen/mocs_compilation.cpp"
                              TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Test code (test programs, their support, the test service) is compiled with light
# optimisation: it checks the product, which keeps its own flags, and the optimiser's
# time on table-driven cases and coroutine lambdas buys nothing. -Og runs the fewest passes
# that still inline and fold: a test batch compiles in 11-16 % less CPU than at -O1, while
# -O0 saves nothing (every inline helper of Qt, gtest and JSON is then emitted out of line
# in each batch). Release only: the sanitizer build sets its own level.
set(KV_TEST_CODE_FLAGS "-Og" CACHE STRING "Optimisation of test code in Release builds")
# The sanitizers watch the product's code; instrumenting the tests and the test service
# as well would double their compile time and slow every request the service answers,
# for findings in code that ships nowhere. The runtime is still linked into every test
# program, so a fault in the product is reported wherever the test calls it.
# There the test code is not optimised at all (its line tables stay, for the reports): with
# clang, -Og runs most of -O1, whose passes over the coroutine frames of QCoro's lambdas and
# gtest's tables cost three times what the rest of a test batch does (a batch of the
# client's tests: 51 s at -Og, 16 s at -O0), while the code it would speed up only calls
# into the product. The test service goes unoptimised too, although it answers every request
# of the tests that talk to it: its compilations from nothing take 72 CPU-s at -O0 against
# 207 at -Og (clang's -Og is its -O1), while the whole headless stage's tests take some
# 20 CPU-s more (480 -> 498 and 437 -> 457, both builds run side by side; the suites that
# talk to the service): over a hundred CPU-seconds less for the stage.
set(KV_SANITIZE_TEST_CODE_FLAGS "-O0" CACHE STRING "Optimisation of test code in the sanitizer build")
#   kv_test_code(<target>)
function(kv_test_code target)
  if(CMAKE_BUILD_TYPE STREQUAL "Release" AND KV_TEST_CODE_FLAGS)
    separate_arguments(flags UNIX_COMMAND "${KV_TEST_CODE_FLAGS}")
    target_compile_options(${target} PRIVATE ${flags})
  endif()
  if(KV_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=all)
    if(KV_SANITIZE_TEST_CODE_FLAGS)
      separate_arguments(flags UNIX_COMMAND "${KV_SANITIZE_TEST_CODE_FLAGS}")
      target_compile_options(${target} PRIVATE ${flags})
    endif()
  endif()
endfunction()

# One static library per layer, made of every source found in the layer's folders.
# A layer without sources yet becomes an interface library so dependants link regardless.
#
#   kv_layer(NAME kv_models DIRS models DEPS Qt6::Core PCH core|gui [UNITY_EXCLUDE <files>])
function(kv_layer)
  cmake_parse_arguments(L "" "NAME;PCH" "DIRS;DEPS;UNITY_EXCLUDE" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS L_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp"
         "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h"
         "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.qrc")
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources INCLUDE REGEX "\\.(cpp|h|qrc)$")
  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(compiled)
    add_library(${L_NAME} STATIC ${sources})
    target_include_directories(${L_NAME} PUBLIC ${KV_APP_INCLUDE_DIRS})
    target_link_libraries(${L_NAME} PUBLIC ${L_DEPS})
    if(L_PCH STREQUAL "core")
      kv_product_pch(${L_NAME} core ${KV_PCH_CORE})
    elseif(L_PCH STREQUAL "gui")
      kv_product_pch(${L_NAME} gui ${KV_PCH_GUI})
    else()
      kv_product_code(${L_NAME})
    endif()
    kv_unity(${L_NAME} EXCLUDE ${L_UNITY_EXCLUDE})
  else()
    add_library(${L_NAME} INTERFACE)
    target_include_directories(${L_NAME} INTERFACE ${KV_APP_INCLUDE_DIRS})
    target_link_libraries(${L_NAME} INTERFACE ${L_DEPS})
  endif()
endfunction()

# kv_source_paths(<target> <source> <NAME=value>...): definitions holding this clone's
# absolute paths, given to the one source that reads them, which stays out of the target's
# batches. On the whole target they would make each of its objects differ between two
# clones, and CI's fresh clone would find none of them in the compiler cache.
function(kv_source_paths target source)
  set_source_files_properties("${source}" TARGET_DIRECTORY ${target} PROPERTIES COMPILE_DEFINITIONS "${ARGN}")
endfunction()

# Registers each suite of a test program as one CTest test, read from the program when
# CTest runs (KvSuiteTests.cmake). Tests that share an outside resource (the session's
# keyring) name it as their lock and run one at a time.
set(KV_SUITE_TESTS_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/KvSuiteTests.cmake")
function(kv_register_suites target labels lock)
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(KV_NAME \"${target}\")
set(KV_PROGRAM \"$<TARGET_FILE:${target}>\")
set(KV_LABELS \"${labels}\")
set(KV_LOCK \"${lock}\")
set(KV_TIMEOUT 900)
set(KV_WORKING_DIRECTORY \"${CMAKE_CURRENT_BINARY_DIR}\")
include(\"${KV_SUITE_TESTS_SCRIPT}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# One test program per test folder; every suite is registered with CTest.
#   kv_test_folder(FOLDER models LIBS kv_models LABELS headless [UNITY_EXCLUDE <files>]
#                  [SKIP_FOLDERS <subfolders>] [PCH <set> PCH_HEADERS <headers>])
function(kv_test_folder)
  cmake_parse_arguments(T "" "FOLDER;LOCK;PCH" "LIBS;LABELS;UNITY_EXCLUDE;SKIP_FOLDERS;PCH_HEADERS" ${ARGN})
  if("headless" IN_LIST T_LABELS AND NOT KV_HEADLESS_TESTS)
    return()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${T_FOLDER}/*.cpp")
  # Subfolders that are test programs of their own.
  foreach(skipped IN LISTS T_SKIP_FOLDERS)
    list(FILTER sources EXCLUDE REGEX "/${T_FOLDER}/${skipped}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" name "tests_${T_FOLDER}")
  add_executable(${name} ${sources})
  if("gui" IN_LIST T_LABELS)
    set(main_lib kv_test_main_gui)
    set(pch_set tests_gui)
  else()
    set(main_lib kv_test_main)
    set(pch_set tests_core)
  endif()
  # PCH <set> PCH_HEADERS <headers>: a set of the program's kind with more headers, made by the
  # first program that names it.
  if(T_PCH)
    set(pch_set ${T_PCH})
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} kv_test_support ${main_lib} Qt6::Test GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  # Each suite runs in a process of its own: a position-dependent program starts in half
  # the time, which under the sanitizers is much of what a short suite costs.
  target_link_options(${name} PRIVATE -no-pie)
  kv_test_code(${name})
  kv_pch(${name} ${pch_set} ${T_PCH_HEADERS})
  kv_unity(${name} BATCH ${KV_TEST_UNITY_BATCH} EXCLUDE ${T_UNITY_EXCLUDE})
  kv_register_suites(${name} "${T_LABELS}" "${T_LOCK}")
  set_property(GLOBAL APPEND PROPERTY KV_TEST_TARGETS ${name})
endfunction()

# One feature: app/features/<name>/logic becomes kv_<name>_logic (headless: the headless
# layers, QtCore, QCoro and json) and app/features/<name>/ui becomes kv_<name>_ui (the kit,
# the shell and the feature's own logic). A half without sources makes no library. The
# feature's tests (tests/features/<name>/logic, headless; tests/features/<name>/ui, gui) are
# made by kv_feature_tests() from the tests' folder, which reads what this records.
#
# DEPENDS names the features whose logic/ this one may include (and links their logic). A
# feature is declared after those it depends on, so the declared graph has no cycle; the
# layout test reads these lines and refuses an include of a feature not declared here.
#
# UI_TESTS_SHOW names the features, beyond those it depends on, whose screens the feature's
# screen tests show (`every`: all of them, for tests that judge every tab).
#
#   kv_feature(NAME dossiers [DEPENDS <features>] [LOGIC_DEPS <targets>] [UI_DEPS <targets>]
#              [UI_TEST_UNITY_EXCLUDE <files>] [UI_TESTS_SHOW <features>|every])
function(kv_feature)
  cmake_parse_arguments(F "" "NAME" "DEPENDS;LOGIC_DEPS;UI_DEPS;UI_TEST_UNITY_EXCLUDE;UI_TESTS_SHOW" ${ARGN})
  get_property(known GLOBAL PROPERTY KV_FEATURES)
  foreach(dependency IN LISTS F_DEPENDS)
    if(NOT dependency IN_LIST known)
      message(FATAL_ERROR "kv_feature(${F_NAME}): '${dependency}' is not a feature declared before it")
    endif()
    if(TARGET kv_${dependency}_logic)
      list(APPEND F_LOGIC_DEPS kv_${dependency}_logic)
    endif()
  endforeach()
  set(root "${CMAKE_CURRENT_SOURCE_DIR}/features/${F_NAME}")
  set(logic kv_${F_NAME}_logic)
  set(ui kv_${F_NAME}_ui)
  file(GLOB_RECURSE logic_sources CONFIGURE_DEPENDS "${root}/logic/*.cpp")
  file(GLOB_RECURSE ui_sources CONFIGURE_DEPENDS "${root}/ui/*.cpp")
  set(libraries "")
  if(logic_sources)
    kv_layer(NAME ${logic} DIRS features/${F_NAME}/logic
             DEPS kv_services kv_models kv_core Qt6::Core QCoro6::Core nlohmann_json::nlohmann_json ${F_LOGIC_DEPS}
             PCH core)
    list(APPEND libraries ${logic})
    set_property(GLOBAL APPEND PROPERTY KV_FEATURE_LOGIC_LIBRARIES ${logic})
  endif()
  if(ui_sources AND NOT KV_HEADLESS_ONLY)
    set(own_logic "")
    if(logic_sources)
      set(own_logic ${logic})
    endif()
    kv_layer(NAME ${ui} DIRS features/${F_NAME}/ui
             DEPS kv_shell kv_kit ${own_logic} ${F_UI_DEPS}
             PCH gui)
    list(APPEND libraries ${ui})
    set_property(GLOBAL APPEND PROPERTY KV_FEATURE_UI_LIBRARIES ${ui})
  endif()
  set_property(GLOBAL APPEND PROPERTY KV_FEATURES ${F_NAME})
  set_property(GLOBAL PROPERTY KV_FEATURE_${F_NAME}_LIBRARIES ${libraries})
  set_property(GLOBAL PROPERTY KV_FEATURE_${F_NAME}_UI_TEST_UNITY_EXCLUDE ${F_UI_TEST_UNITY_EXCLUDE})
  set_property(GLOBAL PROPERTY KV_FEATURE_${F_NAME}_DEPENDS ${F_DEPENDS})
  set_property(GLOBAL PROPERTY KV_FEATURE_${F_NAME}_UI_TESTS_SHOW ${F_UI_TESTS_SHOW})
endfunction()

# kv_feature_closure(<out> <features...>): the features named and those they depend on,
# transitively, in their declared order.
function(kv_feature_closure out)
  set(wanted ${ARGN})
  set(seen "")
  while(wanted)
    list(POP_FRONT wanted feature)
    if(feature IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${feature})
    get_property(depends GLOBAL PROPERTY KV_FEATURE_${feature}_DEPENDS)
    list(APPEND wanted ${depends})
  endwhile()
  get_property(declared GLOBAL PROPERTY KV_FEATURES)
  set(ordered "")
  foreach(feature IN LISTS declared)
    if(feature IN_LIST seen)
      list(APPEND ordered ${feature})
    endif()
  endforeach()
  set(${out} ${ordered} PARENT_SCOPE)
endfunction()

# kv_feature_registrations(<target> <features...>): the program registers those features
# (app/feature_registrations.h, the application's one list) as kvtest::registerLinkedFeatures.
# One generated source of its own: the names stay off the program's other sources, whose
# precompiled header is shared with other programs.
function(kv_feature_registrations target)
  set(content "// Made by the build: the features ${target} links, registered in the application's order.\n")
  foreach(feature IN LISTS ARGN)
    string(APPEND content "#define KV_FEATURE_${feature} 1\n")
  endforeach()
  string(APPEND content "#include \"feature_registrations.h\"\n#include \"support/features.h\"\n\n"
         "void kvtest::registerLinkedFeatures(kv::FeatureRegistry& registry) { kv::registerLinkedFeatures(registry); }\n")
  set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_registrations.cpp")
  file(CONFIGURE OUTPUT "${file}" CONTENT "${content}" @ONLY)
  target_sources(${target} PRIVATE "${file}")
endfunction()

# The test programs of every feature kv_feature() made, from the tests' folder: logic tests
# link the feature's logic library (and run under the sanitizers), ui tests the libraries of
# the feature, of those it depends on and of those its tests show (UI_TESTS_SHOW), and
# register those features alone.
#
#   kv_feature_tests()
function(kv_feature_tests)
  get_property(features GLOBAL PROPERTY KV_FEATURES)
  foreach(feature IN LISTS features)
    if(TARGET kv_${feature}_logic)
      kv_test_folder(FOLDER features/${feature}/logic LIBS kv_${feature}_logic LABELS headless)
    endif()
    if(NOT KV_HEADLESS_ONLY AND TARGET kv_${feature}_ui)
      get_property(exclude GLOBAL PROPERTY KV_FEATURE_${feature}_UI_TEST_UNITY_EXCLUDE)
      get_property(shown GLOBAL PROPERTY KV_FEATURE_${feature}_UI_TESTS_SHOW)
      if("every" IN_LIST shown)
        set(shown ${features})
      endif()
      kv_feature_closure(linked ${feature} ${shown})
      set(libs "")
      foreach(other IN LISTS linked)
        foreach(half ui logic)
          if(TARGET kv_${other}_${half})
            list(APPEND libs kv_${other}_${half})
          endif()
        endforeach()
      endforeach()
      kv_test_folder(FOLDER features/${feature}/ui LIBS ${libs} LABELS gui UNITY_EXCLUDE ${exclude}
                     PCH tests_screens PCH_HEADERS ${KV_PCH_SCREEN_TESTS})
      if(TARGET tests_features_${feature}_ui)
        kv_feature_registrations(tests_features_${feature}_ui ${linked})
      endif()
    endif()
  endforeach()
endfunction()
