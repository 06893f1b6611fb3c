# The C interface, used from programs in C11 and C99 (under the sanitizers
# too in that build), which see nothing of the library but its public
# headers.
function(kelvaro_add_c_program target source standard)
  add_executable(${target} ${CMAKE_CURRENT_SOURCE_DIR}/c/${source})
  set_target_properties(${target} PROPERTIES C_STANDARD ${standard} C_STANDARD_REQUIRED ON
    C_EXTENSIONS OFF LINKER_LANGUAGE CXX)
  target_link_libraries(${target} PRIVATE kelvaro::kelvaro_static kelvaro_warnings)
endfunction()
kelvaro_add_c_program(kelvaro_c_test kelvaro_c_test.c 11)
kelvaro_add_c_program(kelvaro_c_empty_cache empty_cache.c 99)

add_test(NAME c_interface
  COMMAND kelvaro_c_test ${PROJECT_BINARY_DIR}/test-cache ${CMAKE_CURRENT_BINARY_DIR}/c-scratch)
# Preparing on an empty cache: standard output holds the answers alone.
add_test(NAME c_interface_empty_cache
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:kelvaro_c_empty_cache>
          -DDIR=${CMAKE_CURRENT_BINARY_DIR}/c-empty-cache
          -DEXPECTED=${CMAKE_CURRENT_SOURCE_DIR}/c/empty_cache.expected
          "-DSTDERR_MATCHES=twistMove was not found"
          -P ${CMAKE_CURRENT_SOURCE_DIR}/c/expect_stdout.cmake)
set_tests_properties(c_interface c_interface_empty_cache PROPERTIES LABELS "solver;c-interface"
  ENVIRONMENT "${kelvaro_test_environment}"
  ENVIRONMENT_MODIFICATION "${kelvaro_test_cache_environment}")
