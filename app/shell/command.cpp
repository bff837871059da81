// command.cpp: the command registry, the queue's buffers and their growth,
// the dispatcher that runs one queued token per call, the last-command
// repeat, and the commands that feed the queue.  Tokens are taken off the
// queue in token.cpp.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "platform/platform.h"
#include "shell/app.h"
#include "shell/command.h"
#include "shell/console.h"
#include "shell/mainwnd.h"
#include "shell/shell_const.h"
#include "shell/token.h"

CommandRecord *g_CommandList;
char *g_CommandQueue;
char *g_CommandQueueSpare;
int32_t g_CommandQueueSize;
char *g_ScratchBuffer;
CommandRecord *g_LastCommand;
int32_t g_CommandDepth;
CommandRecord *g_RunningCommand;
int32_t g_ModelChanged;

CommandRecord *AddCommand(const char *name, CommandHandler handler) {
  if (!name || !handler) return NULL;
  CommandRecord *r = (CommandRecord *)calloc(1, sizeof *r);
  if (!r) return NULL;
  r->name = strdup(name);
  if (!r->name) {
    free(r);
    return NULL;
  }
  r->handler = handler;
  r->next = g_CommandList;
  if (g_CommandList) g_CommandList->prev = r;
  g_CommandList = r;
  return r;
}

CommandRecord *AddTransparentCommand(const char *name, CommandHandler handler) {
  CommandRecord *r = AddCommand(name, handler);
  if (r) r->transparent = 1;
  return r;
}

int32_t RegisterCommandTable(const CommandEntry *entries, int32_t count) {
  int32_t n = 0;
  for (int32_t i = 0; i < count; i++) {
    const CommandEntry *e = &entries[i];
    if (e->transparent ? AddTransparentCommand(e->name, e->handler) : AddCommand(e->name, e->handler)) n++;
  }
  return n;
}

CommandRecord *FindCommand(const char *name) {
  if (!name) return NULL;
  for (CommandRecord *r = g_CommandList; r; r = r->next)
    if (CompareNoCase(r->name, name) == 0) return r;
  return NULL;
}

void FreeCommands(void) {
  while (g_CommandList) {
    CommandRecord *next = g_CommandList->next;
    free(g_CommandList->name);
    free(g_CommandList);
    g_CommandList = next;
  }
  g_LastCommand = NULL;
  g_RunningCommand = NULL;
}

// The queue's text sits in s_QueueBlock from g_CommandQueue on, and
// g_CommandQueueSize counts the bytes from there to the block's end: taking
// a token moves g_CommandQueue past it instead of copying what follows, and
// the text moves back to the block's start only when it runs out or more
// room is needed, so a long queue is taken in time linear in its length.
static char *s_QueueBlock;
// Bytes taken off the queue's head since it was made, and the command-file
// texts still in the queue with their nesting depth (1: read by a typed
// command), oldest first: a file read by text of depth d gets d + 1.
static int64_t s_QueueTaken;
struct QueuedFile {
  int64_t start, end;  // in bytes appended since the queue was made
  int32_t depth;
};
static QueuedFile *s_QueuedFiles;
static int32_t s_QueuedFileFirst, s_QueuedFileCount, s_QueuedFileCapacity;

static void ForgetQueuedFiles(void) {
  free(s_QueuedFiles);
  s_QueuedFiles = NULL;
  s_QueuedFileFirst = s_QueuedFileCount = s_QueuedFileCapacity = 0;
}

int32_t AllocCommandQueue(void) {
  FreeCommandQueue();
  s_QueueBlock = (char *)calloc(COMMAND_QUEUE_START_SIZE, 1);
  g_CommandQueueSpare = (char *)calloc(COMMAND_QUEUE_START_SIZE, 1);
  g_ScratchBuffer = (char *)calloc(SCRATCH_BUFFER_SIZE, 1);
  if (!s_QueueBlock || !g_CommandQueueSpare || !g_ScratchBuffer) {
    FreeCommandQueue();
    return 0;
  }
  g_CommandQueue = s_QueueBlock;
  g_CommandQueueSize = COMMAND_QUEUE_START_SIZE;
  return 1;
}

void FreeCommandQueue(void) {
  free(s_QueueBlock);
  free(g_CommandQueueSpare);
  free(g_ScratchBuffer);
  s_QueueBlock = g_CommandQueue = g_CommandQueueSpare = g_ScratchBuffer = NULL;
  g_CommandQueueSize = 0;
  s_QueueTaken = 0;
  ForgetQueuedFiles();
}

void DropCommandQueueHead(size_t n) {
  if (!g_CommandQueue) return;
  const size_t len = strlen(g_CommandQueue);
  if (n > len) n = len;
  g_CommandQueue += n;
  g_CommandQueueSize -= (int32_t)n;
  s_QueueTaken += (int64_t)n;
  if (!g_CommandQueue[0]) {
    // Empty: the text starts at the block's start again.
    g_CommandQueueSize += (int32_t)(g_CommandQueue - s_QueueBlock);
    g_CommandQueue = s_QueueBlock;
    g_CommandQueue[0] = 0;
  }
}

