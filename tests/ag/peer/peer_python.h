/* peer_python.h: runs a Python peer script with Debian's /usr/bin/python3
 * for the peer tests that check the kernel against numpy, scipy or sympy. */
#ifndef ZT_TESTS_AG_PEER_PYTHON_H
#define ZT_TESTS_AG_PEER_PYTHON_H

#include <string>

/* Writes script to script_path and runs it on the file input_path: its
 * standard output, or an empty string when the script cannot be written,
 * python cannot be started or the script fails. */
std::string RunPython(const char *script, const std::string &script_path,
                      const std::string &input_path);

#endif
