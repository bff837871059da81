// prompt.cpp: the number, integer and text prompts with the nested message
// loop they wait in, and the interrupt checks that long work polls.  The
// prompt text itself is shown by the console (console.cpp).
#include <stdio.h>
#include <string.h>

#include "platform/platform.h"
#include "shell/command.h"
#include "shell/console.h"
#include "shell/prompt.h"
#include "shell/shell_const.h"
#include "shell/token.h"

// Lets a command stop and wait for an answer while windows stay alive, and lets long work notice
// that the user wants it to stop. The Get functions set the prompt and call a Wait function, which
// pumps messages in WaitForCommandInput until a token arrives in the command queue, then parses
// it. The interrupt checks instead take messages off the queue without waiting, dispatch paints,
// and report whether a relevant input was found. Get functions return 0 for success and -1
// otherwise, while Wait functions return 1 and 0.
int32_t g_WaitingForInput;
int32_t g_ViewDragActive;
uint32_t g_InterruptStartTime;

// Returns the old value so that nested waits can restore it instead of clearing the flag of the
// outer wait.
int32_t SetWaitingForInput(int32_t value) {
  const int32_t old = g_WaitingForInput;
  g_WaitingForInput = value;
  return old;
}

void SetInterruptStartTime(uint32_t time) { g_InterruptStartTime = time; }

// The peek comes first because WaitMessage can sleep although older, already seen messages are
// still queued. With tokens set, queued command text also prevents the sleep.
void WaitUnlessPending(int32_t tokens) {
  MSG m;
  if (PeekMessageA(&m, NULL, 0, 0, PM_NOREMOVE)) return;
  if (tokens && g_CommandQueue && g_CommandQueue[0]) return;
  WaitMessage();
}

// Result stays -1 while waiting, then becomes 1 for an answer or 0 for Escape, WM_QUIT or the
// cancel token. Messages are drained before the command queue is looked at, because the handlers
// they run may be what fills it.
int32_t WaitForCommandInput(char *token, size_t size) {
  if (token && size) token[0] = 0;
  const int32_t previous = SetWaitingForInput(1);
  int32_t result = -1;
  while (result < 0) {
    WaitUnlessPending(1);
    MSG m;
    while (result < 0 && PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
      if (m.message == WM_LBUTTONDOWN) continue;  // clicks do not reach windows here
      if (m.message == WM_QUIT) {
        // Peeking removed WM_QUIT, so it is posted again for the outer loop to end on.
        PostMessageA(m.hwnd, m.message, m.wParam, m.lParam);
        result = 0;
      } else if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
        result = 0;
      } else {
        TranslateMessage(&m);
        DispatchMessageA(&m);
      }
    }
    if (result < 0 && g_CommandQueue && g_CommandQueue[0]) {
      NextCommandToken(token, size);
      result = strcmp(token, CANCEL_TOKEN) != 0;
    }
  }
  SetWaitingForInput(previous);
  return result;
}

// A number answer; one that is not finite is refused with a message, as a
// cancel, and the value stays.
static int32_t ReadAnswerDouble(const char *token, double *value) {
  if (ParseDouble(token, value)) return 1;
  if (TextIsNonFiniteNumber(token)) ConsolePrint(INVALID_NUMBER_MESSAGE);
  return 0;
}

int32_t WaitForDouble(double *value) {
  char token[PROMPT_TOKEN_SIZE];
  return WaitForCommandInput(token, sizeof token) && ReadAnswerDouble(token, value);
}

int32_t WaitForInteger(int32_t *value) {
  char token[PROMPT_TOKEN_SIZE];
  return WaitForCommandInput(token, sizeof token) && ParseInteger(token, value);
}

// Enter alone succeeds without touching value, so the caller's default stands.
int32_t WaitForDoubleOrDefault(double *value) {
  char token[PROMPT_TOKEN_SIZE];
  if (!WaitForCommandInput(token, sizeof token)) return 0;
  return token[0] == ENTER_TOKEN_CHAR || ReadAnswerDouble(token, value);
}

int32_t WaitForIntegerOrDefault(int32_t *value) {
  char token[PROMPT_TOKEN_SIZE];
  if (!WaitForCommandInput(token, sizeof token)) return 0;
  return token[0] == ENTER_TOKEN_CHAR || ParseInteger(token, value);
}

// With hasDefault, value must be set beforehand, since the prompt shows it: 2.5 gives "Choose a
// Number <2.5>: ", and Enter keeps 2.5. %g shows six significant digits, but the kept value is not
// rounded.
int32_t GetNumber(const char *prompt, int32_t hasDefault, double *value) {
  char text[NUMBER_PROMPT_SIZE];
  if (!prompt) prompt = "Choose a Number";
  if (hasDefault) snprintf(text, sizeof text, "%s <%g>: ", prompt, *value);
  else snprintf(text, sizeof text, "%s: ", prompt);
  SetCommandPrompt(text);
  const int32_t ok = hasDefault ? WaitForDoubleOrDefault(value) : WaitForDouble(value);
  return ok ? 0 : -1;
}

int32_t GetInteger(const char *prompt, int32_t hasDefault, int32_t *value) {
  char text[NUMBER_PROMPT_SIZE];
  if (!prompt) prompt = "Choose a Number";
  if (hasDefault) snprintf(text, sizeof text, "%s <%d>: ", prompt, (int)*value);
  else snprintf(text, sizeof text, "%s: ", prompt);
  SetCommandPrompt(text);
  const int32_t ok = hasDefault ? WaitForIntegerOrDefault(value) : WaitForInteger(value);
  return ok ? 0 : -1;
}

