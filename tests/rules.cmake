# Tests of the rule records and their writers; included from tests/CMakeLists.txt. CSV and JSON
# are read back with libcsv and nlohmann::json.
find_package(nlohmann_json REQUIRED)
find_library(CSV_LIBRARY NAMES csv REQUIRED)

add_executable(rules_tests
  rule_parser_test.cpp
  rule_query_test.cpp
  rule_writers_test.cpp
  significance_test.cpp
  measures_test.cpp
  consequence_counts_test.cpp
  rule_formats_test.cpp
)
target_link_libraries(rules_tests PRIVATE quorvel_rules nlohmann_json::nlohmann_json
                                          ${CSV_LIBRARY} GTest::gtest_main)
quorvel_discover_tests(rules_tests)
