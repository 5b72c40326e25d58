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

# GUI tests of the rule explorer, driven offscreen.
add_executable(explorer_test ${CMAKE_CURRENT_LIST_DIR}/explorer_test.cpp)
set_target_properties(explorer_test PROPERTIES AUTOMOC ON)
target_link_libraries(explorer_test PRIVATE quorvel_ui quorvel_rules Qt6::Test)
target_compile_definitions(explorer_test PRIVATE QUORVEL_CLI="$<TARGET_FILE:quorvel-cli>")
add_dependencies(explorer_test quorvel-cli)
add_test(NAME explorer_test COMMAND explorer_test)
set_tests_properties(explorer_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
