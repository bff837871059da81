// Scripted input: events read one per line and delivered one at a time
// whenever the program waits for input, as the key and mouse messages a user
// would make; answers for message boxes and file dialogs; snapshots.
#include "pl_internal.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

// Keeps a whole script in memory as validated lines and plays them back through the input, window
// and snapshot functions of the platform layer. load_text checks each line with check_line before
// the script becomes active, so pl_script_step can parse the same text again without handling
// syntax errors. pl_script_ready gates each step on the script's position and on a running wait,
// and pl_script_take_answer may consume a line itself. All state sits in the file's static
// variables, and pl_script_shutdown resets it before each load.
struct ScriptLine {
  int number;
  char *text;
};
static ScriptLine *g_lines;
// g_next indexes the next line to run; lines below it are already consumed.
static int g_nlines, g_next;
static int g_active;
// A GetTickCount deadline, meaningful only while g_waiting is set.
static DWORD g_wait_until;
static int g_waiting;
// Heap copies of answers not yet asked for, oldest first; the array owns them.
static char **g_answers;
static int g_nanswers;

static int is_blank_or_comment(const char *s) {
  while (isspace((unsigned char)*s)) ++s;
  // A # counts only as the first non-blank character, so "type #1" still types the #.
  return *s == 0 || *s == '#';
}

// Splits off the first word; returns the rest with leading blanks skipped.
static const char *word(const char *s, char *out, size_t n) {
  while (isspace((unsigned char)*s)) ++s;
  size_t i = 0;
  while (*s && !isspace((unsigned char)*s)) {
    // An overlong word is cut to n - 1 characters but still skipped whole, so the rest begins at
    // the next word. n must be at least 1 for the terminator.
    if (i + 1 < n) out[i++] = *s;
    ++s;
  }
  out[i] = 0;
  while (isspace((unsigned char)*s)) ++s;
  return s;
}

static int parse_int(const char *s, int *v) {
  char *end;
  long x = strtol(s, &end, 10);
  // The whole string must be a number, so "12px" and an empty string fail. strtol clamps overflow
  // to the limits of long, which the range test then rejects.
  if (end == s || *end || x < -100000 || x > 100000) return 0;
  *v = (int)x;
  return 1;
}

// A key name with Ctrl+ / Shift+ / Alt+ prefixes to its virtual key.
static int key_name(const char *name, int *vk, int *ctrl, int *shift, int *alt) {
  *ctrl = *shift = *alt = 0;
  // Prefixes are stripped in any order and any letter case: "Ctrl+Shift+a" sets both flags and
  // leaves "a", which becomes the virtual key 'A'. On failure *vk stays unset.
  for (;;) {
    if (!strncasecmp(name, "Ctrl+", 5)) { *ctrl = 1; name += 5; }
    else if (!strncasecmp(name, "Shift+", 6)) { *shift = 1; name += 6; }
    else if (!strncasecmp(name, "Alt+", 4)) { *alt = 1; name += 4; }
    else break;
  }
  static const struct { const char *n; int vk; } names[] = {
      {"Enter", VK_RETURN}, {"Return", VK_RETURN}, {"Escape", VK_ESCAPE}, {"Esc", VK_ESCAPE},
      {"Tab", VK_TAB}, {"BackSpace", VK_BACK}, {"Delete", VK_DELETE}, {"Insert", VK_INSERT},
      {"Home", VK_HOME}, {"End", VK_END}, {"PageUp", VK_PRIOR}, {"PageDown", VK_NEXT},
      {"Left", VK_LEFT}, {"Right", VK_RIGHT}, {"Up", VK_UP}, {"Down", VK_DOWN}, {"Space", VK_SPACE}};
  for (auto &k : names)
    if (!strcasecmp(name, k.n)) { *vk = k.vk; return 1; }
  // A lone "F" is left for the letter case below. "F5" gives VK_F1 + 4, while "F13" fails here and
  // is too long for that case.
  if ((name[0] == 'F' || name[0] == 'f') && name[1]) {
    int n;
    if (parse_int(name + 1, &n) && n >= 1 && n <= 12) { *vk = VK_F1 + n - 1; return 1; }
  }
  if (name[0] && !name[1] && isalnum((unsigned char)name[0])) {
    *vk = toupper((unsigned char)name[0]);
    return 1;
  }
  return 0;
}

