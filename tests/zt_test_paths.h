// Where a test program finds the checked-in test data and its scratch
// folder.  The two folders are compiled into one small library of the build
// tree (zt_test_paths.cpp, made by CMake) rather than into every test's
// compile command, so that no test source's command carries the checkout's
// absolute path and the compiler cache serves a clone in another folder.
#ifndef ZT_TEST_PATHS_H
#define ZT_TEST_PATHS_H

// The absolute path of tests/data in the source tree.
const char *ZtTestDataDir(void);
// The absolute path of the build tree's scratch folder (it exists).
const char *ZtTestTmpDir(void);

#ifndef ZT_TEST_DATA_DIR
#define ZT_TEST_DATA_DIR ZtTestDataDir()
#endif
#ifndef ZT_TEST_TMP_DIR
#define ZT_TEST_TMP_DIR ZtTestTmpDir()
#endif

#endif
