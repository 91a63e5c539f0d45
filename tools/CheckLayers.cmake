# Checks that each library or program folder includes only from the folders it may use
# (the table in the README, "For developers"). Run as a test:
#   cmake -DSOURCE_DIR=<project> -P tools/CheckLayers.cmake
# Fails with one line per include that reaches the wrong way.
cmake_minimum_required(VERSION 3.24)

# folder -> the folders it may include from, lowest layer first.
set(allowed_core "")
set(allowed_opponent core)
set(allowed_net core)
set(allowed_sim core opponent)
set(allowed_qt core)
set(allowed_sdl core)
set(allowed_dialogs core qt)
set(allowed_window core opponent net qt sdl dialogs)
set(allowed_app core opponent net qt sdl dialogs window)
set(folders core opponent net sim qt sdl dialogs window app)
# Files of an allowed folder that a folder still may not include: the computer player
# and online play know nothing of the headless runner.
set(forbidden_opponent core/SimRunner.h)
set(forbidden_net core/SimRunner.h)

set(faults "")
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/${folder}")
    continue()
  endif()
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" included "${line}")
      if(included IN_LIST forbidden_${folder})
        file(RELATIVE_PATH where "${SOURCE_DIR}" "${source}")
        list(APPEND faults "${where}: ${folder}/ may not include ${included} (${line})")
      endif()
      string(REGEX REPLACE "^[^\"]*\"([^\"/]+)/.*$" "\\1" used "${line}")
      if(used STREQUAL folder OR NOT used IN_LIST folders)
        continue()
      endif()
      if(NOT used IN_LIST allowed_${folder})
        file(RELATIVE_PATH where "${SOURCE_DIR}" "${source}")
        list(APPEND faults "${where}: ${folder}/ may not include from ${used}/ (${line})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" message)
  message(FATAL_ERROR "Includes against the layers:\n${message}")
endif()
message(STATUS "Every folder includes only from the layers below it.")
