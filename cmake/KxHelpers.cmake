# Adds every listed folder below the current source dir that exists and has a
# CMakeLists.txt, so that layers can land independently.
function(kx_add_existing_subdirs)
  foreach(d IN LISTS ARGN)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${d}/CMakeLists.txt")
      add_subdirectory(${d})
    endif()
  endforeach()
endfunction()

# kx_add_gtest(NAME <exe> LABEL <unit|gui> LIBS <libs...> [SOURCES <files...>])
# Without SOURCES, every *_test.cpp in the current folder is compiled into one
# executable, registered with CTest as one test.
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
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  # Tests keep their settings, desktop entries and MIME files in the build
  # tree, never in the user's own XDG folders.
  set(home ${CMAKE_BINARY_DIR}/test-home/${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES LABELS ${T_LABEL}
    ENVIRONMENT "KX_SOURCE_DIR=${PROJECT_SOURCE_DIR};XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_CACHE_HOME=${home}/cache;${T_ENV}")
endfunction()
