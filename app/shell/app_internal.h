// app_internal.h: what the shell's start-up code and its tests share.
#ifndef ZT_SHELL_APP_INTERNAL_H
#define ZT_SHELL_APP_INTERNAL_H

// When set (tests), start-up takes this as the program's path instead of
// asking the platform, so that each test has a settings file of its own.
extern const char *g_ProgramPathOverride;

// Builds g_ModuleFileName, g_ProgramDirectory and g_IniPath.  Returns 1;
// 0 when the program's path cannot be had or does not fit.
int BuildProgramPaths(void);

#endif
