/* peer_python.cpp: Python peer scripts for the peer tests (peer_python.h). */
#include "peer_python.h"

#include <stdio.h>

// Closes the script file before popen so that python reads it whole, then drains the pipe before
// pclose, whose nonzero status discards even output already gathered; the script's error messages
// are dropped.
std::string RunPython(const char *script, const std::string &script_path,
                      const std::string &input_path) {
  FILE *f = fopen(script_path.c_str(), "w");
  if (!f) return std::string();
  fputs(script, f);
  fclose(f);
  const std::string command = "/usr/bin/python3 " + script_path + " " + input_path + " 2>/dev/null";
  FILE *p = popen(command.c_str(), "r");
  if (!p) return std::string();
  std::string text;
  char buf[4096];
  for (size_t got; (got = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, got);
  return pclose(p) == 0 ? text : std::string();
}