// A modifier held by keydown and keyup: Ctrl (Control), Shift or Alt, or
// any key name of key_name.
static int held_key_name(const char *name, int *vk) {
  if (!strcasecmp(name, "Ctrl") || !strcasecmp(name, "Control")) { *vk = VK_CONTROL; return 1; }
  if (!strcasecmp(name, "Shift")) { *vk = VK_SHIFT; return 1; }
  if (!strcasecmp(name, "Alt")) { *vk = VK_MENU; return 1; }
  int c, sh, a;
  // Prefixes are refused because keydown and keyup send a single key event; a combination takes
  // one line per key.
  return key_name(name, vk, &c, &sh, &a) && !c && !sh && !a;
}

// Pulls trailing integers off a line: "[left|right] WINDOW X Y ..." with the
// window title in the middle (titles may hold blanks).
static int split_pointer(const char *rest, int nums, int allow_button, int *right, char *title, size_t tn, int *v) {
  char buf[1024];
  snprintf(buf, sizeof buf, "%s", rest);
  size_t len = strlen(buf);
  while (len && isspace((unsigned char)buf[len - 1])) buf[--len] = 0;
  // Numbers come off the right end, last one first, so digits inside a title survive: "click Page
  // 2 10 20" gives 10 and 20 with the title "Page 2". Only a space separates them here, not a tab.
  for (int i = nums - 1; i >= 0; --i) {
    char *sp = strrchr(buf, ' ');
    if (!sp) return 0;
    if (!parse_int(sp + 1, &v[i])) return 0;
    *sp = 0;
    len = strlen(buf);
    while (len && isspace((unsigned char)buf[len - 1])) buf[--len] = 0;
  }
  const char *t = buf;
  *right = 0;
  if (allow_button) {
    char w[16];
    const char *after = word(t, w, sizeof w);
    // The button word counts only if a title follows it, so "click left 5 5" clicks in a window
    // titled "left".
    if (!strcasecmp(w, "left") && *after) t = after;
    else if (!strcasecmp(w, "right") && *after) { *right = 1; t = after; }
  }
  while (isspace((unsigned char)*t)) ++t;
  if (!*t) return 0;
  snprintf(title, tn, "%s", t);
  return 1;
}

// 1 when the line is well formed.
static int check_line(const char *s) {
  // Uses the same parsers as pl_script_step, which ignores their results; a command added or
  // changed there must be changed here too. Whether a window exists is not checked, since it may
  // open only later in the run.
  char cmd[32];
  const char *rest = word(s, cmd, sizeof cmd);
  char title[512];
  int v[4], right, vk, c, sh, a;
  if (!strcasecmp(cmd, "type")) return 1;
  if (!strcasecmp(cmd, "enter") || !strcasecmp(cmd, "quit")) return *rest == 0;
  if (!strcasecmp(cmd, "key")) return key_name(rest, &vk, &c, &sh, &a);
  if (!strcasecmp(cmd, "click")) return split_pointer(rest, 2, 1, &right, title, sizeof title, v);
  if (!strcasecmp(cmd, "move")) return split_pointer(rest, 2, 0, &right, title, sizeof title, v);
  if (!strcasecmp(cmd, "drag")) return split_pointer(rest, 4, 1, &right, title, sizeof title, v);
  if (!strcasecmp(cmd, "press") || !strcasecmp(cmd, "release"))
    return split_pointer(rest, 2, 1, &right, title, sizeof title, v);
  if (!strcasecmp(cmd, "keydown") || !strcasecmp(cmd, "keyup")) return held_key_name(rest, &vk);
  if (!strcasecmp(cmd, "answer")) return 1;
  if (!strcasecmp(cmd, "snap")) {
    char file[512];
    word(rest, file, sizeof file);
    size_t n = strlen(file);
    // The file name is the first word, so it cannot hold blanks, and something must come before
    // ".png".
    return n > 4 && !strcasecmp(file + n - 4, ".png");
  }
  if (!strcasecmp(cmd, "wait")) {
    int ms;
    return parse_int(rest, &ms) && ms >= 0;
  }
  return 0;
}

