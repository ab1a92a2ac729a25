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

# Test sources compiled several to one object: each test source parses the Qt Widgets and
# GoogleTest headers again (some 4 s of a compiler's time) and compiles again every inline function
# of them it uses, which made most of the test build. VANTREL_UNITY_TESTS sources at most share a
# compile; 1 compiles each on its own (a change to one test then recompiles only it).
set(VANTREL_UNITY_TESTS 8 CACHE STRING "Test sources compiled together in one object (1: each on its own)")

# The names a source defines at namespace scope, as "name|file" in out_names, and in out_key what
# any later source of a shared compile would see changed (its using-directives, and "!" when it
# defines or undefines a macro). Namespace scope is column 0: the sources are clang-formatted,
# with namespaces not indented. Local headers it includes (beside it or in tests/support) count
# with it, under their own name, so that two sources including one header do not clash.
function(vantrel_scan_source src out_names out_key)
  set(names "")
  set(key "")
  get_filename_component(dir ${src} DIRECTORY)
  set(todo ${src})
  set(done "")
  while(todo)
    list(POP_FRONT todo f)
    if(f IN_LIST done)
      continue()
    endif()
    list(APPEND done ${f})
    file(STRINGS ${f} lines ENCODING UTF-8 REGEX "^([A-Za-z_]|#[ \t]*(define|undef|include[ \t]*\"))")
    foreach(l ${lines})
      if(l MATCHES "^#[ \t]*include[ \t]*\"([^\"]+)\"")
        foreach(base ${dir} ${CMAKE_SOURCE_DIR}/tests/support)
          if(EXISTS ${base}/${CMAKE_MATCH_1} AND NOT IS_DIRECTORY ${base}/${CMAKE_MATCH_1})
            get_filename_component(h ${base}/${CMAKE_MATCH_1} REALPATH)
            list(APPEND todo ${h})
            break()
          endif()
        endforeach()
        continue()
      elseif(l MATCHES "^#")
        set(key "${key}!")
        continue()
      elseif(l MATCHES "^using[ \t]+namespace[ \t]+([A-Za-z_0-9:]+)")
        set(key "${key}${CMAKE_MATCH_1},")
        continue()
      elseif(l MATCHES "^(namespace|TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P|INSTANTIATE_|REGISTER_|template|extern|static_assert|public|protected|private|return)([^A-Za-z_0-9]|$)")
        continue()
      endif()
      set(found "")
      if(l MATCHES "^(class|struct)[ \t]+[A-Za-z_0-9]+[ \t]*;")
        # A declaration only.
      elseif(l MATCHES "^(struct|class|union|enum)[ \t]+(class[ \t]+|struct[ \t]+)?([A-Za-z_][A-Za-z_0-9]*)")
        set(found ${CMAKE_MATCH_3})
      elseif(l MATCHES "^using[ \t]+([A-Za-z_][A-Za-z_0-9]*)[ \t]*=")
        set(found ${CMAKE_MATCH_1})
      elseif(l MATCHES "^using[ \t]+[A-Za-z_0-9:]*::([A-Za-z_][A-Za-z_0-9]*)")
        set(found ${CMAKE_MATCH_1})
      elseif(l MATCHES "^([^(={[]*[A-Za-z_0-9])[ \t]*[(={[]")
        if(CMAKE_MATCH_1 MATCHES "([A-Za-z_][A-Za-z_0-9]*)$")
          set(found ${CMAKE_MATCH_1})
        endif()
        # Further declarators of the line: "int a = 1, b = 2;".
        string(REGEX MATCHALL ",[ \t]*[A-Za-z_][A-Za-z_0-9]*[ \t]*=" more "${l}")
        foreach(m ${more})
          string(REGEX REPLACE "[ \t,=]" "" m "${m}")
          list(APPEND found ${m})
        endforeach()
      endif()
      foreach(name ${found})
        list(APPEND names "${name}|${f}")
      endforeach()
    endforeach()
  endwhile()
  set(${out_names} ${names} PARENT_SCOPE)
  set(${out_key} "${key}" PARENT_SCOPE)
endfunction()

