# A package build (KV_PHONE_LAYOUT off) compiles nothing of the phone layout: configures the
# source tree that way in a folder of its own and looks for a source of app/mobile among what
# the generated build compiles. The developer build beside it (KV_BUILT_TREE) shows that the
# same look finds them when the switch is on, so an empty answer means something.
#
#   cmake -DKV_SOURCE_ROOT=... -DKV_CHECK_TREE=... -DKV_BUILT_TREE=... -DKV_GENERATOR=... -P package_build_check.cmake
foreach(var KV_SOURCE_ROOT KV_CHECK_TREE KV_BUILT_TREE KV_GENERATOR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

function(mobile_sources tree out)
  file(GLOB_RECURSE rules "${tree}/build.ninja" "${tree}/*.make" "${tree}/Makefile")
  set(found "")
  foreach(rule IN LISTS rules)
    file(STRINGS "${rule}" lines REGEX "app/mobile/[^ ]*\\.cpp")
    list(APPEND found ${lines})
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

mobile_sources("${KV_BUILT_TREE}" built)
if(NOT built)
  message(FATAL_ERROR "the developer build in ${KV_BUILT_TREE} compiles no source of app/mobile: the look finds nothing")
endif()

file(REMOVE_RECURSE "${KV_CHECK_TREE}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${KV_SOURCE_ROOT}" -B "${KV_CHECK_TREE}" -G "${KV_GENERATOR}"
          -DCMAKE_BUILD_TYPE=Release -DKV_PHONE_LAYOUT=OFF -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the package build did not configure:\n${output}")
endif()
mobile_sources("${KV_CHECK_TREE}" packaged)
# Only the build's rules are wanted: the configured folder goes again.
file(REMOVE_RECURSE "${KV_CHECK_TREE}")
if(packaged)
  list(GET packaged 0 first)
  message(FATAL_ERROR "the package build compiles the phone layout: ${first}")
endif()
message(STATUS "the package build compiles no source of app/mobile")