// Also drops queued answers and any running wait. Pointers and counts are cleared, so a second
// call does nothing.
void pl_script_shutdown(void) {
  for (int i = 0; i < g_nlines; ++i) free(g_lines[i].text);
  free(g_lines);
  for (int i = 0; i < g_nanswers; ++i) free(g_answers[i]);
  free(g_answers);
  g_lines = NULL;
  g_answers = NULL;
  g_nlines = g_next = g_nanswers = 0;
  g_active = g_waiting = 0;
}

// Returns 0 on success, the number of the first bad line, or -1 when memory runs out. Loading is
// all or nothing: on failure the old script is gone and no part of the new one remains.
static int load_text(const char *text, int report) {
  pl_script_shutdown();
  int number = 0;
  const char *p = text;
  while (*p) {
    const char *e = strchr(p, '\n');
    size_t n = e ? (size_t)(e - p) : strlen(p);
    // Blank and comment lines are counted as well, so messages match the line numbers in an
    // editor.
    ++number;
    char *line = (char *)malloc(n + 1);
    if (!line) { pl_script_shutdown(); return -1; }
    memcpy(line, p, n);
    line[n] = 0;
    if (n && line[n - 1] == '\r') line[n - 1] = 0;
    if (is_blank_or_comment(line)) {
      free(line);
    } else if (!check_line(line)) {
      if (report) fprintf(stderr, "ZT_SCRIPT line %d: cannot read \"%s\"\n", number, line);
      free(line);
      pl_script_shutdown();
      return number;
    } else {
      ScriptLine *nl = (ScriptLine *)realloc(g_lines, sizeof(ScriptLine) * (size_t)(g_nlines + 1));
      if (!nl) { free(line); pl_script_shutdown(); return -1; }
      g_lines = nl;
      g_lines[g_nlines].number = number;
      // The array takes ownership of the text here; the other branches free it.
      g_lines[g_nlines].text = line;
      g_nlines++;
    }
    if (!e) break;
    p = e + 1;
  }
  // Set only after every line has passed. A script of nothing but comments loads successfully yet
  // stays inactive.
  g_active = g_nlines > 0;
  return 0;
}

// NULL leaves the current script as it is and still returns 0.
int PlatformSetScript(const char *text) { return text ? load_text(text, 1) : 0; }

// Returns 1 when the script loaded, 0 otherwise, the reverse of load_text. The file is read in
// binary mode; load_text removes the carriage returns.
int pl_script_load_file(const char *path) {
  FILE *f = fopen(path, "rb");
  if (!f) {
    fprintf(stderr, "ZT_SCRIPT: cannot open %s\n", path);
    return 0;
  }
  size_t cap = 4096, n = 0;
  char *buf = (char *)malloc(cap);
  if (!buf) { fclose(f); return 0; }
  for (;;) {
    // Keeps room for the next read and the final zero. A 16 MiB buffer may still double once, so
    // files are refused at about 32 MiB.
    if (n + 1024 >= cap) {
      if (cap > ((size_t)16 << 20)) { free(buf); fclose(f); return 0; }
      char *nb = (char *)realloc(buf, cap * 2);
      if (!nb) { free(buf); fclose(f); return 0; }
      buf = nb;
      cap *= 2;
    }
    size_t got = fread(buf + n, 1, cap - n - 1, f);
    if (got == 0) break;
    n += got;
  }
  fclose(f);
  buf[n] = 0;
  int r = load_text(buf, 1);
  free(buf);
  return r == 0;
}

int pl_script_active(void) { return g_active; }
BOOL PlatformScriptPending(void) { return g_active && g_next < g_nlines; }

// Milliseconds left in the running wait, 0 once it is due, or -1 when there is none. The signed
// difference stays right when the tick count wraps: a deadline of 5 seen from 0xFFFFFFFB gives 10.
int pl_script_wait_ms(void) {
  if (!g_waiting) return -1;
  int32_t d = (int32_t)(g_wait_until - GetTickCount());
  return d > 0 ? d : 0;
}

