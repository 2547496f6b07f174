# Shared build helpers.

# The C++ runtime is one set of DLLs for the whole process: the module, the
# platform layers and the host allocate and free across each other.
function(nimbrel_copy_runtime)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                  OUTPUT_VARIABLE stdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgcc_s_seh-1.dll
                  OUTPUT_VARIABLE gcc_s OUTPUT_STRIP_TRAILING_WHITESPACE)
  find_file(WINPTHREAD_DLL libwinpthread-1.dll PATHS /usr/x86_64-w64-mingw32/lib NO_DEFAULT_PATH)
  find_file(ZLIB_DLL zlib1.dll PATHS /usr/x86_64-w64-mingw32/lib NO_DEFAULT_PATH)
  file(MAKE_DIRECTORY ${NIMBREL_BIN_DIR})
  file(COPY ${stdcxx} ${gcc_s} ${WINPTHREAD_DLL} ${ZLIB_DLL} DESTINATION ${NIMBREL_BIN_DIR})
endfunction()

# nimbrel_test(NAME <name> SOURCES ... [LIBS ...] [TIMEOUT s] [NO_MAIN])
# A GoogleTest executable run under Wine. Every test gets a time limit; the
# common main checks the ANSI code page before anything runs.
function(nimbrel_test)
  cmake_parse_arguments(T "NO_MAIN" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} gtest)
  if(NOT T_NO_MAIN)
    target_link_libraries(${T_NAME} PRIVATE nimbrel_test_main)
  endif()
  # Run under Wine through a launcher that records how a silent failure ended.
  set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-test.sh)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${NIMBREL_BIN_DIR})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()
