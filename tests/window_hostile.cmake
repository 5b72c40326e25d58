# GUI tests of saving and pasting hostile input, driven offscreen; included from
# tests/CMakeLists.txt.
if(QUORVEL_BUILD_UI)
  find_package(Qt6 REQUIRED COMPONENTS Test Widgets)
  add_executable(window_hostile_test ${CMAKE_CURRENT_LIST_DIR}/window_hostile_test.cpp)
  set_target_properties(window_hostile_test PROPERTIES AUTOMOC ON)
  target_link_libraries(window_hostile_test PRIVATE quorvel_ui Qt6::Test)
  add_test(NAME window_hostile_test COMMAND window_hostile_test)
  set_tests_properties(window_hostile_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