int pl_script_ready(void) {
  if (!g_active) return 0;
  // A wait on the last line keeps the script active until its time is up; only then does it end
  // here.
  if (g_next >= g_nlines && !g_waiting) { g_active = 0; return 0; }
  if (g_waiting) {
    if ((int32_t)(GetTickCount() - g_wait_until) < 0) return 0;
    g_waiting = 0;
  }
  return g_next < g_nlines;
}

// Does not return. Callers rely on this and use the window straight after a check that failed
// would have ended the program.
void pl_fail(int line, const char *what) {
  fprintf(stderr, "ZT_SCRIPT line %d: %s\n", line, what);
  fflush(stderr);
  fflush(stdout);
  pl_console_log_close();
  exit(3);
}

HWND PlatformFindWindowByTitle(const char *title) {
  if (!title) return NULL;
  // "main" in any letter case means the main window. Other titles must match exactly, and the
  // first visible match in the walk wins.
  if (!strcasecmp(title, "main")) return PlatformMainWindow();
  struct Find {
    const char *t;
    HWND found;
  } f = {title, NULL};
  pl_for_each_window(
      [](PlWindow *w, void *ud) {
        Find *fd = (Find *)ud;
        if (!fd->found && pl_window_visible_chain(w) && strcmp(w->title, fd->t) == 0) fd->found = w->h;
      },
      &f);
  return f.found;
}

int PlatformSnapWindow(HWND h, const char *file) {
  PlWindow *w = pl_win(h);
  if (!w || !file) return 0;
  pl_paint_pending_now();
  // Looked up again because the window may be gone after painting, which would leave the first
  // pointer stale.
  w = pl_win(h);
  if (!w) return 0;
  // Pixels live in the top-level window's surface, so a child is cut out of it by its rectangle
  // there.
  PlWindow *t = pl_top(w);
  if (!t->surf) return 0;
  RECT wr;
  pl_window_in_top(w, &wr, NULL);
  return pl_surface_snap_png(t->surf, &wr, file);
}

// The title "screen" names the whole screen: its points are screen
// points, and its snapshot shows every visible top-level window in place.
static int is_screen_title(const char *title) { return !strcasecmp(title, "screen"); }

static int snap_screen(const char *file) {
  pl_paint_pending_now();
  PlSurface s;
  if (!pl_surface_alloc(&s, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 24, 0)) return 0;
  pl_for_each_window(
      [](PlWindow *w, void *ud) {
        PlSurface *screen = (PlSurface *)ud;
        // Child windows are skipped because their pixels are already in the parent's surface.
        // Where windows overlap, the one visited later covers the earlier.
        if (w->parent || !w->surf || !pl_window_visible_chain(w)) return;
        for (int y = 0; y < w->surf->h; ++y) {
          const int sy = w->rect.top + y;
          if (sy < 0 || sy >= screen->h) continue;
          for (int x = 0; x < w->surf->w; ++x) {
            const int sx = w->rect.left + x;
            if (sx < 0 || sx >= screen->w) continue;
            const COLORREF c = pl_surface_color(w->surf, pl_surface_get(w->surf, x, y));
            // Three bytes per pixel, in the order blue, green, red, to match the 24-bit surface
            // allocated above.
            uint8_t *p = pl_row(screen, sy) + 3 * sx;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
          }
        }
      },
      &s);
  RECT r = {0, 0, s.w, s.h};
  const int ok = pl_surface_snap_png(&s, &r, file);
  pl_surface_free(&s);
  return ok;
}

// NULL comes back only for "screen", and to_screen then takes the point as already in screen
// coordinates.
static HWND window_or_fail(const ScriptLine &l, const char *title) {
  if (is_screen_title(title)) return NULL;
  HWND h = PlatformFindWindowByTitle(title);
  if (!h) {
    char msg[600];
    snprintf(msg, sizeof msg, "no window titled \"%s\"", title);
    pl_fail(l.number, msg);
  }
  return h;
}

static POINT to_screen(HWND h, int x, int y) {
  POINT p = {x, y};
  if (!h) return p;
  ClientToScreen(h, &p);
  return p;
}

