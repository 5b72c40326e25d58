# Tests of the three queries and of quorvel-cli; included from tests/CMakeLists.txt.

add_executable(queries_tests
  item_filter_test.cpp
  support_ratio_test.cpp
  char_frequency_test.cpp
  real_log_shapes_test.cpp
)
target_link_libraries(queries_tests PRIVATE quorvel_queries quorvel_rules GTest::gtest_main GTest::gmock)
quorvel_discover_tests(queries_tests)

# cli_test runs the built program on small logs from data/.
add_executable(cli_tests
  cli_arguments_test.cpp
  cli_test.cpp
  cli_rules_test.cpp
  cli_diff_test.cpp
)
target_link_libraries(cli_tests PRIVATE quorvel_cli_core GTest::gtest_main)
target_compile_definitions(cli_tests PRIVATE
  QUORVEL_CLI="$<TARGET_FILE:quorvel-cli>"
)
add_dependencies(cli_tests quorvel-cli)
quorvel_discover_tests(cli_tests)
