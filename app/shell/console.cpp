// console.cpp: the console's lines, prompt and caret: creating and freeing
// the record, appending program output and pasted text, prompts, and the
// echo that hands every shown text to the platform's console log.  Window
// procedures, typing, keys and painting are in console_window.cpp.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "console_internal.h"
#include "shell/command.h"
#include "shell/settings.h"
#include "shell/shell_const.h"
#include "shell/token.h"

ConsoleRecord *g_Console;

ConsoleLine *ConsoleInputLine(ConsoleRecord *c) { return c->lines[c->lineCount]; }

// Hands the input line's text from the echoed length on to the echo, with
// a line end when the line is finished.
static void EchoInputLine(ConsoleRecord *c, int finished) {
  ConsoleLine *line = ConsoleInputLine(c);
  char out[CONSOLE_LINE_CAPACITY + 2];
  int32_t from = c->echoedLength < line->length ? c->echoedLength : line->length;
  int32_t n = line->length - from;
  memcpy(out, line->text + from, (size_t)n);
  if (finished) out[n++] = '\n';
  out[n] = 0;
  if (n) PlatformConsoleText(out);
  c->echoedLength = finished ? 0 : line->length;
  if (finished) c->echoAtPrompt = c->echoPromptAgain = 0;
}

// A message while the echo shows a prompt starts on a new line of the echo
// (the console's own line keeps prompt and message together).  1 when the
// prompt is to be shown again after the message.
static int32_t EchoLeavePrompt(ConsoleRecord *c, const char *text, int32_t kind) {
  if (kind != CONSOLE_KIND_OUTPUT || !c->echoAtPrompt || !text[0]) return 0;
  EchoInputLine(c, 0);
  PlatformConsoleText("\n");
  c->echoAtPrompt = c->echoPromptAgain = 0;
  return 1;
}

// After a message that ended its line, the prompt it interrupted again.
static void EchoPromptAgain(ConsoleRecord *c) {
  if (ConsoleInputLine(c)->length != 0 || c->promptLength == 0) return;
  PlatformConsoleText(c->prompt);
  c->echoAtPrompt = c->echoPromptAgain = 1;
}

static void ClearLine(ConsoleLine *l) {
  l->kind = CONSOLE_KIND_INPUT;
  l->length = 0;
  l->protectedLength = 0;
  l->text[0] = 0;
}

static void MoveFirstLinesUp(EditorPart *p) {
  if (p->firstLine > 0) p->firstLine--;
}

void ConsoleFinishLine(ConsoleRecord *c) {
  EchoInputLine(c, 1);
  if (c->lineCount >= c->lineCapacity - 2) {
    // Drop the oldest line: its record becomes the new input line.
    ConsoleLine *oldest = c->lines[0];
    memmove(c->lines, c->lines + 1, sizeof(c->lines[0]) * (size_t)c->lineCount);
    c->lines[c->lineCount] = oldest;
    // A part whose first line moves up with its lines shows the same lines
    // in the same rows.
    const int32_t kept[2] = {c->command.firstLine > 0, c->history.firstLine > 0};
    MoveFirstLinesUp(&c->command);
    MoveFirstLinesUp(&c->history);
    ClearLine(oldest);
    ConsoleRedrawAfterDrop(c, kept);
  } else {
    c->lineCount++;
    ClearLine(ConsoleInputLine(c));
  }
  c->caretLine = (int16_t)c->lineCount;
  c->caretColumn = 0;
  c->echoedLength = 0;
}

static int32_t CreatePartFont(EditorPart *p) {
  HDC dc = GetDC(NULL);
  if (!dc) {
    MessageBoxA(NULL, "GetDC -> NULL DC bailing...", NULL, MB_OK);
    return 0;
  }
  p->font = (HFONT)GetStockObject(ANSI_FIXED_FONT);
  HGDIOBJ old = SelectObject(dc, p->font);
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(NULL, dc);
  p->charWidth = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 1;
  p->lineHeight = tm.tmHeight > 0 ? tm.tmHeight : 1;
  return 1;
}