static void do_click(POINT p, int right) {
  pl_input_mouse(WM_MOUSEMOVE, p);
  pl_input_mouse(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, p);
  pl_input_mouse(right ? WM_RBUTTONUP : WM_LBUTTONUP, p);
}

static void do_drag(POINT a, POINT b, int right) {
  pl_input_mouse(WM_MOUSEMOVE, a);
  pl_input_mouse(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, a);
  // Moves in steps of about 4 pixels, as a hand would.
  int dx = b.x - a.x, dy = b.y - a.y;
  int dist = abs(dx) > abs(dy) ? abs(dx) : abs(dy);
  // A drag from x 10 to 30 makes 5 steps: 14, 18, 22, 26, 30. The last step lands exactly on the
  // end point, and a drag shorter than 4 pixels still gets one move.
  int steps = dist / 4 > 0 ? dist / 4 : 1;
  for (int i = 1; i <= steps; ++i) {
    POINT p = {a.x + dx * i / steps, a.y + dy * i / steps};
    pl_input_mouse(WM_MOUSEMOVE, p);
  }
  pl_input_mouse(right ? WM_RBUTTONUP : WM_LBUTTONUP, b);
}

// Modifiers go down before the key and come up after it in reverse order, so none stays held.
static void do_key(int vk, int ctrl, int shift, int alt) {
  if (ctrl) pl_key_event(VK_CONTROL, 1, 0, 0);
  if (shift) pl_key_event(VK_SHIFT, 1, 0, 0);
  if (alt) pl_key_event(VK_MENU, 1, 0, 1);
  DWORD ch = 0;
  // The character sent with the key press: Ctrl+A gives 1, Shift+1 gives '!' as on a US keyboard,
  // and keys without a character keep 0.
  if (vk == VK_RETURN) ch = ctrl ? '\n' : '\r';
  else if (vk == VK_ESCAPE) ch = 27;
  else if (vk == VK_BACK) ch = 8;
  else if (vk == VK_TAB) ch = '\t';
  else if (vk == VK_SPACE) ch = ' ';
  else if (vk >= 'A' && vk <= 'Z') ch = ctrl ? (DWORD)(vk - 'A' + 1) : (DWORD)(shift ? vk : vk + 32);
  else if (vk >= '0' && vk <= '9' && !ctrl) ch = shift ? (DWORD)")!@#$%^&*("[vk - '0'] : (DWORD)vk;
  pl_key_event(vk, 1, ch, alt);
  pl_key_event(vk, 0, 0, alt);
  if (alt) pl_key_event(VK_MENU, 0, 0, 0);
  if (shift) pl_key_event(VK_SHIFT, 0, 0, 0);
  if (ctrl) pl_key_event(VK_CONTROL, 0, 0, 0);
}

