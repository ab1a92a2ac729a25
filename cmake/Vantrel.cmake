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
  # The headers now (moc scans them); the sources at the end of the folder's CMakeLists.txt, which
  # may give some of them compile properties of their own (vantrel_unity_sources compiles those
  # on their own).
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  list(FILTER srcs INCLUDE REGEX "\\.h$")
  add_library(${name} STATIC ${srcs})
  set_property(TARGET ${name} PROPERTY VANTREL_SOURCES ${cpps})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  cmake_language(EVAL CODE "cmake_language(DEFER CALL vantrel_library_sources ${name})")
  # moc's step runs again when the folder's header list changes: a header added to a build folder
  # configured before it existed (a pull, a merge) was otherwise never scanned, and its class's
  # meta-object code was missing at link time.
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

# The sources of a vantrel_library, several to a compile (VANTREL_UNITY_LIBS).
function(vantrel_library_sources name)
  get_property(cpps TARGET ${name} PROPERTY VANTREL_SOURCES)
  vantrel_unity_sources(compiled ${name} ${VANTREL_UNITY_LIBS} ${cpps})
  target_sources(${name} PRIVATE ${compiled})
endfunction()

# vantrel_add_gtests(exe): ctest entries by GoogleTest suite of the executable, each running all of
# its suites' cases in one process (a process per case costs more than the cases): a LONG suite
# alone ("<exe>.<Suite>"), the short ones a few together ("<exe>.<Suite>+<Suite>..."). Suites are read from the sources' TEST macros; a last entry "<exe>.others" runs
# whatever no scanned suite matched, so a suite the scan misses still runs. One case:
#   build/tests/<exe> --gtest_filter=Suite.Case
# One ctest entry for the short suites gathered so far (group_names, group_pat of the caller).
macro(vantrel_add_gtest_group exe)
  if(group_names)
    list(JOIN group_names "+" group_entry)
    string(SUBSTRING "${group_pat}" 1 -1 group_pat)
    add_test(NAME ${exe}.${group_entry} COMMAND ${exe} --gtest_filter=${group_pat} --gtest_brief=1)
    set_tests_properties(${exe}.${group_entry} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  set(group_names "")
  set(group_pat "")
endmacro()

set(VANTREL_TEST_GROUP 8 CACHE STRING "How many short GoogleTest suites share one ctest entry (1: an entry each)")

function(vantrel_add_gtests exe)
  cmake_parse_arguments(A "" "" "SOURCES;LONG" ${ARGN})
  set(group_names "")
  set(group_pat "")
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
    elseif(cost GREATER 0)
      add_test(NAME ${exe}.${s} COMMAND ${exe} --gtest_filter=${pat} --gtest_brief=1)
      set_tests_properties(${exe}.${s} PROPERTIES COST ${cost} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    else()
      # Short suites share an entry, VANTREL_TEST_GROUP at a time, named by their suites
      # ("<exe>.A+B+C"): starting a test process (loading Qt and mapping its libraries) cost more
      # than most suites' cases, several times more with every core starting processes at once.
      list(APPEND group_names ${s})
      string(APPEND group_pat ":${pat}")
      list(LENGTH group_names group_size)
      if(group_size GREATER_EQUAL VANTREL_TEST_GROUP)
        vantrel_add_gtest_group(${exe})
      endif()
    endif()
  endforeach()
  vantrel_add_gtest_group(${exe})
  string(SUBSTRING "${all}" 1 -1 all)
  add_test(NAME ${exe}.others COMMAND ${exe} --gtest_filter=-${all} --gtest_brief=1)
  set_tests_properties(${exe}.others PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# Sources compiled several to one object ("unity" compiles). Each source parses the Qt and, for the
# tests, GoogleTest headers again (2 to 4 s of a compiler's time) and compiles again every inline
# function of them it uses, which made most of a cold build. VANTREL_UNITY sources at most share
# a compile in a test executable, VANTREL_UNITY_LIBS in a library; 1 compiles each on its own
# (then a change to one source recompiles only it).
set(VANTREL_UNITY 8 CACHE STRING "Test sources compiled together in one object (1: each on its own)")
set(VANTREL_UNITY_LIBS 4 CACHE STRING "Library sources compiled together in one object (1: each on its own)")

# What one file declares, read once per configure: "name|file" of the names it defines at namespace
# scope (all: <id>_all; those of an anonymous namespace or static: <id>_own), the local files it
# includes, and what a later source of a shared compile would see changed: its using-directives
# ("using:" key) and whether it defines (in a source) or undefines a macro ("!" key). Namespace
# scope is column 0: the sources are clang-formatted, with namespaces not indented.
function(vantrel_scan_file f)
  string(MAKE_C_IDENTIFIER "${f}" id)
  get_property(done GLOBAL PROPERTY vantrel_scan_${id}_done)
  if(done)
    return()
  endif()
  get_filename_component(dir ${f} DIRECTORY)
  set(all "")
  set(own "")
  set(key "")
  set(includes "")
  set(anon 0)
  set(depth 0)
  set(header FALSE)
  if(f MATCHES "\\.(h|hpp)$")
    set(header TRUE)
  endif()
  file(STRINGS ${f} lines ENCODING UTF-8 REGEX "^([A-Za-z_}]|#[ \t]*(define|undef|include[ \t]*\"))")
  foreach(l ${lines})
    if(l MATCHES "^#[ \t]*include[ \t]*\"([^\"]+)\"")
      foreach(base ${dir} ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/support ${CMAKE_SOURCE_DIR}/tests/support)
        if(EXISTS ${base}/${CMAKE_MATCH_1} AND NOT IS_DIRECTORY ${base}/${CMAKE_MATCH_1})
          get_filename_component(h ${base}/${CMAKE_MATCH_1} REALPATH)
          list(APPEND includes ${h})
          break()
        endif()
      endforeach()
      continue()
    elseif(l MATCHES "^#[ \t]*undef")
      set(key "${key}!")
      continue()
    elseif(l MATCHES "^#[ \t]*define[ \t]+([A-Za-z_][A-Za-z_0-9]*)")
      if(header)
        list(APPEND all "${CMAKE_MATCH_1}|${f}")
      else()
        set(key "${key}!")
      endif()
      continue()
    elseif(l MATCHES "^using[ \t]+namespace[ \t]+([A-Za-z_0-9:]+)")
      set(key "${key}using:${CMAKE_MATCH_1},")
      continue()
    elseif(l MATCHES "^namespace[ \t]*{")
      math(EXPR depth "${depth} + 1")
      if(anon EQUAL 0)
        set(anon ${depth})
      endif()
      continue()
    elseif(l MATCHES "^namespace[ \t]+[A-Za-z_0-9:]+[ \t]*{")
      math(EXPR depth "${depth} + 1")
      continue()
    elseif(l MATCHES "^}[ \t]*//[ \t]*namespace")
      if(depth EQUAL anon)
        set(anon 0)
      endif()
      if(depth GREATER 0)
        math(EXPR depth "${depth} - 1")
      endif()
      continue()
    elseif(l MATCHES "^(}|namespace|TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P|INSTANTIATE_|REGISTER_|template|extern|static_assert|public|protected|private|return|Q_[A-Z_]*)([^A-Za-z_0-9]|$)")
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
      list(APPEND all "${name}|${f}")
      if(anon GREATER 0 OR l MATCHES "^static[ \t]")
        list(APPEND own "${name}|${f}")
      endif()
    endforeach()
  endforeach()
  set_property(GLOBAL PROPERTY vantrel_scan_${id}_all "${all}")
  set_property(GLOBAL PROPERTY vantrel_scan_${id}_own "${own}")
  set_property(GLOBAL PROPERTY vantrel_scan_${id}_key "${key}")
  set_property(GLOBAL PROPERTY vantrel_scan_${id}_includes "${includes}")
  set_property(GLOBAL PROPERTY vantrel_scan_${id}_done TRUE)
endfunction()

# A source with the local headers it includes, directly or not: out_all and out_own as in
# vantrel_scan_file (each name with the file that defines it, so that two sources including one
# header do not clash over its names), out_key from the source itself and its headers.
function(vantrel_scan_source src out_all out_own out_key)
  set(all "")
  set(own "")
  set(key "")
  set(todo ${src})
  set(seen "")
  while(todo)
    list(POP_FRONT todo f)
    if(f IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${f})
    vantrel_scan_file(${f})
    string(MAKE_C_IDENTIFIER "${f}" id)
    foreach(part all own key includes)
      get_property(v_${part} GLOBAL PROPERTY vantrel_scan_${id}_${part})
    endforeach()
    list(APPEND all ${v_all})
    list(APPEND own ${v_own})
    string(APPEND key "${v_key}")
    list(APPEND todo ${v_includes})
  endwhile()
  set(${out_all} "${all}" PARENT_SCOPE)
  set(${out_own} "${own}" PARENT_SCOPE)
  set(${out_key} "${key}" PARENT_SCOPE)
endfunction()

# vantrel_entry_names(out entry...): the names of scanned entries (name|what).
function(vantrel_entry_names out)
  set(names "")
  foreach(entry ${ARGN})
    string(REGEX REPLACE "\\|.*" "" name "${entry}")
    list(APPEND names ${name})
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# vantrel_names_meet(out names_var entries_var entry...): TRUE when the name of an entry is in the
# list names_var without the entry itself being in the list entries_var (another declaration of
# that name).
function(vantrel_names_meet out names_var entries_var)
  foreach(entry ${ARGN})
    string(REGEX REPLACE "\\|.*" "" name "${entry}")
    if(name IN_LIST ${names_var} AND NOT entry IN_LIST ${entries_var})
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# vantrel_unity_sources(out target limit src...): the files to compile for target's sources. They
# go into shared compiles of at most limit sources, in name order, each joining the first one
# whose sources have the same using-directives and where no name of an anonymous namespace or
# static of its own meets a name the others define or see in their headers, nor one of theirs
# its names (so that no helper or overload of one source can meet another's). A source that
# defines or undefines a macro, declares a Q_OBJECT class, or has compile properties of its own
# compiles on its own. The generated files include the sources by their path from the tree's top
# (an include path of the target), so that they are the same bytes in every clone and ccache
# serves them everywhere.
function(vantrel_unity_sources out target limit)
  set(srcs ${ARGN})
  list(SORT srcs)
  if(limit LESS 2)
    set(${out} ${srcs} PARENT_SCOPE)
    return()
  endif()
  set(result "")
  set(count 0)
  foreach(src ${srcs})
    vantrel_scan_source(${src} all own key)
    file(STRINGS ${src} qobj REGEX "Q_OBJECT|Q_GADGET|\\.moc\"")
    foreach(p COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES SKIP_UNITY_BUILD_INCLUSION)
      get_source_file_property(v ${src} ${p})
      if(v)
        set(qobj TRUE)
      endif()
    endforeach()
    if(qobj OR key MATCHES "!")
      list(APPEND result ${src})
      continue()
    endif()
    vantrel_entry_names(own_names ${own})
    set(chosen -1)
    set(i 0)
    while(i LESS count)
      list(LENGTH u${i}_files n)
      if(u${i}_key STREQUAL key AND n LESS limit)
        vantrel_names_meet(clash u${i}_all_names u${i}_all ${own})
        if(NOT clash)
          vantrel_names_meet(clash u${i}_own_names u${i}_own ${all})
        endif()
        if(NOT clash)
          set(chosen ${i})
          break()
        endif()
      endif()
      math(EXPR i "${i} + 1")
    endwhile()
    if(chosen LESS 0)
      set(chosen ${count})
      math(EXPR count "${count} + 1")
      set(u${chosen}_files "")
      set(u${chosen}_all "")
      set(u${chosen}_all_names "")
      set(u${chosen}_own "")
      set(u${chosen}_own_names "")
      set(u${chosen}_key "${key}")
    endif()
    list(APPEND u${chosen}_files ${src})
    list(APPEND u${chosen}_all ${all})
    list(APPEND u${chosen}_own ${own})
    list(APPEND u${chosen}_own_names ${own_names})
    vantrel_entry_names(all_names ${all})
    list(APPEND u${chosen}_all_names ${all_names})
  endforeach()
  set(i 0)
  while(i LESS count)
    list(LENGTH u${i}_files n)
    if(n EQUAL 1)
      list(APPEND result ${u${i}_files})
    else()
      set(text "// Generated by the build (vantrel_unity_sources): these sources compile as one.\n")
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
      # (clang has no such warning.)
      if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        set_source_files_properties(${unity} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
      endif()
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
#
# VANTREL_TEST_PCH (CI): every test compile reads one shared precompiled header of GoogleTest, the
# Qt classes most tests use and tests/support/testpaths.h, built once with the tests' flags. Each
# test compile otherwise parsed and compiled those headers again, about half of its time. Off by
# default: ccache serves a compile that reads a precompiled header only on conditions of its own
# (the header's bytes, sloppiness settings), which the objects shared across clones and work
# trees should not depend on, and a build without it shows a source that misses an include.
option(VANTREL_TEST_PCH "One shared precompiled header for the test sources" OFF)

function(vantrel_test_pch)
  if(TARGET vantrel_test_pch)
    return()
  endif()
  # An executable like the tests, so that it compiles with their position-independent flags.
  file(WRITE ${CMAKE_BINARY_DIR}/vantrel_test_pch.cpp "// Carrier of the tests' shared precompiled header.\nint main() { return 0; }\n")
  add_executable(vantrel_test_pch ${CMAKE_BINARY_DIR}/vantrel_test_pch.cpp)
  set_target_properties(vantrel_test_pch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # The flags of vantrel_test below, which a compile that reuses the header must share. QTest is
  # left out: its header depends on which Qt modules a test executable links.
  target_link_libraries(vantrel_test_pch PRIVATE Qt6::Widgets Qt6::Test GTest::gtest)
  target_compile_options(vantrel_test_pch PRIVATE -O1 ${VANTREL_DEBUG_INFO})
  target_precompile_headers(vantrel_test_pch PRIVATE
    ${CMAKE_SOURCE_DIR}/tests/support/testpaths.h <gtest/gtest.h>
    <QtCore/QString> <QtCore/QByteArray> <QtCore/QDir> <QtCore/QFile> <QtCore/QFileInfo>
    <QtGui/QImage> <QtWidgets/QApplication> <QtWidgets/QWidget> <QtWidgets/QPushButton>
    <QtWidgets/QLineEdit> <QtWidgets/QLabel> <QtWidgets/QCheckBox> <QtWidgets/QComboBox>
    <QtWidgets/QRadioButton> <QtWidgets/QGroupBox>
    <cmath> <string> <vector> <algorithm> <functional> <map> <memory>)
endfunction()

function(vantrel_test name)
  cmake_parse_arguments(A "" "" "LIBS;LONG" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  vantrel_unity_sources(compiled ${name} ${VANTREL_UNITY} ${srcs})
  add_executable(${name} ${compiled})
  # The shared compiles include their sources by the path from the tree's top.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS} vantrel_testsupport GTest::gtest Qt6::Test)
  # Test sources: -O1 with the build's debug information (VANTREL_DEBUG_INFO: line tables only
  # unless asked otherwise; CI builds without). At -O2 -g their expanded assertion macros and the
  # debug information of every instantiation made them over half of a cold build; -O1 -g1 halves
  # that, keeps the cases' own loops fast (at -O0 the suites ran four times longer) and still gives
  # file and line in a backtrace. The code they exercise keeps the build's flags.
  target_compile_options(${name} PRIVATE -O1 ${VANTREL_DEBUG_INFO})
  # The fixture folders are found at run time (tests/support/testpaths.h): no absolute path is
  # compiled into a test object, so ccache serves the same objects to every clone.
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  target_compile_definitions(${name} PRIVATE "VANTREL_TEST_DATA=(::vantrel::testpaths::TestData(\"${folder}\"))")
  if(VANTREL_TEST_PCH)
    # The shared header includes testpaths.h first (a precompiled header must come first).
    vantrel_test_pch()
    target_precompile_headers(${name} REUSE_FROM vantrel_test_pch)
  else()
    target_compile_options(${name} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/support/testpaths.h)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(${name} vantrel_data)
  vantrel_add_gtests(${name} SOURCES ${srcs} LONG ${A_LONG})
endfunction()

# vantrel_automoc_where_needed(folder): moc only for the targets (of folder and those below it)
# where a source, or the header of its name beside it, declares a Q_OBJECT, Q_GADGET or
# Q_NAMESPACE: for the others, its scan and the compile of its empty output were two steps of
# every test and benchmark executable.
function(vantrel_automoc_where_needed folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(moc ${t} AUTOMOC)
    get_target_property(type ${t} TYPE)
    if(NOT moc OR type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(srcs ${t} SOURCES)
    get_target_property(dir ${t} SOURCE_DIR)
    set(needed FALSE)
    foreach(src ${srcs})
      if(src MATCHES "^\\$<")
        set(needed TRUE)
        break()
      endif()
      if(NOT IS_ABSOLUTE ${src})
        set(src ${dir}/${src})
      endif()
      get_filename_component(base ${src} NAME_WE)
      get_filename_component(sdir ${src} DIRECTORY)
      foreach(f ${src} ${sdir}/${base}.h)
        if(EXISTS ${f})
          file(STRINGS ${f} qobj REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
          if(qobj)
            set(needed TRUE)
            break()
          endif()
        endif()
      endforeach()
      if(needed)
        break()
      endif()
    endforeach()
    if(NOT needed)
      set_target_properties(${t} PROPERTIES AUTOMOC OFF)
    endif()
  endforeach()
  get_property(subs DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(d ${subs})
    vantrel_automoc_where_needed(${d})
  endforeach()
endfunction()
