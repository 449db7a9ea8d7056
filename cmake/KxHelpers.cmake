# Adds every listed folder below the current source dir that exists and has a
# CMakeLists.txt, so that layers can land independently.
function(kx_add_existing_subdirs)
  foreach(d IN LISTS ARGN)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${d}/CMakeLists.txt")
      add_subdirectory(${d})
    endif()
  endforeach()
endfunction()

include(GoogleTest)

# kx_add_gtest(NAME <exe> LABEL <unit|gui> LIBS <libs...> [SOURCES <files...>]
#              [ENV <VAR=value...>])
# Without SOURCES, every *_test.cpp in the current folder is compiled into one
# executable. CTest lists each test case of it as a test of its own, named
# <exe>.<Suite>.<Case>, with the label LABEL (default unit). Every run of the
# executable, the listing of its cases included, goes through
# cmake/TestEnv.sh with the variables of ENV (GUI suites pass
# QT_QPA_PLATFORM=offscreen there).
function(kx_add_gtest)
  cmake_parse_arguments(T "" "NAME;LABEL" "LIBS;SOURCES;ENV" ${ARGN})
  if(NOT T_SOURCES)
    file(GLOB T_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  endif()
  list(FILTER T_SOURCES EXCLUDE REGEX "^$")
  set(existing)
  foreach(f IN LISTS T_SOURCES)
    if(EXISTS ${f})
      list(APPEND existing ${f})
    endif()
  endforeach()
  set(T_SOURCES ${existing})
  if(NOT T_SOURCES)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  # Tests keep their settings, desktop entries and MIME files in the build
  # tree, never in the user's own XDG folders.
  set_property(TARGET ${T_NAME} PROPERTY CROSSCOMPILING_EMULATOR
    bash ${PROJECT_SOURCE_DIR}/cmake/TestEnv.sh ${CMAKE_BINARY_DIR}/test-home/${T_NAME}
    KX_SOURCE_DIR=${PROJECT_SOURCE_DIR} ${T_ENV})
  # Listed when CTest starts, not at build time: the build never runs a test.
  # Names without the printed parameter values (addresses that change from
  # run to run).
  gtest_discover_tests(${T_NAME}
    TEST_PREFIX ${T_NAME}.
    NO_PRETTY_VALUES
    NO_PRETTY_TYPES
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${T_LABEL})
endfunction()
