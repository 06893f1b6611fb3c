# The Python module's pytest suites, run by the interpreter it was built for
# with the module from the build tree. Each suite prepares the tables once in
# a temporary cache that everything it starts shares.
if(TARGET kelvaro_python)
  set(python_test_environment
    "PYTHONPATH=$<TARGET_FILE_DIR:kelvaro_python>"
    "KELVARO_CLI=$<TARGET_FILE:kelvaro-cli>"
    "KELVARO_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "PYTHONDONTWRITEBYTECODE=1")
  foreach(suite module interrupt readme dask)
    add_test(NAME python_${suite}
      COMMAND ${KELVARO_PYTHON_EXECUTABLE} -m pytest -q -p no:cacheprovider
              ${CMAKE_CURRENT_SOURCE_DIR}/python/test_${suite}.py
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(python_${suite} PROPERTIES
      LABELS "python;no-sanitizer" ENVIRONMENT "${python_test_environment}" TIMEOUT 600)
  endforeach()
endif()
