# vantrel_library(name [DEPS lib...] [QT mod...] [PCH])
# One static library per subsystem folder; sources are every .cpp/.h in the folder, so a new file
# needs no edit here.
function(vantrel_library name)
  cmake_parse_arguments(A "" "" "DEPS;QT" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/support)
  set(qtlibs Qt6::Core Qt6::Gui)
  foreach(m ${A_QT})
    list(APPEND qtlibs Qt6::${m})
  endforeach()
  target_link_libraries(${name} PUBLIC ${qtlibs} ${A_DEPS})
  target_precompile_headers(${name} PRIVATE <QtCore/QtCore> <QtGui/QtGui> <string> <vector>)
endfunction()

# vantrel_test(name LIBS lib...): one GoogleTest executable from every .cpp in the folder.
# Tests run with the offscreen platform and find their fixtures through VANTREL_TEST_DATA
# (the folder's data/ subfolder) and VANTREL_BIN_DIR (the program folder with data and the
# support library).
function(vantrel_test name)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_LIBS} vantrel_testsupport GTest::gtest Qt6::Test)
  target_compile_definitions(${name} PRIVATE
    VANTREL_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    VANTREL_SHARED_DIR="${CMAKE_SOURCE_DIR}/../shared"
    VANTREL_BIN_DIR="${VANTREL_BIN_DIR}"
    VANTREL_BUILD_DIR="${CMAKE_BINARY_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(${name} vantrel_data)
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST)
endfunction()
