// shell_const.h: the shell's named constants: buffer sizes, the special
// tokens of the command queue, the console's limits and the texts that
// several files of the shell share.
#ifndef ZT_SHELL_SHELL_CONST_H
#define ZT_SHELL_SHELL_CONST_H

#include <stdint.h>

// Command queue: the starting capacity of each of its two buffers, and the
// largest capacity a bulk append (file or paste) may grow them to.
#define COMMAND_QUEUE_START_SIZE 50000
#define COMMAND_QUEUE_MAX_SIZE INT32_MAX
// Command files read by command files: the depth at which ReadCommandFile
// refuses, so that a file that reads itself (once or more) ends.
#define COMMAND_FILE_NESTING_MAX 8
// The Enter token (a single byte) and the cancel token.
#define ENTER_TOKEN_CHAR ((char)0xFF)
#define CANCEL_TOKEN "!"
// A number answer that reads as a number but is not finite, or a value past
// what its setting allows where no other message is given.
#define INVALID_NUMBER_MESSAGE "Invalid number\n"
// Token buffers: the dispatcher's and the prompts'.
#define DISPATCH_TOKEN_SIZE 504
#define PROMPT_TOKEN_SIZE 500
// The scratch buffer allocated beside the queue at start-up.
#define SCRATCH_BUFFER_SIZE 50000

// Parsers that split a short text refuse texts of this length or more.
#define SHORT_PARSE_LIMIT 100

// Console: lines kept, characters per line, prompt buffer, output buffer.
#define CONSOLE_LINE_SLOTS 500
#define CONSOLE_MAX_FINISHED (CONSOLE_LINE_SLOTS - 2)
#define CONSOLE_LINE_CAPACITY 255
#define CONSOLE_PROMPT_CAPACITY 256
#define CONSOLE_PRINT_BUFFER 10000
#define CONSOLE_MAGIC 1997
#define CONSOLE_KIND_INPUT 0
#define CONSOLE_KIND_OUTPUT 147
#define CONSOLE_TEXT_MARGIN 4
#define CONSOLE_DEFAULT_ROWS 4
#define CONSOLE_HSCROLL_STEP 10
#define CONSOLE_INSERT_CARET_HEIGHT 2
#define CONSOLE_COPY_STEP 2048

// Settings: the text that marks a missing key, and the read buffer size.
#define INI_MISSING_TEXT "XX_none_XX"
#define INI_VALUE_BUFFER 500
#define INI_SECTION_NAMES_BUFFER 9999
#define INI_FILE_NAME "Zento.ini"

// Paths: the program file name buffer, long enough for any Linux path so
// that the program's directory is never cut; and the model name buffer.
#define MODULE_FILE_NAME_SIZE 4096
#define MODEL_NAME_SIZE 500
#define INI_PATH_SIZE (MODULE_FILE_NAME_SIZE + 16)

// Prompts composed for numbers, and the open command's start-up text.
#define NUMBER_PROMPT_SIZE 200
#define OPEN_COMMAND_BUFFER 500

// The main loop's wake-up timer.
#define MAIN_LOOP_TIMER_MS 100

// The tip window's text limit (characters) and its padding around the text.
#define MESSAGE_WINDOW_TEXT_MAX 1998
#define MESSAGE_WINDOW_PAD_X 8
#define MESSAGE_WINDOW_PAD_Y 3

// Status bar panes of the main window.
#define MAIN_STATUS_PANES 8

#endif
