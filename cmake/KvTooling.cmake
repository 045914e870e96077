# Compiler settings shared by every target of the project.

find_program(KV_CCACHE ccache)
if(KV_CCACHE)
  # Precompiled headers need these sloppiness flags or ccache never hits.
  # The base folder and no hashing of the working folder let a fresh clone in another
  # folder (as CI builds) and every build folder of one clone share the cached objects.
  # Depend mode hashes the compiler's own dependency list instead of running the
  # preprocessor first: a miss then costs the compilation alone (a sixth less per unit).
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" "CCACHE_NOHASHDIR=1" "CCACHE_DEPEND=1"
      ${KV_CCACHE})
endif()

add_compile_options(-Wall -Wextra -Wpedantic -Wno-unused-parameter)

# lld links App and the test programs several times faster than the default linker.
option(KV_USE_LLD "Link with lld when it is installed" ON)
if(KV_USE_LLD)
  find_program(KV_LLD ld.lld)
  if(KV_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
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
endif()

# Qt: no implicit conversions from ASCII, no keywords that clash with other libraries.
add_compile_definitions(QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII
                        QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER)
