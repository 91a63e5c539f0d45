# The game's window: the main window, drawing on images, the keyboard, the program
# entry, their tests and the drawing benchmark.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)

# The pictures, compiled into every program that links the window (an object file
# of its own, so that the linker never leaves it out).
qt_add_resources(VOZERORE_WINDOW_IMAGES ${PROJECT_SOURCE_DIR}/resources/images.qrc)
add_library(vozerore_window_images OBJECT ${VOZERORE_WINDOW_IMAGES})
target_link_libraries(vozerore_window_images PRIVATE Qt6::Core)

add_library(vozerore_window STATIC
  presentation/QtBoardCanvas.cpp
  presentation/QtKeyboardState.cpp
  presentation/QtLabels.cpp
  app/TfrmMain.cpp
  app/TfrmMainCommands.cpp
  app/TfrmMainSound.cpp
  app/ProgramEntry.cpp
)
target_link_libraries(vozerore_window PUBLIC vozerore_core Qt6::Widgets)
target_sources(vozerore_window INTERFACE $<TARGET_OBJECTS:vozerore_window_images>)

add_executable(vozerore2 app/main.cpp)
target_link_libraries(vozerore2 PRIVATE vozerore_window)

# Window tests run without a display.
set(VOZERORE_WINDOW_TEST_ENVIRONMENT
  "QT_QPA_PLATFORM=offscreen"
  "SDL_AUDIODRIVER=dummy"
  "XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/window-test-home")
file(GLOB WINDOW_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/window/*Test.cpp)
foreach(source IN LISTS WINDOW_TEST_SOURCES)
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE vozerore_window Qt6::Test)
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${VOZERORE_WINDOW_TEST_ENVIRONMENT}")
endforeach()

if(VOZERORE_BENCHMARKS)
  find_package(benchmark REQUIRED)
  add_executable(draw_bench bench/DrawBench.cpp)
  target_link_libraries(draw_bench PRIVATE vozerore_window benchmark::benchmark)
endif()

install(TARGETS vozerore2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES resources/vozerore2.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES resources/images/icon.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME vozerore2.png)
install(FILES resources/images/icon32.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME vozerore2.png)