// With hasDefault, text is both the default shown and the output, so it must hold a terminated
// string on entry. Enter keeps it, or empties it when there is no default; a cancel leaves it
// alone. Longer answers are cut to size.
int32_t GetString(const char *prompt, int32_t hasDefault, char *text, size_t size) {
  if (!text || size == 0) return -1;
  char shown[CONSOLE_PROMPT_CAPACITY];
  if (!prompt) prompt = "Enter text";
  if (hasDefault) snprintf(shown, sizeof shown, "%s <%s>: ", prompt, text);
  else snprintf(shown, sizeof shown, "%s: ", prompt);
  SetCommandPrompt(shown);
  char token[DISPATCH_TOKEN_SIZE];
  if (!WaitForCommandInput(token, PROMPT_TOKEN_SIZE)) return -1;
  if (token[0] == ENTER_TOKEN_CHAR) {
    if (!hasDefault) text[0] = 0;
    return 0;
  }
  snprintf(text, size, "%s", token);
  return 0;
}

static int IsMouseMoveOrPress(UINT msg) {
  return msg == WM_NCMOUSEMOVE || msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN ||
         msg == WM_LBUTTONUP || msg == WM_RBUTTONDOWN;
}

static int IsPaint(UINT msg) { return msg == WM_PAINT || msg == WM_PAINTICON; }

// The checks discard most messages they pass over; WM_QUIT must still reach
// the main loop, so it is posted again and ends the check as an interrupt.
static int KeepQuit(const MSG &m) {
  if (m.message != WM_QUIT) return 0;
  PostMessageA(m.hwnd, m.message, m.wParam, m.lParam);
  return 1;
}

// Translates and dispatches a paint message; 1 when m was one.
static int DispatchPaint(const MSG &m) {
  if (!IsPaint(m.message)) return 0;
  TranslateMessage(&m);
  DispatchMessageA(&m);
  return 1;
}

static void RepostOrSay(const MSG &m, const char *failure) {
  if (!PostMessageA(m.hwnd, m.message, m.wParam, m.lParam)) ConsolePrint("%s", failure);
}

int32_t MouseInterrupt(void) {
  // The high word tells which kinds of message are in the queue now; when none of these is, the
  // check ends without removing anything.
  if (!HIWORD(GetQueueStatus(QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON | QS_PAINT))) return 0;
  MSG m;
  while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
    if (KeepQuit(m)) return 1;
    if (DispatchPaint(m)) continue;
    if (IsMouseMoveOrPress(m.message)) {
      // The input is put back so that the main loop still acts on it once the work has stopped.
      RepostOrSay(m, "PostMessage failure on MouseInterrupt.\n");
      return 1;
    } else if (m.message == WM_KEYDOWN) {
      // Shift and Ctrl alone do not interrupt; they are dropped and the scan goes on.
      if (m.wParam == VK_SHIFT || m.wParam == VK_CONTROL) continue;
      RepostOrSay(m, "PostMessage failure on MouseInterrupt.\n");
      return 1;
    }
  }
  return 0;
}

int32_t IsInterruptKey(uint32_t vk) {
  return vk == VK_ESCAPE || vk == VK_PRIOR || vk == VK_NEXT || vk == VK_LEFT || vk == VK_UP ||
         vk == VK_RIGHT || vk == VK_DOWN;
}

void ClearMouseButtonMessages(void) {
  MSG m;
  // The range starts just after WM_MOUSEMOVE, so moves stay queued while button and wheel messages
  // go.
  while (PeekMessageA(&m, NULL, WM_LBUTTONDOWN, WM_MOUSELAST, PM_REMOVE))
    if (m.message == WM_LBUTTONDOWN) ConsolePrint("Cleared a mouse button event...\n");
}


// Without a drag, Escape, paging and arrow keys interrupt; during a drag, a mouse move or a button
// release does, since the view being drawn is then out of date. In both modes one paint ends the
// check with 0, unlike MouseInterrupt, which goes on scanning.
int32_t ViewportInterrupt(void) {
  MSG m;
  if (!g_ViewDragActive) {
    if (!HIWORD(GetQueueStatus(QS_KEY))) return 0;
    while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
      if (KeepQuit(m)) return 1;
      if (DispatchPaint(m)) return 0;
      if (m.message != WM_KEYDOWN || !IsInterruptKey((uint32_t)m.wParam)) continue;
      // Clicks made before the key are dropped, so they are not acted on after it.
      ClearMouseButtonMessages();
      RepostOrSay(m, "PostMessage on ViewportInterrupt failure\n");
      return 1;
    }
    return 0;
  }
  if (!HIWORD(GetQueueStatus(QS_MOUSEMOVE | QS_MOUSEBUTTON))) return 0;
  while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
    if (KeepQuit(m)) return 1;
    if (DispatchPaint(m)) return 0;
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP || m.message == WM_RBUTTONUP) {
      PostMessageA(m.hwnd, m.message, m.wParam, m.lParam);
      return 1;
    }
  }
  return 0;
}

// Escape is consumed here, not posted again, so the caller must act on the 1. Other keys met
// before it are discarded.
int32_t EscapePressed(void) {
  if (!HIWORD(GetQueueStatus(QS_KEY | QS_PAINT))) return 0;
  MSG m;
  while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
    if (KeepQuit(m)) return 1;
    if (DispatchPaint(m)) return 0;
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) return 1;
  }
  return 0;
}

void PumpOneMessage(void) {
  MSG m;
  if (!PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) return;
  if (m.message == WM_PAINT) TranslateMessage(&m);
  DispatchMessageA(&m);
}
