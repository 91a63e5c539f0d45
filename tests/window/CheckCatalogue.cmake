# Checks that the English catalogue is complete: lupdate, run over the sources into a
# scratch copy of it, finds no text without a finished translation (a new or changed
# text in the code shows as "unfinished") and no entry the code no longer has
# ("vanished" or "obsolete").
#   cmake -DSOURCE_DIR=… -DSCRATCH_DIR=… -DLUPDATE=… -P CheckCatalogue.cmake
set(catalogue ${SOURCE_DIR}/resources/translations/vozerore2_en.ts)
if(NOT EXISTS ${catalogue})
  message(FATAL_ERROR "The catalogue ${catalogue} is missing")
endif()
file(MAKE_DIRECTORY ${SCRATCH_DIR})
set(scratch ${SCRATCH_DIR}/vozerore2_en.ts)
file(COPY_FILE ${catalogue} ${scratch})
execute_process(
  COMMAND ${LUPDATE} -I ${SOURCE_DIR} ${SOURCE_DIR}/window ${SOURCE_DIR}/dialogs ${SOURCE_DIR}/qt ${SOURCE_DIR}/app
          -locations none -source-language ja -target-language en -ts ${scratch}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${status}):\n${output}")
endif()
file(READ ${scratch} text)
string(REGEX MATCHALL "<message>[^<]*<source>[^<]*</source>[^<]*<translation[^>]*>[^<]*</translation>" messages "${text}")
list(LENGTH messages count)
if(count LESS 100)
  message(FATAL_ERROR "Only ${count} texts in the catalogue: are the sources marked?")
endif()
set(problems "")
foreach(message IN LISTS messages)
  string(REGEX MATCH "<source>([^<]*)</source>" ignored "${message}")
  set(source "${CMAKE_MATCH_1}")
  if(message MATCHES "type=\"(unfinished|vanished|obsolete)\"")
    string(APPEND problems "\n  ${CMAKE_MATCH_1}: ${source}")
  elseif(message MATCHES "<translation>[ \t\n]*</translation>")
    string(APPEND problems "\n  empty: ${source}")
  endif()
endforeach()
if(NOT problems STREQUAL "")
  message(FATAL_ERROR "The English catalogue is not complete (run lupdate as dialogs/CMakeLists.txt says, then translate):${problems}")
endif()
message(STATUS "${count} texts, each translated")
