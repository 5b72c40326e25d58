# Hostile logs and option values through the engine, the queries and quorvel-cli; included from
# tests/CMakeLists.txt.
add_executable(hostile_input_tests
  hostile_input_test.cpp
  hostile_cli_test.cpp
)
target_link_libraries(hostile_input_tests PRIVATE quorvel_queries GTest::gtest_main GTest::gmock)
target_compile_definitions(hostile_input_tests PRIVATE QUORVEL_CLI="$<TARGET_FILE:quorvel-cli>")
add_dependencies(hostile_input_tests quorvel-cli)
quorvel_discover_tests(hostile_input_tests DISCOVERY_TIMEOUT 60)