int32_t EnsureQueueRoom(int64_t extra) {
  if (!g_CommandQueue || !g_CommandQueueSpare || extra < 0) return 0;
  const int64_t len = (int64_t)strlen(g_CommandQueue);
  // The current text, a blank, the new text and the final NUL.
  if (len + extra + 2 <= (int64_t)g_CommandQueueSize) return 1;
  if (extra > (int64_t)COMMAND_QUEUE_MAX_SIZE || len + extra + 3 > (int64_t)COMMAND_QUEUE_MAX_SIZE) {
    ConsolePrint("Error - the command queue cannot hold %lld more bytes.\n", (long long)extra);
    return 0;
  }
  if (g_CommandQueue != s_QueueBlock) {
    // The room before the text is used first.
    g_CommandQueueSize += (int32_t)(g_CommandQueue - s_QueueBlock);
    memmove(s_QueueBlock, g_CommandQueue, (size_t)len + 1);
    g_CommandQueue = s_QueueBlock;
    if (len + extra + 2 <= (int64_t)g_CommandQueueSize) return 1;
  }
  const size_t size = (size_t)(len + extra + 3);
  // The spare is scratch space: a fresh block will do, and the queue keeps
  // its text through realloc.  Either failing leaves both buffers as they
  // were.
  char *spare = (char *)calloc(size, 1);
  if (!spare) {
    ConsolePrint("Error - out of memory growing the command queue.\n");
    return 0;
  }
  char *queue = (char *)realloc(s_QueueBlock, size);
  if (!queue) {
    free(spare);
    ConsolePrint("Error - out of memory growing the command queue.\n");
    return 0;
  }
  free(g_CommandQueueSpare);
  s_QueueBlock = g_CommandQueue = queue;
  g_CommandQueueSpare = spare;
  g_CommandQueueSize = (int32_t)size;
  return 1;
}

int32_t QueueCommandBytes(const char *text, int64_t n) {
  if (!text || n < 0 || !EnsureQueueRoom(n)) return 0;
  const size_t len = strlen(g_CommandQueue);
  g_CommandQueue[len] = ' ';
  memcpy(g_CommandQueue + len + 1, text, (size_t)n);
  g_CommandQueue[len + 1 + (size_t)n] = 0;
  return 1;
}

int32_t QueueCommandText(const char *text) {
  static const char enter[1] = {ENTER_TOKEN_CHAR};
  if (!text || !*text) return QueueCommandBytes(enter, 1);
  return QueueCommandBytes(text, (int64_t)strlen(text));
}

int32_t QueueAndEchoCommand(const char *text) {
  if (!text || !*text) return QueueCommandText("");
  const int32_t r = QueueCommandText(text);
  ConsoleNewLine();
  ConsoleShowEntered(text);
  return r;
}

int32_t CancelAndQueueCommand(const char *text) {
  if (!QueueCommandText(CANCEL_TOKEN)) return 0;
  return QueueAndEchoCommand(text);
}

// The layers above keep what a command changed (its undo record, the
// layer rules, the active viewport): each joins the bracket in order.
void BeginCommand(void) {
  for (int32_t i = 0; i < g_AppLayerCount; i++)
    if (g_AppLayers[i]->begin_command) g_AppLayers[i]->begin_command();
}

void EndCommand(void) {
  for (int32_t i = 0; i < g_AppLayerCount; i++)
    if (g_AppLayers[i]->end_command) g_AppLayers[i]->end_command();
}

void RunCommand(CommandRecord *record) {
  if (!record || !record->handler) return;
  g_CommandDepth++;
  BeginCommand();
  g_RunningCommand = record;
  record->handler();
  g_RunningCommand = NULL;
  EndCommand();
  g_CommandDepth--;
  if (CompareNoCase(record->name, "delete") != 0) g_LastCommand = record;
}

void RepeatLastCommand(void) {
  if (g_CommandDepth != 0 || !g_LastCommand || CompareNoCase(g_LastCommand->name, "enter") == 0)
    return;
  ConsoleNewLine();
  ConsolePrint("%s\n", g_LastCommand->name);
  RunCommand(g_LastCommand);
}

void ExecutePendingCommand(void) {
  char token[DISPATCH_TOKEN_SIZE];
  NextCommandToken(token, sizeof token);
  if (!token[0]) return;
  if (token[0] == ENTER_TOKEN_CHAR) {
    RepeatLastCommand();
    return;
  }
  while (strcmp(token, CANCEL_TOKEN) == 0) NextCommandToken(token, sizeof token);
  if (!token[0]) return;
  CommandRecord *r = FindCommand(token);
  if (r) RunCommand(r);
  else ConsolePrint("Unknown Command: %s\n", token);
}

