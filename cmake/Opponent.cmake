# The computer opponent: a window-free library beside the rules, its tests, its
# benchmark and the tournament program that measures its strength.
add_library(vozerore_opponent STATIC
  opponent/RuleModel.cpp
  opponent/Sight.cpp
  opponent/PieceMotion.cpp
  opponent/Planner.cpp
  opponent/Strength.cpp
  opponent/Brain.cpp
  opponent/ComputerPlayer.cpp
  opponent/ComputerSeats.cpp
)
target_include_directories(vozerore_opponent PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vozerore_opponent PUBLIC vozerore_core)

# The headless runner lets the computer play a board (`cpu P LEVEL`).
target_link_libraries(vozerore_sim PUBLIC vozerore_opponent)

add_executable(vozerore2-tournament opponent/Tournament.cpp opponent/TournamentMain.cpp)
target_link_libraries(vozerore2-tournament PRIVATE vozerore_sim)

file(GLOB OPPONENT_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/opponent/*.cpp)
add_executable(opponent_tests ${OPPONENT_TEST_SOURCES})
target_link_libraries(opponent_tests PRIVATE vozerore_sim GTest::gtest_main)
add_test(NAME opponent_tests COMMAND opponent_tests)

if(VOZERORE_BENCHMARKS)
  add_executable(opponent_bench bench/OpponentBench.cpp)
  target_link_libraries(opponent_bench PRIVATE vozerore_sim benchmark::benchmark)
endif()
