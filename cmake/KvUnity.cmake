# Unity builds in batches: the sources of a target are compiled a few at a time, each batch
# as one unit that includes them. Headers, inline code and templates shared by the batch are
# then parsed, instantiated and optimised once instead of once per source, which more than
# halves what a cold build costs. A batch never mixes folders, so file-local names
# (anonymous namespaces, `static`) must be unique within a folder; a clash is a compile
# error naming both files.
#
# The batch files include their sources by a path relative to themselves, never an absolute
# one, so that a fresh clone in another folder produces the same units and the compiler
# cache serves them.
#
#   kv_unity(<target> [BATCH <n>] [ACROSS_FOLDERS] [EXCLUDE <file names>...]
#            [GROUP_BY_INCLUDE <headers>...])
#
# ACROSS_FOLDERS lets a batch mix the folders below the target's own, for a target of many
# small folders (the test service's areas), whose file-local names must then be unique
# across the target. EXCLUDE keeps sources out of the batches. GROUP_BY_INCLUDE batches the
# sources that include one of the named private headers only with others that include the
# same one (the first named that a source includes counts), for headers that declare names
# differently.
#
# KV_UNITY_BATCH sets the default size; 0 or 1 compiles every source alone (handy while
# working on one file, or to check that each source includes what it uses). Sixteen and
# twelve: against eight and six, two batches made one cost 18-37 % less CPU (the services',
# the offline store's, the screens' and the journeys' batches, under g++ and clang alike), a
# cold sanitizer build 10 % less and the test programs of the Release build 17 % less; a
# batch of a folder at the smaller sizes lies whole inside one at these, so no file-local
# clash hides from them. An edit recompiles its whole batch: set them lower while working.

set(KV_UNITY_BATCH 16 CACHE STRING "Sources compiled together as one unit (0 or 1: each alone)")
set(KV_TEST_UNITY_BATCH 12 CACHE STRING "The same for test programs, whose sources are heavier")

function(kv_unity target)
  cmake_parse_arguments(U "ACROSS_FOLDERS" "BATCH" "EXCLUDE;GROUP_BY_INCLUDE" ${ARGN})
  if(NOT DEFINED U_BATCH)
    set(U_BATCH ${KV_UNITY_BATCH})
  endif()
  if(U_BATCH LESS 2 OR KV_UNITY_BATCH LESS 2)
    return()
  endif()
  # Sources outside the project's root (generated ones) are left alone. A project of its own
  # inside the tree (the fuzz driver) names the root in KV_SOURCE_ROOT.
  if(DEFINED KV_SOURCE_ROOT)
    set(root "${KV_SOURCE_ROOT}")
  else()
    set(root "${CMAKE_SOURCE_DIR}")
  endif()
  get_target_property(all_sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(sources "")
  foreach(src IN LISTS all_sources)
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${src}")
      set(src "${source_dir}/${src}")
    endif()
    # Generated sources (resources, moc) keep their own units.
    string(FIND "${src}" "${root}/" at)
    if(NOT at EQUAL 0 OR src MATCHES "_autogen/|qrc_")
      continue()
    endif()
    set(skip FALSE)
    get_filename_component(file_name "${src}" NAME)
    if(file_name IN_LIST U_EXCLUDE)
      set(skip TRUE)
    endif()
    if(NOT skip)
      list(APPEND sources "${src}")
    endif()
  endforeach()
  list(SORT sources)
  list(LENGTH sources count)
  if(count LESS 2)
    return()
  endif()

  # Groups: sources of one folder only (or of the target's folder and those below it, with
  # ACROSS_FOLDERS), and within it a source goes with the first GROUP_BY_INCLUDE header it
  # includes, so that private headers declaring the same names differently never meet in one unit.
  set(groups "")
  foreach(src IN LISTS sources)
    get_filename_component(folder "${src}" DIRECTORY)
    if(U_ACROSS_FOLDERS)
      set(folder "${source_dir}")
    endif()
    file(RELATIVE_PATH folder "${root}" "${folder}")
    set(group "other")
    if(U_GROUP_BY_INCLUDE)
      file(STRINGS "${src}" includes REGEX "^#include \"")
      foreach(header IN LISTS U_GROUP_BY_INCLUDE)
        string(FIND "${includes}" "#include \"${header}\"" at)
        if(NOT at EQUAL -1)
          set(group "${header}")
          break()
        endif()
      endforeach()
    endif()
    string(MAKE_C_IDENTIFIER "${folder}/${group}" group)
    if(NOT group IN_LIST groups)
      list(APPEND groups ${group})
      set(members_${group} "")
    endif()
    list(APPEND members_${group} "${src}")
  endforeach()

  set(unit_dir "${binary_dir}/${target}_unity")
  set(units "")
  set(index 0)
  foreach(group IN LISTS groups)
    set(in_batch 0)
    set(content "")
    foreach(src IN LISTS members_${group})
      file(RELATIVE_PATH rel "${unit_dir}" "${src}")
      string(APPEND content "#include \"${rel}\"\n")
      math(EXPR in_batch "${in_batch} + 1")
      if(in_batch EQUAL U_BATCH)
        _kv_unity_write("${unit_dir}/unit_${index}.cpp" "${content}")
        list(APPEND units "${unit_dir}/unit_${index}.cpp")
        math(EXPR index "${index} + 1")
        set(in_batch 0)
        set(content "")
      endif()
    endforeach()
    if(in_batch GREATER 0)
      _kv_unity_write("${unit_dir}/unit_${index}.cpp" "${content}")
      list(APPEND units "${unit_dir}/unit_${index}.cpp")
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  # Units left from an earlier, larger split would only confuse a reader of the folder.
  file(GLOB stale "${unit_dir}/unit_*.cpp")
  list(REMOVE_ITEM stale ${units})
  if(stale)
    file(REMOVE ${stale})
  endif()

  # The sources stay in the target (for IDEs and automoc) but are compiled through their unit.
  set_source_files_properties(${sources} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${units})
  # Included sources count as headers to g++, which then warns about every coroutine frame
  # or class that holds a file-local type; in a source of its own that is fine.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_source_files_properties(${units} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
  endif()
endfunction()

# Writes only when the text changed, so a new configure run rebuilds nothing.
function(_kv_unity_write path content)
  set(text "// Generated by kv_unity (cmake/KvUnity.cmake): one unit of several sources.\n${content}")
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${text}")
endfunction()
