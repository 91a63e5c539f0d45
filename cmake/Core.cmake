# The game rules and the window-free half of the shell: no Qt, no SDL.
add_library(vozerore_core STATIC
  game/GameOptions.cpp
  game/HighScore.cpp
  game/MovingCharacter.cpp
  game/GameField.cpp
  game/GameManager.cpp
  presentation/SystemAdapter.cpp
  presentation/Joystick.cpp
  dialogs/KeyBindings.cpp
  app/Utf8.cpp
  app/IniText.cpp
  app/IniFile.cpp
  app/Settings.cpp
  app/MainForm.cpp
)
target_include_directories(vozerore_core PUBLIC ${PROJECT_SOURCE_DIR})

# The headless match runner.
add_library(vozerore_sim STATIC app/sim/SimRunner.cpp app/sim/Json.cpp)
target_link_libraries(vozerore_sim PUBLIC vozerore_core)
add_executable(vozerore2-sim app/sim/SimMain.cpp)
target_link_libraries(vozerore2-sim PRIVATE vozerore_sim)
install(TARGETS vozerore2-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

find_package(GTest REQUIRED)
file(GLOB CORE_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/core/*.cpp)
add_executable(core_tests ${CORE_TEST_SOURCES})
target_link_libraries(core_tests PRIVATE vozerore_sim GTest::gtest_main)
target_compile_definitions(core_tests PRIVATE
  VOZERORE_SIM_SCRIPTS="${PROJECT_SOURCE_DIR}/tests/sim"
  VOZERORE_SIM_BINARY="$<TARGET_FILE:vozerore2-sim>")
add_dependencies(core_tests vozerore2-sim)
add_test(NAME core_tests COMMAND core_tests)

if(VOZERORE_BENCHMARKS)
  find_package(benchmark REQUIRED)
  add_executable(core_bench bench/CoreBench.cpp)
  target_link_libraries(core_bench PRIVATE vozerore_sim benchmark::benchmark)
endif()
