#pragma once
// Folders the tests read their fixtures from, found at run time rather than compiled in, so that
// a test object is the same bytes in every clone and work tree and ccache serves it to all of them.
// Every test source sees this header (the build force-includes it); the macros keep their old
// names and give a const char*:
//   VANTREL_BUILD_DIR   the build folder (the test executables sit in its tests/ folder)
//   VANTREL_BIN_DIR     the program folder, <build>/bin, with the data files and the support library
//   VANTREL_TEST_DATA   the data/ folder beside the test sources of this executable (defined by the build)
//   VANTREL_SHARED_DIR  the shared/ folder beside the source tree
//   VANTREL_FUZZ_CORPUS the fuzz targets' committed corpus, <source>/fuzz/corpus
#ifdef __cplusplus
namespace vantrel::testpaths {
const char* BuildDir();
const char* BinDir();
const char* SourceDir();
const char* SharedDir();
const char* FuzzCorpus();
// <source>/tests/<folder>/data
const char* TestData(const char* folder);
}  // namespace vantrel::testpaths

#define VANTREL_BUILD_DIR (::vantrel::testpaths::BuildDir())
#define VANTREL_BIN_DIR (::vantrel::testpaths::BinDir())
#define VANTREL_SHARED_DIR (::vantrel::testpaths::SharedDir())
#define VANTREL_FUZZ_CORPUS (::vantrel::testpaths::FuzzCorpus())
// VANTREL_TEST_DATA is defined by the build for each test executable (vantrel_test), as
// (::vantrel::testpaths::TestData("<folder>")): this header is also part of the tests' shared
// precompiled header, which no macro of a value that differs between executables may reach.
#endif
