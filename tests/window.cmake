# GUI tests of the main window, driven offscreen.
if(NOT TARGET quorvel_ui)
  return()
endif()
find_package(Qt6 REQUIRED COMPONENTS Test Widgets)

add_executable(window_test ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp)
set_target_properties(window_test PROPERTIES AUTOMOC ON)
target_link_libraries(window_test PRIVATE quorvel_ui Qt6::Test)
add_test(NAME window_test COMMAND window_test)
set_tests_properties(window_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
