# Build helpers shared by every folder.

# VANTREL_PCH: one precompiled header of the Qt and standard headers most sources include, built
# once (vantrel_pch) and reused by every subsystem library. OFF builds every source on its own.
if(VANTREL_PCH)
  file(WRITE ${CMAKE_BINARY_DIR}/vantrel_pch.cpp "// Carrier of the shared precompiled header.\n")
  add_library(vantrel_pch STATIC ${CMAKE_BINARY_DIR}/vantrel_pch.cpp)
  target_link_libraries(vantrel_pch PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets)
  target_precompile_headers(vantrel_pch PRIVATE
    <QtCore/QString> <QtCore/QByteArray> <QtCore/QFile> <QtCore/QDir> <QtGui/QImage>
    <QtGui/QPainter> <QtWidgets/QWidget> <string> <vector> <algorithm> <cmath> <cstdint>)
endif()

# vantrel_library(name [DEPS lib...] [QT mod...])
# One static library per subsystem folder; sources are every .cpp/.h in the folder, so a new file
# needs no edit here.
function(vantrel_library name)
  cmake_parse_arguments(A "" "" "DEPS;QT" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${srcs})
  # moc's step runs again when the folder's header list changes: a header added to a build folder
  # configured before it existed (a pull, a merge) was otherwise never scanned, and its class's
  # meta-object code was missing at link time.
  list(FILTER srcs INCLUDE REGEX "\\.h$")
  set_property(TARGET ${name} PROPERTY AUTOGEN_TARGET_DEPENDS ${srcs})
  # moc's own step does not see a header that joined the list after its first run (it keeps the
  # headers it parsed then): when the list differs from the one of the last configure, its
  # timestamp goes, so that it scans every header again.
  set(headerList ${CMAKE_CURRENT_BINARY_DIR}/${name}_headers.txt)
  string(REPLACE ";" "\n" headerText "${srcs}")
  set(oldHeaderText "")
  if(EXISTS ${headerList})
    file(READ ${headerList} oldHeaderText)
  endif()
  if(NOT oldHeaderText STREQUAL headerText)
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp)
    file(WRITE ${headerList} "${headerText}")
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/support)
  set(qtlibs Qt6::Core Qt6::Gui)
  foreach(m ${A_QT})
    list(APPEND qtlibs Qt6::${m})
  endforeach()
  target_link_libraries(${name} PUBLIC ${qtlibs} ${A_DEPS})
  if(VANTREL_PCH)
    # The shared header carries QtWidgets' include path and definitions, which a reusing target
    # must compile with too.
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
    target_precompile_headers(${name} REUSE_FROM vantrel_pch)
  endif()
endfunction()

# vantrel_add_gtests(exe): one ctest entry per GoogleTest suite of the executable, each running
# all of that suite's cases in one process (a process per case costs more than the cases), named
# "<exe>.<Suite>". Suites are read from the sources' TEST macros; a last entry "<exe>.others" runs
# whatever no scanned suite matched, so a suite the scan misses still runs. One case:
#   build/tests/<exe> --gtest_filter=Suite.Case
function(vantrel_add_gtests exe)
  cmake_parse_arguments(A "" "" "SOURCES;LONG" ${ARGN})
  set(suites "")
  foreach(src ${A_SOURCES})
    file(READ ${src} text)
    string(REGEX MATCHALL "(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\([ \t\r\n]*[A-Za-z_][A-Za-z_0-9]*[ \t\r\n]*," found "${text}")
    foreach(m ${found})
      string(REGEX REPLACE "^[A-Z_]+\\([ \t\r\n]*([A-Za-z_0-9]+).*" "\\1" s "${m}")
      list(APPEND suites ${s})
    endforeach()
    # A new suite in an existing file is picked up at the next build.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
  endforeach()
  list(REMOVE_DUPLICATES suites)
  list(SORT suites)
  # LONG names the suites that set the suite's wall: "Suite" starts first (a high COST, since a
  # fresh build folder has no timings yet), "Suite=N" also runs as N entries side by side, each
  # a GoogleTest shard of the suite's cases ("<exe>.<Suite>.1" ... "<exe>.<Suite>.N").
  set(long_names "")
  foreach(l ${A_LONG})
    string(REGEX REPLACE "=.*" "" ln "${l}")
    list(APPEND long_names ${ln})
    if(NOT ln IN_LIST suites)
      message(FATAL_ERROR "${exe}: LONG names ${ln}, which is no suite of its sources")
    endif()
  endforeach()
  set(all "")
  foreach(s ${suites})
    set(pat "${s}.*:${s}/*:*/${s}.*:*/${s}/*")
    string(APPEND all ":${pat}")
    set(shards 1)
    set(cost 0)
    list(FIND long_names ${s} li)
    if(li GREATER -1)
      list(GET A_LONG ${li} spec)
      set(cost 1000)
      if(spec MATCHES "=([0-9]+)$")
        set(shards ${CMAKE_MATCH_1})
      endif()
    endif()
    if(shards GREATER 1)
      foreach(i RANGE 1 ${shards})
        math(EXPR index "${i} - 1")
        add_test(NAME ${exe}.${s}.${i} COMMAND ${exe} --gtest_filter=${pat} --gtest_brief=1)
        set_tests_properties(${exe}.${s}.${i} PROPERTIES COST ${cost} ENVIRONMENT
          "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
      endforeach()
    else()
      add_test(NAME ${exe}.${s} COMMAND ${exe} --gtest_filter=${pat} --gtest_brief=1)
      set_tests_properties(${exe}.${s} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
      if(cost GREATER 0)
        set_tests_properties(${exe}.${s} PROPERTIES COST ${cost})
      endif()
    endif()
  endforeach()
  string(SUBSTRING "${all}" 1 -1 all)
  add_test(NAME ${exe}.others COMMAND ${exe} --gtest_filter=-${all} --gtest_brief=1)
  set_tests_properties(${exe}.others PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# vantrel_test(name LIBS lib... [LONG Suite[=N]...]): one GoogleTest executable from every .cpp
# in the folder; LONG as in vantrel_add_gtests.
# Tests run with the offscreen platform and find their fixtures through VANTREL_TEST_DATA
# (the folder's data/ subfolder) and VANTREL_BIN_DIR (the program folder with data and the
# support library), both worked out at run time.
function(vantrel_test name)
  cmake_parse_arguments(A "" "" "LIBS;LONG" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_LIBS} vantrel_testsupport GTest::gtest Qt6::Test)
  # Test sources: -O1 with line tables only. At -O2 -g their expanded assertion macros and the
  # debug information of every instantiation made them over half of a cold build; -O1 -g1 halves
  # that, keeps the cases' own loops fast (at -O0 the suites ran four times longer) and still gives
  # file and line in a backtrace. The code they exercise keeps the build's flags.
  target_compile_options(${name} PRIVATE -O1 -g1)
  # The fixture folders are found at run time (tests/support/testpaths.h): no absolute path is
  # compiled into a test object, so ccache serves the same objects to every clone.
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  target_compile_definitions(${name} PRIVATE VANTREL_TEST_FOLDER="${folder}")
  target_compile_options(${name} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/support/testpaths.h)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(${name} vantrel_data)
  vantrel_add_gtests(${name} SOURCES ${srcs} LONG ${A_LONG})
endfunction()
