# Helpers shared by every folder: one library per folder of src/, tests
# registered with CTest, strict warnings on the project's own code only.

set(QUORVEX_WARNINGS -Wall -Wextra -Werror)

# quorvex_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
function(quorvex_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
  target_compile_options(${name} PRIVATE ${QUORVEX_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# quorvex_test(<name> SOURCES ... [LIBS ...] [TIMEOUT seconds])
# Test programs use tests/support's main: Qt on its offscreen platform and a
# private QUORVEX_HOME, so nothing touches the user's display or data.
function(quorvex_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${QUORVEX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qvx_test_main)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# Adds every sub-folder of the current folder that has a CMakeLists.txt, so a
# new library, test folder or benchmark needs no edit elsewhere. Targets may
# name each other in any order.
function(quorvex_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} *)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
