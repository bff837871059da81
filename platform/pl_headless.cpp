// The headless backend: surfaces stay in memory, the screen is 1024 x 768,
// and the terminal console types each line of standard input into the
// focused window followed by Enter, one line each time the program waits;
// the end of input closes the main window.
#include "pl_internal.h"

#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

// Lines from standard input (or fed by tests) wait here until taken: the
// bytes from g_instart to g_inlen.  A line longer than a console line is cut
// to PL_TERMINAL_LINE_MAX and the rest of it is dropped as it arrives, so a
// line of any length costs time linear in its bytes and no memory.
static char g_inbuf[65536];
static size_t g_instart, g_inlen;
static int g_eof, g_eof_sent, g_terminal, g_dropping;
static char **g_fed;
static int g_nfed, g_firstfed, g_capfed, g_fed_eof, g_feeding;

// The terminal's settings while the program runs: its own echo is turned
// off (the console echoes every typed line once) and the saved settings are
// put back on every way out, signals included.
static struct termios g_saved_tty;
static volatile sig_atomic_t g_tty_saved;
static const int g_restore_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

static void restore_tty(void) {
  if (g_tty_saved) {
    tcsetattr(0, TCSANOW, &g_saved_tty);
    g_tty_saved = 0;
  }
}

static void restore_tty_and_die(int sig) {
  restore_tty();
  signal(sig, SIG_DFL);
  raise(sig);
}

static void quiet_tty(void) {
  static int hooked;
  if (g_tty_saved || !isatty(0) || tcgetattr(0, &g_saved_tty) != 0) return;
  struct termios t = g_saved_tty;
  t.c_lflag &= ~(tcflag_t)(ECHO | ECHONL);
  if (tcsetattr(0, TCSANOW, &t) != 0) return;
  g_tty_saved = 1;
  if (hooked) return;
  hooked = 1;
  atexit(restore_tty);
  for (int sig : g_restore_signals) {
    struct sigaction old;
    if (sigaction(sig, NULL, &old) == 0 && old.sa_handler == SIG_DFL) signal(sig, restore_tty_and_die);
  }
}

static void free_fed(void) {
  for (int i = g_firstfed; i < g_nfed; ++i) free(g_fed[i]);
  free(g_fed);
  g_fed = NULL;
  g_nfed = g_firstfed = g_capfed = 0;
  g_fed_eof = g_feeding = 0;
}

void pl_terminal_enable(int on) {
  g_terminal = on;
  g_instart = g_inlen = 0;
  g_eof = g_eof_sent = g_dropping = 0;
  if (on) quiet_tty();
  else {
    restore_tty();
    free_fed();
  }
}

void PlatformFeedTerminal(const char *line) {
  g_terminal = 1;
  g_feeding = 1;
  if (!line) {
    g_fed_eof = 1;
    return;
  }
  if (g_nfed == g_capfed) {
    int nc = g_capfed ? g_capfed * 2 : 8;
    char **n = (char **)realloc(g_fed, sizeof(char *) * (size_t)nc);
    if (!n) return;
    g_fed = n;
    g_capfed = nc;
  }
  char *c = strdup(line);
  if (c) g_fed[g_nfed++] = c;
}

// Reads what standard input has, waiting at most ms; 1 when bytes came.
static int fill_input(int ms) {
  if (g_eof) return 0;
  if (g_instart > 0) {
    // Only an unfinished line is left when more is read: moving it down is
    // paid for by the lines taken before it.
    memmove(g_inbuf, g_inbuf + g_instart, g_inlen - g_instart);
    g_inlen -= g_instart;
    g_instart = 0;
  }
  if (g_inlen >= sizeof g_inbuf) return 0;
  struct pollfd p = {0, POLLIN, 0};
  int r = poll(&p, 1, ms);
  if (r <= 0) return 0;
  ssize_t n = read(0, g_inbuf + g_inlen, sizeof g_inbuf - g_inlen);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  if (n <= 0) {
    g_eof = 1;
    return 1;
  }
  g_inlen += (size_t)n;
  return 1;
}

static int take_fed_line(char *buf, size_t n) {
  if (g_firstfed == g_nfed) return 0;
  char *l = g_fed[g_firstfed++];
  snprintf(buf, n, "%.*s", PL_TERMINAL_LINE_MAX, l);
  free(l);
  if (g_firstfed == g_nfed) g_firstfed = g_nfed = 0;
  return 1;
}

