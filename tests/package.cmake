# The Debian package: built with cpack, its control file and contents
# checked, extracted into a temporary root and run from there.
find_package(Python3 COMPONENTS Interpreter)
find_program(KELVARO_DPKG_DEB dpkg-deb)
find_program(KELVARO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(Python3_Interpreter_FOUND AND KELVARO_DPKG_DEB AND KELVARO_DPKG_SHLIBDEPS)
  add_test(NAME debian_package
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/package/deb_test.py
            --build ${PROJECT_BINARY_DIR} --source ${PROJECT_SOURCE_DIR}
            --work ${CMAKE_CURRENT_BINARY_DIR}/debian-package --version ${PROJECT_VERSION}
            $<$<TARGET_EXISTS:kelvaro>:--with-window>
            $<$<TARGET_EXISTS:kelvaro_python>:--python=${KELVARO_PYTHON_EXECUTABLE}>)
  # Both this and the README examples install the build tree.
  set_tests_properties(debian_package PROPERTIES LABELS no-sanitizer TIMEOUT 300 COST 15
    RESOURCE_LOCK build_tree_install)
endif()
