# The settings store on QSettings, the four dialogs, the help window with its pages,
# and their tests.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)

qt_add_resources(VOZERORE_HELP_RESOURCES ${PROJECT_SOURCE_DIR}/resources/help.qrc)

add_library(vozerore_dialogs STATIC
  app/QtSettingsFile.cpp
  app/SaveFailureMessage.cpp
  app/HelpWindow.cpp
  dialogs/DialogLook.cpp
  dialogs/TfrmHandicap.cpp
  dialogs/TfrmKeyCustom.cpp
  dialogs/TfrmHighScore.cpp
  dialogs/TfrmAbout.cpp
  ${VOZERORE_HELP_RESOURCES}
)
target_link_libraries(vozerore_dialogs PUBLIC vozerore_core Qt6::Widgets)
set_target_properties(vozerore_dialogs PROPERTIES AUTOMOC ON)

if(TARGET vozerore_window)
  target_link_libraries(vozerore_window PUBLIC vozerore_dialogs)
endif()

# QtTest programs, one per dialog or store, run headless in a settings folder of their
# own. The pictures are compiled into each test program that shows them.
add_library(vozerore_dialog_test_support OBJECT ${PROJECT_SOURCE_DIR}/tests/dialogs/DialogTestSupport.cpp)
target_link_libraries(vozerore_dialog_test_support PUBLIC vozerore_dialogs Qt6::Test)
target_include_directories(vozerore_dialog_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests/dialogs)

qt_add_resources(VOZERORE_DIALOG_TEST_IMAGES ${PROJECT_SOURCE_DIR}/resources/images.qrc)
add_library(vozerore_dialog_test_images OBJECT ${VOZERORE_DIALOG_TEST_IMAGES})
target_link_libraries(vozerore_dialog_test_images PRIVATE Qt6::Core)

set(VOZERORE_DIALOG_TEST_ENVIRONMENT
  "QT_QPA_PLATFORM=offscreen"
  "SDL_AUDIODRIVER=dummy"
  "XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/dialog-test-home")

file(GLOB DIALOG_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/dialogs/tst_*.cpp)
foreach(source IN LISTS DIALOG_TEST_SOURCES)
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE vozerore_dialog_test_support vozerore_dialog_test_images)
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${VOZERORE_DIALOG_TEST_ENVIRONMENT}")
endforeach()

# The menu commands through the real main window (which brings the pictures itself).
if(TARGET vozerore_window)
  add_executable(MainCommandsTest ${PROJECT_SOURCE_DIR}/tests/dialogs/MainCommandsTest.cpp)
  target_link_libraries(MainCommandsTest PRIVATE vozerore_window vozerore_dialog_test_support)
  set_target_properties(MainCommandsTest PROPERTIES AUTOMOC ON)
  add_test(NAME MainCommandsTest COMMAND MainCommandsTest)
  set_tests_properties(MainCommandsTest PROPERTIES ENVIRONMENT "${VOZERORE_DIALOG_TEST_ENVIRONMENT}")
endif()