void pl_script_step(void) {
  if (!pl_script_ready()) return;
  // Advances before acting, so a pl_script_take_answer call made during this line looks at the
  // line after it.
  const ScriptLine &l = g_lines[g_next++];
  char cmd[32];
  const char *rest = word(l.text, cmd, sizeof cmd);
  char title[512];
  int v[4] = {0, 0, 0, 0}, right = 0;
  pl_queue_wake();
  if (!strcasecmp(cmd, "type")) {
    // The text is everything after "type ", blanks included.
    const char *t = l.text;
    while (isspace((unsigned char)*t)) ++t;
    t += 4;
    // Only one blank is dropped; further blanks are typed.
    if (*t == ' ') ++t;
    pl_type_text(t, 0);
  } else if (!strcasecmp(cmd, "enter")) {
    do_key(VK_RETURN, 0, 0, 0);
  } else if (!strcasecmp(cmd, "key")) {
    int vk, c, s, a;
    key_name(rest, &vk, &c, &s, &a);
    do_key(vk, c, s, a);
  } else if (!strcasecmp(cmd, "click")) {
    split_pointer(rest, 2, 1, &right, title, sizeof title, v);
    HWND h = window_or_fail(l, title);
    do_click(to_screen(h, v[0], v[1]), right);
  } else if (!strcasecmp(cmd, "move")) {
    split_pointer(rest, 2, 0, &right, title, sizeof title, v);
    HWND h = window_or_fail(l, title);
    pl_input_mouse(WM_MOUSEMOVE, to_screen(h, v[0], v[1]));
  } else if (!strcasecmp(cmd, "drag")) {
    split_pointer(rest, 4, 1, &right, title, sizeof title, v);
    HWND h = window_or_fail(l, title);
    do_drag(to_screen(h, v[0], v[1]), to_screen(h, v[2], v[3]), right);
  } else if (!strcasecmp(cmd, "press") || !strcasecmp(cmd, "release")) {
    // One button alone, so that move and key lines can come between.
    split_pointer(rest, 2, 1, &right, title, sizeof title, v);
    HWND h = window_or_fail(l, title);
    const POINT p = to_screen(h, v[0], v[1]);
    const int down = !strcasecmp(cmd, "press");
    // A release sends no move first; a script that needs one gives it as a move or drag line.
    if (down) pl_input_mouse(WM_MOUSEMOVE, p);
    pl_input_mouse(down ? (right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN) : (right ? WM_RBUTTONUP : WM_LBUTTONUP), p);
  } else if (!strcasecmp(cmd, "keydown") || !strcasecmp(cmd, "keyup")) {
    int vk = 0;
    held_key_name(rest, &vk);
    pl_key_event(vk, !strcasecmp(cmd, "keydown"), 0, vk == VK_MENU);
  } else if (!strcasecmp(cmd, "answer")) {
    char **na = (char **)realloc(g_answers, sizeof(char *) * (size_t)(g_nanswers + 1));
    char *a = strdup(rest);
    // Stored even if strdup failed, since realloc may already have freed the old block.
    if (na) g_answers = na;
    if (na && a) g_answers[g_nanswers++] = a;
    else free(a);
  } else if (!strcasecmp(cmd, "snap")) {
    char file[512];
    const char *wt = word(rest, file, sizeof file);
    if (*wt && is_screen_title(wt)) {
      if (!snap_screen(file)) pl_fail(l.number, "cannot write the snapshot");
    } else {
      // Without a title the main window is taken; window_or_fail has already ended the program for
      // an unknown one.
      HWND h = *wt ? window_or_fail(l, wt) : PlatformMainWindow();
      if (!h) pl_fail(l.number, "no main window to snap");
      if (!PlatformSnapWindow(h, file)) pl_fail(l.number, "cannot write the snapshot");
    }
  } else if (!strcasecmp(cmd, "wait")) {
    int ms = 0;
    parse_int(rest, &ms);
    // Returns at once; pl_script_ready holds back the next line until the deadline.
    g_waiting = 1;
    g_wait_until = GetTickCount() + (DWORD)ms;
  } else if (!strcasecmp(cmd, "quit")) {
    HWND m = PlatformMainWindow();
    // Posted rather than sent, so the close is handled later from the message queue. Script lines
    // after quit remain pending.
    if (m) PostMessageA(m, WM_CLOSE, 0, 0);
  }
  if (g_next >= g_nlines && !g_waiting) g_active = 0;
}

// Returns 1 with the answer cut to n - 1 characters, or 0 when the script has none. Answers queued
// by earlier steps go first, in script order.
int pl_script_take_answer(char *buf, size_t n) {
  if (g_nanswers > 0) {
    snprintf(buf, n, "%s", g_answers[0]);
    free(g_answers[0]);
    memmove(g_answers, g_answers + 1, sizeof(char *) * (size_t)(g_nanswers - 1));
    g_nanswers--;
    return 1;
  }
  // The next line answers when it is an answer.
  if (g_active && g_next < g_nlines) {
    char cmd[32];
    const char *rest = word(g_lines[g_next].text, cmd, sizeof cmd);
    // Only the very next line is considered and it is consumed here, so pl_script_step will not
    // queue it again. Any other command stays in place.
    if (!strcasecmp(cmd, "answer")) {
      snprintf(buf, n, "%s", rest);
      g_next++;
      if (g_next >= g_nlines) g_active = 0;
      return 1;
    }
  }
  return 0;
}
