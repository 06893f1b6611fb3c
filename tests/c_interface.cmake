# The C interface, used from a program in C11 (under the sanitizers too in
# that build).
add_executable(kelvaro_c_test ${CMAKE_CURRENT_SOURCE_DIR}/c/kelvaro_c_test.c)
set_target_properties(kelvaro_c_test PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON
  C_EXTENSIONS OFF LINKER_LANGUAGE CXX)
target_link_libraries(kelvaro_c_test PRIVATE kelvaro_solver kelvaro_warnings)
add_test(NAME c_interface COMMAND kelvaro_c_test ${PROJECT_BINARY_DIR}/test-cache)
set_tests_properties(c_interface PROPERTIES LABELS solver
  ENVIRONMENT "${kelvaro_test_environment}")
