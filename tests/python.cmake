# The Python module's pytest suites, run by the interpreter it was built for
# with the module from the build tree. Each suite prepares the tables once in
# a temporary cache that everything it starts shares.
if(TARGET kelvaro_python)
  set(python_test_environment
    "PYTHONPATH=$<TARGET_FILE_DIR:kelvaro_python>"
    "KELVARO_CLI=$<TARGET_FILE:kelvaro-cli>"
    "KELVARO_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "KELVARO_BINARY_DIR=${PROJECT_BINARY_DIR}"
    "KELVARO_SHARED_CACHE=${PROJECT_BINARY_DIR}/test-cache"
    "CMAKE_COMMAND=${CMAKE_COMMAND}"
    "PYTHONDONTWRITEBYTECODE=1")
  set(python_sanitized_suites)
  if(KELVARO_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # The interpreter is not built with the sanitizers: their runtimes are
    # preloaded (the C++ runtime too, so that throwing is intercepted), and
    # the interpreter's own allocations that live until exit are not leaks.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                    OUTPUT_VARIABLE asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so
                    OUTPUT_VARIABLE cxx_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    list(APPEND python_test_environment "LD_PRELOAD=${asan_runtime} ${cxx_runtime}"
         "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
    set(python_sanitized_suites module interrupt)
  endif()
  foreach(suite module interrupt readme dask)
    add_test(NAME python_${suite}
      COMMAND ${KELVARO_PYTHON_EXECUTABLE} -m pytest -q -p no:cacheprovider
              ${CMAKE_CURRENT_SOURCE_DIR}/python/test_${suite}.py
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set(labels python)
    if(NOT suite IN_LIST python_sanitized_suites)
      list(APPEND labels no-sanitizer)
    endif()
    set_tests_properties(python_${suite} PROPERTIES
      LABELS "${labels}" ENVIRONMENT "${python_test_environment}" TIMEOUT 600)
    # The seconds they take (module under the sanitizers): the long ones
    # start first (see kelvaro_test_cost_* in CMakeLists.txt).
    if(suite MATCHES "^(module|dask)$")
      set_tests_properties(python_${suite} PROPERTIES COST 45)
    elseif(suite STREQUAL "readme")
      set_tests_properties(python_${suite} PROPERTIES COST 14)
    endif()
    if(suite STREQUAL "module")  # loads the shared acceleration tables
      set_tests_properties(python_${suite} PROPERTIES FIXTURES_REQUIRED kelvaro_accel_cache)
    endif()
  endforeach()
endif()
