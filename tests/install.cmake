# The library as others use it: installed into a temporary prefix, the
# README's examples built against it with CMake and with pkg-config, and run.
# Not under the sanitizers: the examples are built without them.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME library_readme_examples
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/install/readme_examples.py
            --build ${PROJECT_BINARY_DIR} --source ${PROJECT_SOURCE_DIR}
            --work ${CMAKE_CURRENT_BINARY_DIR}/readme-examples)
  set_tests_properties(library_readme_examples PROPERTIES LABELS no-sanitizer TIMEOUT 300
    RESOURCE_LOCK build_tree_install)
endif()
