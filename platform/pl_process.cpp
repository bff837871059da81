// pl_process.cpp: starting other programs (WinExec) without a shell, the
// lookup of registered resources by type, and device contexts by driver
// name.  Not the resources' registration, which is pl_system.cpp's.
#include <errno.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <strings.h>

#include "pl_internal.h"

extern char **environ;

// ---- WinExec ----

// Children started and not yet reaped: each call reaps those that ended,
// so that a long-running program leaves no zombies, and never waits on a
// child another part of the program started.
static std::vector<pid_t> g_children;

static void reap_children(void) {
  for (size_t i = 0; i < g_children.size();) {
    int status;
    if (waitpid(g_children[i], &status, WNOHANG) != 0) g_children.erase(g_children.begin() + (long)i);
    else ++i;
  }
}

static int is_blank(char c) { return c == ' ' || c == '\t'; }

// The program and the one argument of a command line, split as a Windows
// process start splits it.  0 when there is no program.
static int split_command(const char *cmd, std::string *program, std::string *rest) {
  const char *p = cmd;
  while (is_blank(*p)) ++p;
  if (*p == '"') {
    const char *q = strchr(p + 1, '"');
    if (!q) q = p + strlen(p);
    program->assign(p + 1, (size_t)(q - p - 1));
    p = *q ? q + 1 : q;
  } else {
    const char *q = p;
    while (*q && !is_blank(*q)) ++q;
    program->assign(p, (size_t)(q - p));
    p = q;
  }
  while (is_blank(*p)) ++p;
  rest->assign(p);
  return !program->empty();
}

// The environment of a child: without the test variables of this program,
// with the child's own when they are given.
static std::vector<std::string> child_environment(void) {
  static const char *const dropped[] = {"ZT_SCRIPT=", "ZT_CONSOLE_LOG=", "ZT_CHILD_SCRIPT=",
                                        "ZT_CHILD_CONSOLE_LOG="};
  std::vector<std::string> env;
  for (char **e = environ; e && *e; ++e) {
    int drop = 0;
    for (const char *d : dropped) drop |= strncmp(*e, d, strlen(d)) == 0;
    if (!drop) env.push_back(*e);
  }
  if (const char *s = getenv("ZT_CHILD_SCRIPT")) env.push_back(std::string("ZT_SCRIPT=") + s);
  if (const char *s = getenv("ZT_CHILD_CONSOLE_LOG")) env.push_back(std::string("ZT_CONSOLE_LOG=") + s);
  return env;
}

UINT WinExec(LPCSTR cmdline, UINT) {
  reap_children();
  std::string program, rest;
  if (!cmdline || !split_command(cmdline, &program, &rest)) return 0;
  if (access(program.c_str(), X_OK) != 0) return ERROR_FILE_NOT_FOUND;
  std::vector<std::string> env = child_environment();
  std::vector<char *> envp;
  for (std::string &e : env) envp.push_back(&e[0]);
  envp.push_back(NULL);
  std::vector<char *> argv = {&program[0]};
  if (!rest.empty()) argv.push_back(&rest[0]);
  argv.push_back(NULL);
  pid_t pid;
  const int rc = posix_spawn(&pid, program.c_str(), NULL, NULL, argv.data(), envp.data());
  if (rc == ENOENT || rc == EACCES || rc == ENOEXEC) return ERROR_FILE_NOT_FOUND;
  if (rc != 0) return 0;
  g_children.push_back(pid);
  return 33;
}

// ---- resources ----

HRSRC FindResourceA(HMODULE, LPCSTR name, LPCSTR type) {
  if (!name) return NULL;
  if (type == RT_BITMAP) return (HRSRC)pl_find_bitmap(name);
  if (type == RT_ICON || type == RT_GROUP_ICON) return (HRSRC)pl_find_icon(name);
  return NULL;
}

HGLOBAL LoadResource(HMODULE, HRSRC res) { return (HGLOBAL)res; }
LPVOID LockResource(HGLOBAL data) { return data; }
BOOL FreeResource(HGLOBAL) { return FALSE; }

DWORD SizeofResource(HMODULE, HRSRC res) {
  const BITMAPINFO *b = (const BITMAPINFO *)res;
  if (!b) return 0;
  const BITMAPINFOHEADER &h = b->bmiHeader;
  const int64_t rows = h.biHeight < 0 ? -(int64_t)h.biHeight : h.biHeight;
  const int64_t ncol = h.biBitCount <= 8 ? (h.biClrUsed ? (int64_t)h.biClrUsed : (int64_t)1 << h.biBitCount) : 0;
  return (DWORD)(h.biSize + 4 * ncol + (((int64_t)h.biWidth * h.biBitCount + 31) / 32) * 4 * rows);
}

// ---- device contexts by name ----

HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR, const void *) {
  const int display = (driver && !strcasecmp(driver, "DISPLAY")) || (device && !strcasecmp(device, "DISPLAY"));
  return display ? CreateCompatibleDC(NULL) : NULL;
}
