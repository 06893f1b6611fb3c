# The desktop launcher's choice of the window's cache directory.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME desktop_launcher
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/package/launcher_test.py
            --launcher ${PROJECT_SOURCE_DIR}/packaging/kelvaro-launcher
            --work ${CMAKE_CURRENT_BINARY_DIR}/desktop-launcher)
  set_tests_properties(desktop_launcher PROPERTIES LABELS package TIMEOUT 60)
endif()
