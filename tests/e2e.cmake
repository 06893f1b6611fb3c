# The window program driven in a virtual X server: real clicks and drags,
# screenshots checked pixel by pixel, the first solve's cache and messages,
# and the exit on a close request and on Escape; the program's life as a
# process.
find_package(X11)
find_package(Python3 COMPONENTS Interpreter)
if(TARGET kelvaro AND X11_FOUND AND Python3_Interpreter_FOUND)
  add_executable(kelvaro_e2e_close_window ${CMAKE_CURRENT_SOURCE_DIR}/e2e/close_window.cpp)
  target_link_libraries(kelvaro_e2e_close_window PRIVATE X11::X11 kelvaro_warnings)
  add_executable(kelvaro_e2e_draw_texts ${CMAKE_CURRENT_SOURCE_DIR}/e2e/draw_texts.cpp)
  target_link_libraries(kelvaro_e2e_draw_texts PRIVATE kelvaro_window_backend kelvaro_warnings)
  add_test(NAME window_e2e
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/window_e2e.py
            --app $<TARGET_FILE:kelvaro>
            --close-helper $<TARGET_FILE:kelvaro_e2e_close_window>
            --text-helper $<TARGET_FILE:kelvaro_e2e_draw_texts>)
  set_tests_properties(window_e2e PROPERTIES LABELS e2e RUN_SERIAL TRUE TIMEOUT 300)
  # The program's exit without a display and when the display goes away,
  # and its start from the desktop launcher.
  add_test(NAME window_process
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/window_process.py
            --app $<TARGET_FILE:kelvaro>
            --launcher ${PROJECT_SOURCE_DIR}/packaging/kelvaro-launcher)
  set_tests_properties(window_process PROPERTIES LABELS e2e RUN_SERIAL TRUE TIMEOUT 300)
endif()