int32_t RunTransparentCommand(const char *name) {
  CommandRecord *r = FindCommand(name);
  if (!r) return 0;
  if (r->transparent && r->handler) r->handler();
  return 1;
}

void PrintCommandPrompt(void) { SetCommandPrompt("Command: "); }

int32_t PressEnter(void) {
  SendMessageA(g_CommandWindow, WM_CHAR, '\r', 1);
  return 1;
}

// The nesting depth of the text the last token was taken from: 0 for
// typed text, else that of the command file it came from.  Files the queue
// has passed are forgotten.
static int32_t DepthOfLastToken(void) {
  const int64_t at = s_QueueTaken - 1;
  while (s_QueuedFileCount > 0 && s_QueuedFiles[s_QueuedFileFirst].end <= at) {
    s_QueuedFileFirst++;
    s_QueuedFileCount--;
  }
  if (s_QueuedFileCount == 0) s_QueuedFileFirst = 0;
  return s_QueuedFileCount > 0 && s_QueuedFiles[s_QueuedFileFirst].start <= at ? s_QueuedFiles[s_QueuedFileFirst].depth
                                                                                 : 0;
}

// Remembers a file's text appended at the queue's end; 0 without memory.
static int32_t RememberQueuedFile(int64_t start, int64_t end, int32_t depth) {
  if (s_QueuedFileFirst + s_QueuedFileCount == s_QueuedFileCapacity) {
    if (s_QueuedFileFirst > 0) {
      memmove(s_QueuedFiles, s_QueuedFiles + s_QueuedFileFirst, sizeof *s_QueuedFiles * (size_t)s_QueuedFileCount);
      s_QueuedFileFirst = 0;
    }
    if (s_QueuedFileCount == s_QueuedFileCapacity) {
      const int32_t capacity = s_QueuedFileCapacity ? 2 * s_QueuedFileCapacity : 16;
      QueuedFile *f = (QueuedFile *)realloc(s_QueuedFiles, sizeof *f * (size_t)capacity);
      if (!f) return 0;
      s_QueuedFiles = f;
      s_QueuedFileCapacity = capacity;
    }
  }
  s_QueuedFiles[s_QueuedFileFirst + s_QueuedFileCount++] = {start, end, depth};
  return 1;
}

int32_t ReadCommandFile(void) {
  char name[PROMPT_TOKEN_SIZE];
  // The depth of the text this command came from, before the name is taken.
  const int32_t depth = DepthOfLastToken() + 1;
  NextCommandToken(name, sizeof name);
  if (!name[0]) {
    OPENFILENAMEA ofn;
    memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = g_MainWindow;
    ofn.lpstrFilter = "Command Lists\0*.txt\0All Files\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrTitle = "Read Command File";
    ofn.lpstrFile = name;
    ofn.nMaxFile = sizeof name;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&ofn)) return 0;
  }
  struct stat st;
  if (stat(name, &st) != 0) {
    ConsolePrint("Couldn't find file named %s\n", name);
    return 0;
  }
  // A file that reads itself, or a chain of files, ends here.
  if (depth > COMMAND_FILE_NESTING_MAX) {
    ConsolePrint("Couldn't read file named %s: command files nest at most %d deep\n", name,
                 COMMAND_FILE_NESTING_MAX);
    return 0;
  }
  // A folder or a device opens but has no length to read.
  FILE *f = S_ISREG(st.st_mode) ? fopen(name, "rb") : NULL;
  if (!f) {
    ConsolePrint("Couldn't open file named %s\n", name);
    return 0;
  }
  // The length is what the open file holds, measured in 64 bits.
  int64_t n = -1;
  if (fseeko(f, 0, SEEK_END) == 0) n = (int64_t)ftello(f);
  if (n < 0 || fseeko(f, 0, SEEK_SET) != 0 || !EnsureQueueRoom(n)) {
    if (n < 0) ConsolePrint("Couldn't open file named %s\n", name);
    fclose(f);
    return 0;
  }
  const size_t len = strlen(g_CommandQueue);
  char *dst = g_CommandQueue + len + 1;
  const size_t got = fread(dst, 1, (size_t)n, f);
  fclose(f);
  g_CommandQueue[len] = ' ';
  dst[got] = 0;
  // Up to a NUL in the file: the queue's text ends there.
  const int64_t start = s_QueueTaken + (int64_t)len + 1;
  if (!RememberQueuedFile(start, start + (int64_t)strlen(dst), depth))
    ConsolePrint("Error - out of memory reading a command file.\n");
  return 1;
}

int32_t CommandPaste(void) {
  if (!OpenClipboard(g_MainWindow)) return 0;
  HANDLE h = GetClipboardData(CF_TEXT);
  const char *text = h ? (const char *)GlobalLock(h) : NULL;
  if (!text) {
    CloseClipboard();
    return 0;
  }
  const int32_t r = QueueCommandBytes(text, (int64_t)strnlen(text, GlobalSize(h)));
  GlobalUnlock(h);
  CloseClipboard();
  return r;
}