# vantrel_unity_sources(out target src...): the sources to compile for target's srcs. Sources go
# into shared compiles of at most VANTREL_UNITY_TESTS, in name order, each joining the first one
# whose sources have the same using-directives and define none of its names from another file
# (so that no overload or helper of one source can meet another's); a source that defines or
# undefines a macro compiles on its own. The generated files include the sources by their path
# from the tree's top (an include path of the target), so that they are the same bytes in every
# clone and ccache serves them everywhere.
function(vantrel_unity_sources out target)
  set(srcs ${ARGN})
  list(SORT srcs)
  if(VANTREL_UNITY_TESTS LESS 2)
    set(${out} ${srcs} PARENT_SCOPE)
    return()
  endif()
  set(count 0)
  foreach(src ${srcs})
    vantrel_scan_source(${src} names key)
    set(chosen -1)
    if(NOT key MATCHES "!")
      set(i 0)
      while(i LESS count)
        if(u${i}_key STREQUAL key AND NOT u${i}_alone)
          list(LENGTH u${i}_files n)
          if(n LESS VANTREL_UNITY_TESTS)
            set(clash FALSE)
            foreach(entry ${names})
              string(REGEX REPLACE "\\|.*" "" name "${entry}")
              if(name IN_LIST u${i}_names AND NOT entry IN_LIST u${i}_entries)
                set(clash TRUE)
                break()
              endif()
            endforeach()
            if(NOT clash)
              set(chosen ${i})
              break()
            endif()
          endif()
        endif()
        math(EXPR i "${i} + 1")
      endwhile()
    endif()
    if(chosen LESS 0)
      set(chosen ${count})
      math(EXPR count "${count} + 1")
      set(u${chosen}_files "")
      set(u${chosen}_names "")
      set(u${chosen}_entries "")
      set(u${chosen}_key "${key}")
      set(u${chosen}_alone FALSE)
      if(key MATCHES "!")
        set(u${chosen}_alone TRUE)
      endif()
    endif()
    list(APPEND u${chosen}_files ${src})
    foreach(entry ${names})
      string(REGEX REPLACE "\\|.*" "" name "${entry}")
      list(APPEND u${chosen}_names ${name})
      list(APPEND u${chosen}_entries ${entry})
    endforeach()
  endforeach()
  set(result "")
  set(i 0)
  while(i LESS count)
    list(LENGTH u${i}_files n)
    if(n EQUAL 1)
      list(APPEND result ${u${i}_files})
    else()
      set(text "// Generated by the build (vantrel_unity_sources): these test sources compile as one.\n")
      foreach(f ${u${i}_files})
        file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
        string(APPEND text "#include \"${rel}\"\n")
      endforeach()
      set(unity ${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${i}.cpp)
      # Rewritten only when its text changes, so that a configure recompiles nothing.
      file(CONFIGURE OUTPUT ${unity} CONTENT "${text}" @ONLY)
      # The sources are included files there, for which GCC warns of a class using a type of the
      # anonymous namespace (as it would in a header shared by several files); here each source
      # is still compiled once.
      set_source_files_properties(${unity} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
      list(APPEND result ${unity})
    endif()
    math(EXPR i "${i} + 1")
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# vantrel_test(name LIBS lib... [LONG Suite[=N]...]): one GoogleTest executable from every .cpp
# in the folder; LONG as in vantrel_add_gtests.
# Tests run with the offscreen platform and find their fixtures through VANTREL_TEST_DATA
# (the folder's data/ subfolder) and VANTREL_BIN_DIR (the program folder with data and the
# support library), both worked out at run time.
function(vantrel_test name)
  cmake_parse_arguments(A "" "" "LIBS;LONG" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # moc only where a test source declares a Q_OBJECT class (its scan and empty compile were a step
  # of every test executable); those sources compile each on its own, where moc sees them.
  set(moc OFF)
  foreach(src ${srcs})
    file(STRINGS ${src} qobj REGEX "Q_OBJECT|Q_GADGET")
    if(qobj)
      set(moc ON)
    endif()
  endforeach()
  if(moc)
    set(compiled ${srcs})
  else()
    vantrel_unity_sources(compiled ${name} ${srcs})
  endif()
  add_executable(${name} ${compiled})
  set_target_properties(${name} PROPERTIES AUTOMOC ${moc})
  # The shared compiles include their sources by the path from the tree's top.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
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