// Takes one complete line (without its line end); the last piece before the
// end of input counts as a line.
static int take_line(char *buf, size_t n) {
  if (g_feeding) return take_fed_line(buf, n);
  for (;;) {
    const char *s = g_inbuf + g_instart;
    const size_t avail = g_inlen - g_instart;
    const char *nl = (const char *)memchr(s, '\n', avail);
    if (g_dropping) {
      // The rest of a cut line goes as it comes.
      if (!nl) {
        g_instart = g_inlen = 0;
        return 0;
      }
      g_instart += (size_t)(nl - s) + 1;
      g_dropping = 0;
      continue;
    }
    size_t len;
    if (nl) len = (size_t)(nl - s);
    else if (avail >= PL_TERMINAL_LINE_MAX || (g_eof && avail > 0)) len = avail;
    else return 0;
    size_t c = len < PL_TERMINAL_LINE_MAX ? len : PL_TERMINAL_LINE_MAX;
    if (c > n - 1) c = n - 1;
    memcpy(buf, s, c);
    buf[c] = 0;
    if (c > 0 && buf[c - 1] == '\r') buf[c - 1] = 0;
    if (nl) g_instart += len + 1;
    else {
      g_instart = g_inlen = 0;
      g_dropping = !g_eof;
    }
    return 1;
  }
}

static int at_end(void) {
  return g_feeding ? (g_fed_eof && g_firstfed == g_nfed) : (g_eof && g_instart == g_inlen);
}

int pl_terminal_read_line(char *buf, size_t n) {
  if (!g_terminal || n == 0) return 0;
  for (;;) {
    if (take_line(buf, n)) {
      // Neither a pipe nor the quiet terminal shows the answer: it is
      // echoed here once, so that the run reads like a session.
      if (!g_feeding) {
        pl_terminal_print(buf);
        pl_terminal_print("\n");
      }
      return 1;
    }
    if (at_end() || g_feeding) {
      // The question is left on a line of its own.
      if (!g_feeding) pl_terminal_begin_line();
      return 0;
    }
    fill_input(-1);
  }
}

static void end_of_input(void) {
  if (g_eof_sent) return;
  g_eof_sent = 1;
  HWND m = PlatformMainWindow();
  if (m) PostMessageA(m, WM_CLOSE, 0, 0);
}

static int hl_start(void) { return 1; }
static void hl_stop(void) { restore_tty(); }

// Types the next line when the program waits (ms is not 0: a poll while it
// works types nothing), one line per wait: every line runs in order, as if
// typed, with the prompts of its commands reading the lines after it.  The
// end of input closes the main window once nothing typed is left.
static int type_next_line(int ms) {
  char line[PL_TERMINAL_LINE_MAX + 1];
  int got = take_line(line, sizeof line);
  if (!got && !g_feeding && !at_end()) {
    fill_input(ms < 0 ? -1 : ms);
    got = take_line(line, sizeof line);
  }
  if (!got) {
    if (at_end() && !pl_input_pending()) end_of_input();
    return 0;
  }
  pl_type_text(line, 1);
  return 1;
}

static void hl_wait(int ms) {
  // The terminal is read only once the script has run out, so that
  // scripted runs do not depend on what standard input holds.
  if (g_terminal && !pl_script_active()) {
    if (ms == 0) {
      if (!g_feeding && !at_end()) fill_input(0);
      return;
    }
    if (type_next_line(ms) || (!g_feeding && !at_end())) return;
  }
  if (ms > 0) Sleep((DWORD)ms);
  else if (ms < 0) Sleep(20);
}

static void hl_noop_shown(PlWindow *, int) {}
static void hl_noop(PlWindow *) {}
static void hl_present(PlWindow *, const RECT *) {}

PlBackendOps *pl_backend_headless(void) {
  static PlBackendOps ops = {hl_start,       hl_stop,  hl_wait, hl_noop_shown, hl_noop, hl_noop,
                             hl_noop,        hl_present, NULL,  NULL,          NULL,    NULL, PL_SCREEN_WIDTH,
                             PL_SCREEN_HEIGHT};
  return &ops;
}

// ---------------------------------------------------------------------------
// Typing: the virtual key, shift state and scan code of each character on a
// US keyboard, and the key messages a user's typing makes.
struct KeyOf {
  int vk, shift;
};

