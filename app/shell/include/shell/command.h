// command.h: the command registry, the command queue with its spare buffer,
// the dispatcher that runs one queued command, the last-command repeat and
// the commands that feed the queue (Enter, ReadCommandFile, CommandPaste).
#ifndef ZT_SHELL_COMMAND_H
#define ZT_SHELL_COMMAND_H

#include <stdint.h>

// A command: no arguments, 1 when done, 0 when cancelled or failed.
typedef int32_t (*CommandHandler)(void);

// One registered command, heap-allocated and zero-filled.
typedef struct CommandRecord {
  struct CommandRecord *prev;  // towards the head of g_CommandList
  struct CommandRecord *next;  // towards the tail
  char *name;                  // owned copy, case kept
  CommandHandler handler;
  int32_t transparent;         // 1: may run inside a waiting prompt
} CommandRecord;

// Head of the registry; new records go to the head.
extern CommandRecord *g_CommandList;
// The queue (NUL-terminated tokens) and its twin of the same capacity.
extern char *g_CommandQueue;
extern char *g_CommandQueueSpare;
// Bytes that can be written from g_CommandQueue on (the queue's text moves
// through its block as tokens are taken).
extern int32_t g_CommandQueueSize;
// The scratch buffer allocated beside the queue at start-up.
extern char *g_ScratchBuffer;
// The last command run (not "delete"), or null.
extern CommandRecord *g_LastCommand;
// Handlers running now (0 or 1), and the record of the one running.
extern int32_t g_CommandDepth;
extern CommandRecord *g_RunningCommand;
// 1 when the model changed since it was last saved or opened.
extern int32_t g_ModelChanged;

// One entry of a layer's part of the command set.
typedef struct CommandEntry {
  const char *name;
  CommandHandler handler;
  int32_t transparent;  // 1: registered with AddTransparentCommand
} CommandEntry;

// Registers a command at the head of the registry.  Returns the record;
// null when name or handler is null or an allocation fails (nothing is
// registered then).
CommandRecord *AddCommand(const char *name, CommandHandler handler);
// AddCommand, then marks the command transparent.  Null as AddCommand.
CommandRecord *AddTransparentCommand(const char *name, CommandHandler handler);
// Registers the entries in order.  Returns the number registered (less
// than count when an allocation fails).
int32_t RegisterCommandTable(const CommandEntry *entries, int32_t count);
// The newest record whose name equals name ignoring the case of A to Z;
// null when there is none or name is null.
CommandRecord *FindCommand(const char *name);
// Frees every record and its name; g_CommandList becomes null.
void FreeCommands(void);

// Allocates both queue buffers zero-filled with COMMAND_QUEUE_START_SIZE
// bytes, and the scratch buffer.  Returns 1; 0 when an allocation fails
// (nothing stays allocated).
int32_t AllocCommandQueue(void);
// Frees both queue buffers and the scratch buffer; the size becomes 0.
void FreeCommandQueue(void);
// Makes room for extra more bytes of text (plus a blank and the final NUL)
// by growing both buffers to length + extra + 3 bytes.  Returns 1 when the
// room is there; 0 with "Error - ..." printed when the capacity would pass
// COMMAND_QUEUE_MAX_SIZE, when no queue exists, or when memory fails (both
// buffers unchanged).
int32_t EnsureQueueRoom(int64_t extra);
// Takes n bytes (at most the text's length) off the queue's head without
// copying the rest; an emptied queue starts at its block's start again.
void DropCommandQueueHead(size_t n);
// Appends a blank and the text of length n (bytes taken as they are).
// Returns 1; 0 when the queue cannot hold it (see EnsureQueueRoom; nothing
// is queued).
int32_t QueueCommandBytes(const char *text, int64_t n);
// Appends a blank and the text; an empty or null text appends a blank and
// the Enter token.  Returns 1; 0 when the queue cannot grow for it.
int32_t QueueCommandText(const char *text);
// Non-empty text: QueueCommandText, then ConsoleNewLine and the text echoed
// with "%s\n".  Empty text: the Enter token, no echo.  Returns the result
// of QueueCommandText.
int32_t QueueAndEchoCommand(const char *text);
// Queues the cancel token "!", then QueueAndEchoCommand of the text.
// Returns 1; 0 when the queue cannot grow.
int32_t CancelAndQueueCommand(const char *text);
// Takes one token off the queue and runs it: the Enter token repeats the
// last command, cancel tokens are skipped, an unknown name prints
// "Unknown Command: %s\n".
void ExecutePendingCommand(void);
// The bracket around every command RunCommand runs: each application
// layer's begin_command (end_command) member, in the order added.
void BeginCommand(void);
void EndCommand(void);
// Runs the handler between BeginCommand and EndCommand (counting it in
// g_CommandDepth and g_RunningCommand) and makes the record the last
// command unless it is named "delete".  Nothing for a null record or
// handler.
void RunCommand(CommandRecord *record);
// Reruns g_LastCommand (echoing its name) when no command runs and the last
// command is not "enter".
void RepeatLastCommand(void);
// Runs a transparent command's handler directly (no undo record, no change
// of the last command).  Returns 1 when name is a registered command
// (transparent or not), 0 when it is not.
int32_t RunTransparentCommand(const char *name);
// Shows "Command: " as the console's prompt.
void PrintCommandPrompt(void);

// Command "Enter": sends the Return character to the command window.
// Returns 1.
int32_t PressEnter(void);
// Command "ReadCommandFile": the next token (or the open-file dialog) names
// a file whose bytes are appended to the queue.  Returns 1; 0 when the
// dialog is cancelled, the file is missing ("Couldn't find file named
// %s\n") or unreadable ("Couldn't open file named %s\n"), the command
// comes from a file nested COMMAND_FILE_NESTING_MAX deep ("Couldn't read
// file named %s: command files nest at most %d deep\n"), or the queue
// cannot hold it.
int32_t ReadCommandFile(void);
// Command "CommandPaste": appends the clipboard's text to the queue.
// Returns 1; 0 when the clipboard cannot be opened, holds no text, or the
// queue cannot hold it.
int32_t CommandPaste(void);

#endif