// The colour nearest to rgb that the screen shows (a true-colour screen
// shows it as it is).
static COLORREF ScreenColor(COLORREF rgb) {
  HDC dc = GetDC(NULL);
  COLORREF c = rgb;
  if (dc) {
    if (GetDeviceCaps(dc, BITSPIXEL) <= 8) {
      HPALETTE pal = (HPALETTE)GetStockObject(DEFAULT_PALETTE);
      PALETTEENTRY e;
      UINT i = GetNearestPaletteIndex(pal, rgb);
      if (i != CLR_INVALID && GetPaletteEntries(pal, i, 1, &e) == 1) c = RGB(e.peRed, e.peGreen, e.peBlue);
    }
    ReleaseDC(NULL, dc);
  }
  return c;
}

static void SetPartColours(EditorPart *p, COLORREF back) {
  p->textColor = RGB(0, 0, 0);
  p->backColor = ScreenColor(back);
  p->backBrush = CreateSolidBrush(p->backColor);
}

ConsoleRecord *CreateConsole(HWND mainWindow, HINSTANCE instance) {
  ConsoleRecord *c = (ConsoleRecord *)calloc(1, sizeof *c);
  if (!c) return NULL;
  c->block = (ConsoleLine *)calloc(CONSOLE_LINE_SLOTS, sizeof(ConsoleLine));
  c->prompt = (char *)calloc(CONSOLE_PROMPT_CAPACITY, 1);
  if (!c->block || !c->prompt) {
    FreeConsole(&c);
    return NULL;
  }
  c->lineCapacity = CONSOLE_LINE_SLOTS;
  c->promptCapacity = CONSOLE_PROMPT_CAPACITY;
  c->insertMode = 1;
  for (int32_t i = 0; i < CONSOLE_LINE_SLOTS; ++i) {
    ConsoleLine *l = &c->block[i];
    l->capacity = CONSOLE_LINE_CAPACITY;
    l->text = (char *)calloc(CONSOLE_LINE_CAPACITY + 1, 1);
    if (!l->text) {
      FreeConsole(&c);
      return NULL;
    }
    c->lines[i] = l;
  }
  EditorPart *cmd = &c->command;
  cmd->partId = 1;
  cmd->console = c;
  if (!CreatePartFont(cmd)) {
    FreeConsole(&c);
    return NULL;
  }
  int32_t rows = (int32_t)GetPrivateProfileIntA("Stuff", "ConsoleHeight", CONSOLE_DEFAULT_ROWS, g_IniPath);
  cmd->rows = rows > 0 && rows <= CONSOLE_LINE_SLOTS ? rows : CONSOLE_DEFAULT_ROWS;
  cmd->hScrollStep = CONSOLE_HSCROLL_STEP;
  cmd->caretHeight = CONSOLE_INSERT_CARET_HEIGHT;
  cmd->columns = 1;
  EditorPart *his = &c->history;
  *his = *cmd;
  his->partId = 2;
  SetPartColours(cmd, RGB(160, 160, 160));
  SetPartColours(his, RGB(192, 192, 192));

  cmd->window = CreateWindowExA(0, g_ConsoleCommandClass, "", WS_CHILD, 0, 0, 100, 100, mainWindow,
                                NULL, instance, NULL);
  if (!cmd->window) {
    FreeConsole(&c);
    return NULL;
  }
  SetWindowLongA(cmd->window, 0, (LONG_PTR)cmd);
  SetClassLongA(cmd->window, GCL_HBRBACKGROUND, (LONG_PTR)cmd->backBrush);

  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  his->window = CreateWindowExA(0, g_ConsoleHistoryClass, "History",
                                WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                    WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VSCROLL,
                                sw / 4 - 1, sh / 6 - 1, sw / 2, (sh / 3) * 2, mainWindow, NULL,
                                instance, NULL);
  if (!his->window) {
    MessageBoxA(NULL, "No history window", NULL, MB_OK);
    DestroyWindow(cmd->window);
    FreeConsole(&c);
    return NULL;
  }
  SetWindowLongA(his->window, 0, (LONG_PTR)his);
  SetClassLongA(his->window, GCL_HBRBACKGROUND, (LONG_PTR)his->backBrush);
  SetScrollRange(his->window, SB_VERT, 0, CONSOLE_LINE_SLOTS, FALSE);
  cmd->magic = CONSOLE_MAGIC;
  his->magic = CONSOLE_MAGIC;
  // The history lays out its view now, as on every later size change: the
  // window procedures answer only once the check words are set.
  RECT r;
  GetClientRect(his->window, &r);
  SendMessageA(his->window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
  return c;
}

void FreeConsole(ConsoleRecord **console) {
  if (!console || !*console) return;
  ConsoleRecord *c = *console;
  if (c->command.window) SetWindowLongA(c->command.window, 0, 0);
  if (c->history.window) SetWindowLongA(c->history.window, 0, 0);
  if (c->command.backBrush) DeleteObject(c->command.backBrush);
  if (c->history.backBrush) DeleteObject(c->history.backBrush);
  if (c->block)
    for (int32_t i = 0; i < CONSOLE_LINE_SLOTS; ++i) free(c->block[i].text);
  free(c->block);
  free(c->prompt);
  free(c);
  if (g_Console == c) g_Console = NULL;
  *console = NULL;
}

const char *ConsoleTextAfterPrompt(ConsoleRecord *c, const ConsoleLine *line) {
  if (c->promptLength > 0 && line->length >= c->promptLength &&
      CompareNoCaseN(line->text, c->prompt, (size_t)c->promptLength) == 0)
    return line->text + c->promptLength;
  return line->text;
}

void ConsoleBackspace(ConsoleRecord *c) {
  ConsoleLine *line = ConsoleInputLine(c);
  if (c->caretLine != c->lineCount || c->caretColumn <= line->protectedLength) return;
  const int32_t at = c->caretColumn - 1;
  memmove(line->text + at, line->text + at + 1, (size_t)(line->length - at));
  line->length--;
  c->caretColumn--;
  if (c->echoedLength > line->length) c->echoedLength = line->length;
  ConsoleRedrawLine(c, c->lineCount, at);
}

void ConsoleAppendText(ConsoleRecord *c, const char *text, int32_t kind) {
  if (!c || !text) return;
  ConsoleLine *line = ConsoleInputLine(c);
  c->caretLine = (int16_t)c->lineCount;
  c->caretColumn = (int16_t)line->length;
  line->kind = kind;
  const int32_t again = EchoLeavePrompt(c, text, kind);
  // Program output holds its line repaints back until it is all in: a
  // message that scrolls the view then costs one whole repaint, not one
  // per line as well.  Typed text (whose Enter runs a command) and output
  // that edits the line with backspaces paint as they go.
  const bool hold = kind == CONSOLE_KIND_OUTPUT && !strchr(text, 8) && ConsoleHoldLineRedraws();
  int32_t from = line->length;
  for (const unsigned char *p = (const unsigned char *)text; *p; ++p) {
    line = ConsoleInputLine(c);
    if (line->length >= line->capacity) break;  // a full line drops the rest
    const unsigned char ch = *p;
    if (ch == '\r' || ch == '\n') {
      ConsoleRedrawLine(c, c->lineCount, from);
      while (p[1] == '\r' || p[1] == '\n') ++p;
      char entered[CONSOLE_LINE_CAPACITY + 1];
      snprintf(entered, sizeof entered, "%s", ConsoleTextAfterPrompt(c, line));
      ConsoleFinishLine(c);
      ConsoleInputLine(c)->kind = kind;
      from = 0;
      if (kind == CONSOLE_KIND_INPUT) {
        EditorPart *part = ConsoleFocusedPart(c);
        if (part->lineEntered) part->lineEntered(entered);
      }
    } else if (ch >= 32 && ch < 127) {
      line->text[line->length++] = (char)ch;
      line->text[line->length] = 0;
      c->caretColumn = (int16_t)line->length;
    } else if (ch == 8) {
      ConsoleBackspace(c);
      if (from > line->length) from = line->length;
    } else if (ch == 7) {
      MessageBeep(0);
    }
  }
  line = ConsoleInputLine(c);
  if (line->length == line->protectedLength) line->kind = CONSOLE_KIND_INPUT;
  EchoInputLine(c, 0);
  if (again) EchoPromptAgain(c);
  ConsoleRedrawLine(c, c->lineCount, from);
  if (hold) ConsoleReleaseLineRedraws(c);
  ConsoleKeepCaretVisible(&c->command);
  ConsoleKeepCaretVisible(&c->history);
}

int32_t ConsolePrint(const char *format, ...) {
  if (!g_Console || !format) return 0;
  char buf[CONSOLE_PRINT_BUFFER];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  ConsoleAppendText(g_Console, buf, CONSOLE_KIND_OUTPUT);
  return 0;
}

void ConsoleShowEntered(const char *text) {
  if (!g_Console || !text) return;
  g_Console->echoAtPrompt = 0;
  ConsolePrint("%s\n", text);
}

void ConsoleNewLine(void) {
  ConsoleRecord *c = g_Console;
  if (!c) return;
  ConsoleLine *line = ConsoleInputLine(c);
  line->length = line->protectedLength;
  line->text[line->length] = 0;
  if (c->echoedLength > line->length) c->echoedLength = line->length;
  c->caretLine = (int16_t)c->lineCount;
  c->caretColumn = (int16_t)line->length;
  ConsoleRedrawLine(c, c->lineCount, line->protectedLength);
  ConsoleKeepCaretVisible(ConsoleFocusedPart(c));
}

void SetCommandPrompt(const char *text) {
  ConsoleRecord *c = g_Console;
  if (!c || !text) return;
  // A prompt the echo shows again after a message is not shown twice; a
  // different one starts a line of its own.
  const int32_t shown = c->echoPromptAgain && ConsoleInputLine(c)->length == 0 &&
                        strncmp(c->prompt, text, (size_t)c->promptCapacity - 1) == 0;
  if (c->echoPromptAgain && !shown) PlatformConsoleText("\n");
  c->echoAtPrompt = c->echoPromptAgain = 0;
  snprintf(c->prompt, (size_t)c->promptCapacity, "%s", text);
  c->promptLength = (int32_t)strlen(c->prompt);
  if (ConsoleInputLine(c)->length > 0) ConsoleFinishLine(c);
  ConsoleLine *line = ConsoleInputLine(c);
  const int32_t n = c->promptLength < line->capacity ? c->promptLength : line->capacity;
  memcpy(line->text, c->prompt, (size_t)n);
  line->text[n] = 0;
  line->length = n;
  line->kind = CONSOLE_KIND_INPUT;
  line->protectedLength = n;
  c->caretLine = (int16_t)c->lineCount;
  c->caretColumn = (int16_t)n;
  if (shown) c->echoedLength = n;
  else EchoInputLine(c, 0);
  c->echoAtPrompt = 1;
  ConsoleRedrawLine(c, c->lineCount, 0);
  ConsoleKeepCaretVisible(ConsoleFocusedPart(c));
}

int32_t ToggleHistoryWindow(ConsoleRecord *c) {
  if (!c) return 0;
  if (!IsWindowVisible(c->history.window)) {
    ShowWindow(c->history.window, SW_RESTORE);
    SetFocus(c->history.window);
    return 0;
  }
  ShowWindow(c->history.window, SW_HIDE);
  SetFocus(GetParent(c->command.window));
  return 1;
}

int32_t CommandWindowHeight(void) {
  if (!g_Console) return 0;
  return g_Console->command.rows * g_Console->command.lineHeight + 2 * CONSOLE_TEXT_MARGIN;
}