static KeyOf key_of(unsigned char c) {
  if (c >= 'a' && c <= 'z') return {c - 32, 0};
  if (c >= 'A' && c <= 'Z') return {c, 1};
  if (c >= '0' && c <= '9') return {c, 0};
  static const char shifted_digits[] = ")!@#$%^&*(";
  const char *d = strchr(shifted_digits, c);
  if (d && c) return {'0' + (int)(d - shifted_digits), 1};
  switch (c) {
    case ' ': return {VK_SPACE, 0};
    case '\t': return {VK_TAB, 0};
    case '\r': case '\n': return {VK_RETURN, 0};
    case 8: return {VK_BACK, 0};
    case 27: return {VK_ESCAPE, 0};
    case ';': return {VK_OEM_1, 0};
    case ':': return {VK_OEM_1, 1};
    case '=': return {VK_OEM_PLUS, 0};
    case '+': return {VK_OEM_PLUS, 1};
    case ',': return {VK_OEM_COMMA, 0};
    case '<': return {VK_OEM_COMMA, 1};
    case '-': return {VK_OEM_MINUS, 0};
    case '_': return {VK_OEM_MINUS, 1};
    case '.': return {VK_OEM_PERIOD, 0};
    case '>': return {VK_OEM_PERIOD, 1};
    case '/': return {VK_OEM_2, 0};
    case '?': return {VK_OEM_2, 1};
    case '`': return {VK_OEM_3, 0};
    case '~': return {VK_OEM_3, 1};
    case '[': return {VK_OEM_4, 0};
    case '{': return {VK_OEM_4, 1};
    case '\\': return {VK_OEM_5, 0};
    case '|': return {VK_OEM_5, 1};
    case ']': return {VK_OEM_6, 0};
    case '}': return {VK_OEM_6, 1};
    case '\'': return {VK_OEM_7, 0};
    case '"': return {VK_OEM_7, 1};
  }
  return {0xE7, 0};  // a character without a key of its own
}

int pl_vk_of_char(unsigned char c) { return key_of(c).vk; }

int pl_scan_code(int vk) {
  static const char row1[] = "QWERTYUIOP", row2[] = "ASDFGHJKL", row3[] = "ZXCVBNM";
  if (vk >= '1' && vk <= '9') return 2 + vk - '1';
  if (vk == '0') return 11;
  if (const char *p = vk ? strchr(row1, vk) : NULL) return 16 + (int)(p - row1);
  if (const char *p = vk ? strchr(row2, vk) : NULL) return 30 + (int)(p - row2);
  if (const char *p = vk ? strchr(row3, vk) : NULL) return 44 + (int)(p - row3);
  if (vk >= VK_F1 && vk <= VK_F10) return 59 + vk - VK_F1;
  switch (vk) {
    case VK_ESCAPE: return 1;
    case VK_OEM_MINUS: return 12;
    case VK_OEM_PLUS: return 13;
    case VK_BACK: return 14;
    case VK_TAB: return 15;
    case VK_OEM_4: return 26;
    case VK_OEM_6: return 27;
    case VK_RETURN: return 28;
    case VK_CONTROL: return 29;
    case VK_OEM_1: return 39;
    case VK_OEM_7: return 40;
    case VK_OEM_3: return 41;
    case VK_SHIFT: return 42;
    case VK_OEM_5: return 43;
    case VK_OEM_COMMA: return 51;
    case VK_OEM_PERIOD: return 52;
    case VK_OEM_2: return 53;
    case VK_MENU: return 56;
    case VK_SPACE: return 57;
    case VK_F11: return 87;
    case VK_F12: return 88;
    case VK_HOME: return 71;
    case VK_UP: return 72;
    case VK_PRIOR: return 73;
    case VK_LEFT: return 75;
    case VK_RIGHT: return 77;
    case VK_END: return 79;
    case VK_DOWN: return 80;
    case VK_NEXT: return 81;
    case VK_INSERT: return 82;
    case VK_DELETE: return 83;
  }
  return 0;
}

static int extended(int vk) {
  return vk == VK_INSERT || vk == VK_DELETE || vk == VK_HOME || vk == VK_END || vk == VK_PRIOR || vk == VK_NEXT ||
         (vk >= VK_LEFT && vk <= VK_DOWN);
}

void pl_key_event(int vk, int down, DWORD ch, int alt) {
  LPARAM lp = 1 | ((LPARAM)pl_scan_code(vk) << 16) | ((LPARAM)extended(vk) << 24);
  if (alt) lp |= (LPARAM)1 << 29;
  if (!down) lp |= ((LPARAM)1 << 30) | ((LPARAM)1u << 31);
  int sys = alt || vk == VK_MENU || vk == VK_F10;
  UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  pl_input_key(msg, vk, down ? ch : 0, lp);
}

void pl_type_text(const char *s, int enter) {
  for (const unsigned char *p = (const unsigned char *)s; *p; ++p) {
    KeyOf k = key_of(*p);
    if (k.shift) pl_key_event(VK_SHIFT, 1, 0, 0);
    pl_key_event(k.vk, 1, *p, 0);
    pl_key_event(k.vk, 0, 0, 0);
    if (k.shift) pl_key_event(VK_SHIFT, 0, 0, 0);
  }
  if (enter) {
    pl_key_event(VK_RETURN, 1, '\r', 0);
    pl_key_event(VK_RETURN, 0, 0, 0);
  }
}
