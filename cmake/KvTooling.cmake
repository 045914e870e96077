# Compiler settings shared by every target of the project.

find_program(KV_CCACHE ccache)
if(KV_CCACHE)
  # Precompiled headers need these sloppiness flags or ccache never hits.
  # The base folder and no hashing of the working folder let a fresh clone in another
  # folder (as CI builds) and every build folder of one clone share the cached objects.
  # Depend mode hashes the compiler's own dependency list instead of running the
  # preprocessor first: a miss then costs the compilation alone (a sixth less per unit).
  # A precompiled header's users hash the checksum kv-compile writes beside it, not its
  # bytes, which name the clone's folder when clang made it (see cmake/kv-compile).
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" "CCACHE_NOHASHDIR=1" "CCACHE_DEPEND=1"
      "CCACHE_PCH_EXTSUM=1"
      "${CMAKE_SOURCE_DIR}/cmake/kv-compile" ${KV_CCACHE})
endif()

# A designated initializer that leaves members to their defaults is how the options and
# looks of this code are written; g++ 12 warns of every member left out even so.
add_compile_options(-Wall -Wextra -Wpedantic -Wno-unused-parameter -Wno-missing-field-initializers)

# lld links App and the test programs several times faster than the default linker.
option(KV_USE_LLD "Link with lld when it is installed" ON)
if(KV_USE_LLD)
  find_program(KV_LLD ld.lld)
  if(KV_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# -O2 rather than CMake's -O3 for Release: the product's code compiles in a sixth less time
# (measured on the services' and the screens' batches), which every CI run pays on two cores,
# and -O2 is what the distributions build their packages with.
foreach(cfg RELEASE RELWITHDEBINFO)
  string(REPLACE "-O3" "-O2" CMAKE_CXX_FLAGS_${cfg} "${CMAKE_CXX_FLAGS_${cfg}}")
endforeach()

# CI's Release build runs the screens', the program's and the end-to-end tests, never the
# benchmarks, and pays for every pass of the optimiser on two cores: there the product is
# built at -Og (KV_PRODUCT_CODE_FLAGS, set by .ci/run), which compiles the product's batches
# in about a third less CPU than -O2 and still inlines, folds and warns as an optimised build
# does (the sanitizer build goes lower still: cmake/KvLayers.cmake). Empty (the default) keeps
# the build type's own level, which is what ships and what the benchmarks must measure.
set(KV_PRODUCT_CODE_FLAGS "" CACHE STRING "Optimisation of the product in Release builds instead of -O2 (CI: -Og)")
if(KV_PRODUCT_CODE_FLAGS)
  string(REPLACE "-O2" "${KV_PRODUCT_CODE_FLAGS}" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")
  message(STATUS "The product is built with ${KV_PRODUCT_CODE_FLAGS}: the benchmarks build, but their figures are not the program's")
endif()

if(KV_ASSERTIONS)
  # Release with assertions: drop the NDEBUG that CMake adds to optimised builds.
  foreach(cfg RELEASE RELWITHDEBINFO)
    string(REPLACE "-DNDEBUG" "" CMAKE_CXX_FLAGS_${cfg} "${CMAKE_CXX_FLAGS_${cfg}}")
  endforeach()
endif()

if(KV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # clang's check of calls through function pointers cannot be assembled for some of
    # Qt's and QCoro's code ("cannot represent a difference across sections").
    add_compile_options(-fno-sanitize=function)
  endif()
endif()
if(KV_FUZZ)
  if(NOT KV_SANITIZE OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "The fuzz drivers need the sanitizer build made with clang: -DKV_SANITIZE=ON -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Coverage for the fuzzer in every layer, so that a fault anywhere under a driver is a
  # finding; the tests' own code goes without (kv_test_code). Programs without libFuzzer's
  # main (the tests) get the sanitizers' empty coverage hooks.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Qt: no implicit conversions from ASCII, no keywords that clash with other libraries.
add_compile_definitions(QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII
                        QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER)
