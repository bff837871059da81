// The one thread's message queue: posted messages, the input queue (keys and
// mouse, routed when they are looked at), WM_QUIT, synthesised WM_PAINT and
// WM_TIMER in Win32 retrieval order, the QS_ wake bits, key state, carets.
#include "pl_internal.h"

#include <stdlib.h>
#include <string.h>
#include <time.h>

// Posted messages, raw input and timers wait in three arrays, and find_message takes the next one
// in a fixed order: posted, input, quit, paint, timer. GetMessageA and PeekMessageA are built on
// it; TranslateMessage then posts characters back to the queue and DispatchMessageA calls the
// window or timer procedure. Arrivals set bits that WaitMessage and GetQueueStatus read and that
// retrieval clears. Paint is not stored as messages: each window keeps one update rectangle, which
// the invalidating and validating calls grow and shrink. The state is global and without locks, so
// it must stay on one thread.
struct PlPosted {
  MSG m;
};
// The upper fields hold the event as it arrived, in screen coordinates; out holds the message once
// resolve has chosen a window. ch carries a ready character for TranslateMessage, or 0. dropped
// marks an event that no window may receive.
struct PlInput {
  UINT msg;  // WM_MOUSEMOVE / WM_xBUTTONxxx / WM_KEYDOWN / WM_KEYUP / WM_SYSKEY*
  POINT pt;
  WPARAM wp;
  LPARAM lp;
  DWORD time, ch;
  int resolved, dropped;
  MSG out;
};
// A null hwnd makes it a thread timer. due is a GetTickCount time, and announced keeps a due timer
// from raising QS_TIMER more than once per period.
struct PlTimer {
  HWND hwnd;
  UINT_PTR id;
  UINT ms;
  TIMERPROC proc;
  DWORD due;
  int announced;
};

// Growable ring-free arrays: the queues stay short, removal shifts.
static PlPosted *g_posted;
static int g_nposted, g_capposted;
static PlInput *g_input;
static int g_ninput, g_capinput;
static PlTimer *g_timers;
static int g_ntimers, g_captimers;
// Quit is a flag rather than a queued message, so that it is delivered only after the posted
// messages and the input that pass the filter.
static int g_quit_flag, g_quit_code;
static UINT g_new_bits;   // for GetQueueStatus
static UINT g_wake_bits;  // for WaitMessage
// g_async changes as input arrives; g_keys changes only when the message is taken from the queue,
// so a handler sees the keys as they were at its message.
static BYTE g_keys[256], g_async[256];
static POINT g_cursor;
static HCURSOR g_cursor_shape;
static MSG g_last_msg;
// Starts at 1 because 0 is SetTimer's failure value.
static UINT_PTR g_next_thread_timer = 1;
// hidden is a count, not a flag; drawn tells whether the inverted pixels are on the screen now.
static struct {
  HWND w;
  int width, height, x, y, hidden, drawn;
} g_caret;
// The last button press, kept to recognise a double click; a null w means that the next press
// cannot complete one.
static struct {
  HWND w;
  UINT msg;
  DWORD time;
  POINT pt;
} g_lastclick;

DWORD GetTickCount(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Cut to 32 bits, so it wraps after about 49.7 days; times must be compared by their difference,
  // not by size.
  return (DWORD)((uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u);
}
DWORD timeGetTime(void) { return GetTickCount(); }

// Doubles the capacity, starting at 16: a need for 17 gives 32. On failure the old array and
// capacity stay valid; on success the array may have moved, so earlier pointers into it are dead.
static int grow(void **p, int *cap, int need, size_t elem) {
  if (need <= *cap) return 1;
  int nc = *cap ? *cap * 2 : 16;
  while (nc < need) nc *= 2;
  void *n = realloc(*p, (size_t)nc * elem);
  if (!n) return 0;
  *p = n;
  *cap = nc;
  return 1;
}

// Ends a WaitMessage without showing up as a new arrival in GetQueueStatus.
void pl_queue_wake(void) { g_wake_bits |= QS_POSTMESSAGE; }

static void arrive(UINT bits) {
  g_new_bits |= bits;
  g_wake_bits |= bits;
}

// ---------------------------------------------------------------------------
// Posting
BOOL PostMessageA(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // A null window is accepted: the message then belongs to the thread, and DispatchMessageA
  // ignores it unless it is a timer call.
  if (h && !pl_win(h)) return FALSE;
  if (!grow((void **)&g_posted, &g_capposted, g_nposted + 1, sizeof(PlPosted))) return FALSE;
  MSG &m = g_posted[g_nposted++].m;
  m.hwnd = h;
  m.message = msg;
  m.wParam = wp;
  m.lParam = lp;
  m.time = GetTickCount();
  m.pt = g_cursor;
  m.lPrivate = 0;
  arrive(QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
  return TRUE;
}

// There is one queue, so the thread id is ignored.
BOOL PostThreadMessageA(DWORD, UINT msg, WPARAM wp, LPARAM lp) { return PostMessageA(NULL, msg, wp, lp); }

// A second call before delivery only replaces the code; one WM_QUIT comes out.
void PostQuitMessage(int code) {
  g_quit_flag = 1;
  g_quit_code = code;
  arrive(QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
}

BOOL InSendMessage(void) { return FALSE; }

// Compacts each array in place, keeping the order of what remains. Input not yet routed stays,
// since it has no window so far.
void pl_queue_drop_window(HWND h) {
  int j = 0;
  for (int i = 0; i < g_nposted; ++i)
    if (g_posted[i].m.hwnd != h) g_posted[j++] = g_posted[i];
  g_nposted = j;
  j = 0;
  for (int i = 0; i < g_ninput; ++i)
    if (!(g_input[i].resolved && g_input[i].out.hwnd == h)) g_input[j++] = g_input[i];
  g_ninput = j;
  if (g_lastclick.w == h) g_lastclick.w = NULL;
}

// ---------------------------------------------------------------------------
// Input from the backends and the script
void pl_set_async_key(int vk, int down) {
  vk &= 0xFF;
  if (down) g_async[vk] |= 0x80;
  else g_async[vk] &= (BYTE)~0x80;
}
int pl_async_key(int vk) { return (g_async[vk & 0xFF] & 0x80) != 0; }

// Built from the asynchronous state, so the flags describe the moment of the event, not of its
// retrieval.
DWORD pl_key_buttons(void) {
  DWORD k = 0;
  if (g_async[VK_LBUTTON] & 0x80) k |= MK_LBUTTON;
  if (g_async[VK_RBUTTON] & 0x80) k |= MK_RBUTTON;
  if (g_async[VK_MBUTTON] & 0x80) k |= MK_MBUTTON;
  if (g_async[VK_SHIFT] & 0x80) k |= MK_SHIFT;
  if (g_async[VK_CONTROL] & 0x80) k |= MK_CONTROL;
  return k;
}

// Returns a zeroed entry already counted in the queue. The pointer holds only until the array
// grows again.
static PlInput *new_input(void) {
  if (!grow((void **)&g_input, &g_capinput, g_ninput + 1, sizeof(PlInput))) return NULL;
  PlInput *e = &g_input[g_ninput++];
  memset(e, 0, sizeof *e);
  e->time = GetTickCount();
  return e;
}

static POINT clip_point(POINT p);

void pl_input_mouse(UINT msg, POINT screen) {
  // Clipped first, so that the pointer position and the queued event agree.
  screen = clip_point(screen);
  g_cursor = screen;
  switch (msg) {
    case WM_LBUTTONDOWN: pl_set_async_key(VK_LBUTTON, 1); break;
    case WM_LBUTTONUP: pl_set_async_key(VK_LBUTTON, 0); break;
    case WM_RBUTTONDOWN: pl_set_async_key(VK_RBUTTON, 1); break;
    case WM_RBUTTONUP: pl_set_async_key(VK_RBUTTON, 0); break;
    case WM_MBUTTONDOWN: pl_set_async_key(VK_MBUTTON, 1); break;
    case WM_MBUTTONUP: pl_set_async_key(VK_MBUTTON, 0); break;
  }
  PlInput *e = new_input();
  if (!e) return;
  e->msg = msg;
  e->pt = screen;
  // Read after the button's state was changed above: WM_LBUTTONDOWN carries MK_LBUTTON and
  // WM_LBUTTONUP does not.
  e->wp = pl_key_buttons();
  arrive(msg == WM_MOUSEMOVE ? QS_MOUSEMOVE : QS_MOUSEBUTTON);
}

void pl_input_key(UINT msg, int vk, DWORD ch, LPARAM lp) {
  // The key's state changes even if no entry can be allocated for the event.
  pl_set_async_key(vk, msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN);
  PlInput *e = new_input();
  if (!e) return;
  e->msg = msg;
  e->pt = g_cursor;
  e->wp = (WPARAM)vk;
  e->lp = lp;
  e->ch = ch;
  arrive(QS_KEY);
}

static int is_mouse(UINT m) { return m >= WM_MOUSEFIRST && m <= WM_MOUSELAST; }
static int is_button_down(UINT m) {
  return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN;
}

// Routes an input message to its window: the capture window, else the window
// under the point (client or non-client by its hit test); keys to the focus.
static void resolve(PlInput *e) {
  if (e->resolved) return;
  // Set before any message is sent below, so that a handler looking at the queue does not start
  // routing this entry again.
  e->resolved = 1;
  MSG &m = e->out;
  m.time = e->time;
  m.pt = e->pt;
  m.lPrivate = e->ch;
  if (!is_mouse(e->msg)) {
    HWND f = GetFocus();
    if (!f) f = GetActiveWindow();
    m.hwnd = f;
    m.message = e->msg;
    // Keys typed while no window has the focus go to the active window as
    // system keys, as Windows does.
    if (!GetFocus() && f && (e->msg == WM_KEYDOWN || e->msg == WM_KEYUP))
      m.message = e->msg == WM_KEYDOWN ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    m.wParam = e->wp;
    m.lParam = e->lp;
    // With neither a focus nor an active window the key has no receiver.
    if (!f) e->dropped = 1;
    return;
  }
  HWND cap = GetCapture();
  // A captured event skips the hit test and the double-click check. Its position is in the
  // capturing window's client coordinates, and may be negative when the pointer is left of or
  // above it.
  if (cap) {
    POINT p = e->pt;
    ScreenToClient(cap, &p);
    m.hwnd = cap;
    m.message = e->msg;
    m.wParam = e->wp;
    m.lParam = MAKELPARAM(p.x, p.y);
    return;
  }
  HWND h = WindowFromPoint(e->pt);
  PlWindow *w = pl_win(h);
  if (!w) { e->dropped = 1; return; }
  // A disabled window swallows the mouse; only a press beeps, not a move or a release.
  if (!pl_window_depth_enabled(w)) {
    if (is_button_down(e->msg)) MessageBeep(0);
    e->dropped = 1;
    return;
  }
  LRESULT hit = SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(e->pt.x, e->pt.y));
  // The hit-test handler may have destroyed the window, so it is looked up again.
  w = pl_win(h);
  if (!w) { e->dropped = 1; return; }
  m.hwnd = h;
  UINT msg = e->msg;
  if (hit == HTCLIENT) {
    POINT p = e->pt;
    ScreenToClient(h, &p);
    m.lParam = MAKELPARAM(p.x, p.y);
    m.wParam = e->wp;
  } else {
    // The non-client messages stand in the same order as the client ones, so a constant shift
    // converts them: 0x201, WM_LBUTTONDOWN, becomes 0xA1, WM_NCLBUTTONDOWN. They carry the hit
    // code and screen coordinates.
    msg = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    m.wParam = (WPARAM)hit;
    m.lParam = MAKELPARAM(e->pt.x, e->pt.y);
  }
  // Double clicks: a second press of the same button on the same window,
  // soon and near enough.
  if (is_button_down(e->msg)) {
    int dbl = 0;
    // The distance allowed is half the system size to either side. In the client area the window
    // class must also ask for double clicks with CS_DBLCLKS; outside it that is not needed.
    if (g_lastclick.w == h && g_lastclick.msg == e->msg &&
        e->time - g_lastclick.time <= GetDoubleClickTime() &&
        abs(e->pt.x - g_lastclick.pt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
        abs(e->pt.y - g_lastclick.pt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2 &&
        (hit != HTCLIENT || (w->cls->wc.style & CS_DBLCLKS)))
      dbl = 1;
    if (dbl) {
      msg += 2;  // WM_xBUTTONDOWN -> WM_xBUTTONDBLCLK (and the NC forms)
      // Forgotten, so that a third quick press starts a new pair instead of making another double
      // click.
      g_lastclick.w = NULL;
    } else {
      g_lastclick.w = h;
      g_lastclick.msg = e->msg;
      g_lastclick.time = e->time;
      g_lastclick.pt = e->pt;
    }
  }
  m.message = msg;
  (void)hit;
}

// ---------------------------------------------------------------------------
// Retrieval
static int filter_window(HWND filt, HWND h) {
  // No filter takes everything, -1 takes only messages without a window, and a window takes its
  // own messages and those of its descendants.
  if (!filt) return 1;
  if (filt == (HWND)-1) return h == NULL;
  return h == filt || IsChild(filt, h);
}
static int filter_range(UINT min, UINT max, UINT msg) {
  // Both limits zero means no range, as in Win32.
  if (min == 0 && max == 0) return 1;
  return msg >= min && msg <= max;
}

// Depth first: a window comes before its children, and these before its next sibling. An invisible
// window is passed over with everything inside it.
static PlWindow *find_paint_rec(PlWindow *w, HWND filt) {
  for (; w; w = w->next) {
    if (!(w->style & WS_VISIBLE)) continue;
    if (!IsRectEmpty(&w->update) && filter_window(filt, w->h)) return w;
    PlWindow *c = find_paint_rec(w->child, filt);
    if (c) return c;
  }
  return NULL;
}
static PlWindow *find_paint(HWND filt) { return find_paint_rec(pl_first_top(), filt); }

static void update_key_state(const MSG *m) {
  int vk = -1, down = 0;
  switch (m->message) {
    case WM_KEYDOWN: case WM_SYSKEYDOWN: vk = (int)m->wParam; down = 1; break;
    case WM_KEYUP: case WM_SYSKEYUP: vk = (int)m->wParam; break;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: vk = VK_LBUTTON; down = 1; break;
    case WM_LBUTTONUP: vk = VK_LBUTTON; break;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: vk = VK_RBUTTON; down = 1; break;
    case WM_RBUTTONUP: vk = VK_RBUTTON; break;
  }
  if (vk < 0) return;
  vk &= 0xFF;
  if (down) {
    // The toggle bit flips only when the key goes from up to down, so auto-repeat does not keep
    // flipping it.
    if (!(g_keys[vk] & 0x80)) g_keys[vk] ^= 0x01;
    g_keys[vk] |= 0x80;
  } else {
    g_keys[vk] &= (BYTE)~0x80;
  }
}

// The kinds let GetMessageA search twice, with the script's events coming in between.
enum { KIND_NOTIMER = 1, KIND_TIMER = 2 };

// Returns 1 with *out filled, or 0. Without remove the message stays queued, but looking can still
// route input and drop entries that have no receiver.
static int find_message(MSG *out, HWND filt, UINT min, UINT max, int remove, int kinds) {
  if (kinds & KIND_NOTIMER) {
    // 1. posted messages
    for (int i = 0; i < g_nposted; ++i) {
      MSG &m = g_posted[i].m;
      if (!filter_window(filt, m.hwnd)) continue;
      // A posted WM_QUIT passes any message range, though the window filter still applies to it.
      if (!filter_range(min, max, m.message) && m.message != WM_QUIT) continue;
      *out = m;
      if (remove) {
        memmove(&g_posted[i], &g_posted[i + 1], (size_t)(g_nposted - i - 1) * sizeof(PlPosted));
        g_nposted--;
      }
      return 1;
    }
    // 2. input, routed as it is looked at
    for (int i = 0; i < g_ninput; ++i) {
      PlInput *e = &g_input[i];
      resolve(e);
      e = &g_input[i];
      if (e->dropped) {
        memmove(&g_input[i], &g_input[i + 1], (size_t)(g_ninput - i - 1) * sizeof(PlInput));
        g_ninput--;
        // The next entry has moved into this slot, so the index steps back to look at it.
        --i;
        continue;
      }
      if (!filter_window(filt, e->out.hwnd) || !filter_range(min, max, e->out.message)) continue;
      // Copied out because the entry is removed before handlers run, and they may change the
      // queue.
      MSG m = e->out;
      if (remove) {
        memmove(&g_input[i], &g_input[i + 1], (size_t)(g_ninput - i - 1) * sizeof(PlInput));
        g_ninput--;
        update_key_state(&m);
        // The activation and cursor messages belong to taking a mouse message; a peek without
        // removal does not send them.
        if (is_mouse(m.message) || (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMOUSEMOVE + 9)) {
          // Non-client messages are mapped back to their client numbers so that one set of tests
          // serves both; for them the hit code is in wParam.
          UINT base = is_mouse(m.message) ? m.message : m.message - WM_NCMOUSEMOVE + WM_MOUSEMOVE;
          int hit = is_mouse(m.message) ? HTCLIENT : (int)m.wParam;
          // While the mouse is captured there is neither activation nor a cursor change.
          if (GetCapture() == NULL) {
            if (base == WM_LBUTTONDOWN || base == WM_RBUTTONDOWN || base == WM_MBUTTONDOWN ||
                base == WM_LBUTTONDBLCLK || base == WM_RBUTTONDBLCLK) {
              PlWindow *w = pl_win(m.hwnd);
              HWND top = w ? pl_top(w)->h : NULL;
              LRESULT ma = SendMessageA(m.hwnd, WM_MOUSEACTIVATE, (WPARAM)top, MAKELPARAM(hit, base));
              // Activation happens before the press is delivered, so the handler already runs in
              // the active window.
              if ((ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT) && top && GetActiveWindow() != top)
                SetActiveWindow(top);
              // The press is eaten: it has left the queue already, so the search goes on with the
              // entry now in its slot.
              if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) { --i; continue; }
            }
            if (pl_win(m.hwnd)) SendMessageA(m.hwnd, WM_SETCURSOR, (WPARAM)m.hwnd, MAKELPARAM(hit, base));
          }
          // One of the handlers above may have destroyed the window; its message is then
          // discarded.
          if (m.hwnd && !pl_win(m.hwnd)) { --i; continue; }
        }
      }
      *out = m;
      return 1;
    }
    // 3. WM_QUIT from PostQuitMessage, whatever the filter
    if (g_quit_flag) {
      memset(out, 0, sizeof *out);
      out->message = WM_QUIT;
      out->wParam = (WPARAM)(INT_PTR)g_quit_code;
      out->time = GetTickCount();
      out->pt = g_cursor;
      // A peek without removal leaves the quit pending.
      if (remove) g_quit_flag = 0;
      return 1;
    }
    // 4. WM_PAINT for a window with an update region
    if (filter_range(min, max, WM_PAINT)) {
      pl_nc_paint_all();
      // The message is made afresh while an update rectangle remains, and remove makes no
      // difference. A handler that neither calls BeginPaint nor validates will get it again.
      PlWindow *w = find_paint(filt);
      if (w) {
        memset(out, 0, sizeof *out);
        out->hwnd = w->h;
        out->message = WM_PAINT;
        out->time = GetTickCount();
        out->pt = g_cursor;
        return 1;
      }
    }
  }
  if (kinds & KIND_TIMER) {
    // 5. WM_TIMER of a timer that is due
    if (filter_range(min, max, WM_TIMER)) {
      DWORD now = GetTickCount();
      for (int i = 0; i < g_ntimers; ++i) {
        PlTimer &t = g_timers[i];
        // The signed difference survives the wrap of the clock: with now 0xFFFFFFF0 and due 5 it
        // is -21, so the timer is not yet due.
        if ((int32_t)(now - t.due) < 0) continue;
        if (!filter_window(filt, t.hwnd)) continue;
        memset(out, 0, sizeof *out);
        out->hwnd = t.hwnd;
        out->message = WM_TIMER;
        out->wParam = t.id;
        // The procedure travels in lParam, where DispatchMessageA finds it.
        out->lParam = (LPARAM)t.proc;
        out->time = now;
        out->pt = g_cursor;
        if (remove) {
          // Timers keep their period; one that fell a whole period behind
          // starts again from now (missed periods make no extra messages).
          t.due += t.ms;
          // Period 100, due 1000, now 1250: adding the period gives 1100, still past, so the next
          // is 1350. With now at 1040 it stays 1100 and the rhythm is kept.
          if ((int32_t)(now - t.due) >= 0) t.due = now + t.ms;
          t.announced = 0;
        }
        return 1;
      }
    }
  }
  return 0;
}

static void looked_at(void) {
  g_new_bits = 0;
  g_wake_bits = 0;
}

static void poll_outside(void) {
  if (g_pl_backend) g_pl_backend->wait(0);
}

BOOL PeekMessageA(LPMSG m, HWND filt, UINT min, UINT max, UINT flags) {
  if (!m) return FALSE;
  if (filt && filt != (HWND)-1 && !pl_win(filt)) return FALSE;
  poll_outside();
  int r = find_message(m, filt, min, max, flags & PM_REMOVE, KIND_NOTIMER | KIND_TIMER);
  // Cleared even when nothing was found: having looked is enough, and WaitMessage then waits for
  // something newer.
  looked_at();
  if (r) g_last_msg = *m;
  return r;
}

BOOL GetMessageA(LPMSG m, HWND filt, UINT min, UINT max) {
  // Failure is -1, which is also nonzero, so a loop that tests only for nonzero does not stop on
  // it.
  if (!m) return -1;
  if (filt && filt != (HWND)-1 && !pl_win(filt)) return -1;
  for (;;) {
    poll_outside();
    if (find_message(m, filt, min, max, 1, KIND_NOTIMER)) break;
    // With only timers left, the script's next event comes first.
    if (pl_script_ready()) {
      pl_script_step();
      continue;
    }
    if (find_message(m, filt, min, max, 1, KIND_TIMER)) break;
    // Nothing is ready, so it blocks with the time to the next timer, or -1 when there is none,
    // then searches again from the start.
    pl_block(pl_next_timer_ms());
  }
  looked_at();
  g_last_msg = *m;
  return m->message == WM_QUIT ? 0 : 1;
}

int pl_input_pending(void) { return g_ninput > 0; }

// Counts posted messages, input, quit and owed paint, but not timers; those are asked about
// through pl_next_timer_ms.
int pl_queue_has_work(void) {
  if (g_nposted || g_ninput || g_quit_flag) return 1;
  return find_paint(NULL) != NULL;
}

int pl_next_timer_ms(void) {
  if (!g_ntimers) return -1;
  DWORD now = GetTickCount();
  int best = -1;
  for (int i = 0; i < g_ntimers; ++i) {
    int32_t d = (int32_t)(g_timers[i].due - now);
    // An overdue timer counts as 0, not as negative, because -1 means that there are no timers.
    if (d < 0) d = 0;
    if (best < 0 || d < best) best = d;
  }
  return best;
}

// Raises QS_TIMER once for each timer that falls due. The mark is cleared when its WM_TIMER is
// taken or the timer is set again; without it, a program that ignores the timer would never wait
// again.
static int announce_due_timers(void) {
  DWORD now = GetTickCount();
  int any = 0;
  for (int i = 0; i < g_ntimers; ++i) {
    if ((int32_t)(now - g_timers[i].due) >= 0 && !g_timers[i].announced) {
      g_timers[i].announced = 1;
      any = 1;
    }
  }
  if (any) arrive(QS_TIMER);
  return any;
}

BOOL WaitMessage(void) {
  for (;;) {
    poll_outside();
    announce_due_timers();
    // The bits are left set, so a second wait without a look at the queue in between returns at
    // once.
    if (g_wake_bits) break;
    // Paint that is still owed wakes the wait too.
    if (find_paint(NULL)) { pl_nc_paint_all(); break; }
    if (pl_script_ready()) {
      pl_script_step();
      continue;
    }
    pl_block(pl_next_timer_ms());
  }
  return TRUE;
}

// The low word holds what is new since the last look, the high word what is waiting now, both
// limited to flags. Only the bits asked for are cleared, so asking for QS_KEY leaves a new
// QS_TIMER to be reported later.
DWORD GetQueueStatus(UINT flags) {
  poll_outside();
  announce_due_timers();
  UINT cur = 0;
  if (g_nposted || g_quit_flag) cur |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  for (int i = 0; i < g_ninput; ++i)
    cur |= g_input[i].msg == WM_MOUSEMOVE ? QS_MOUSEMOVE : is_mouse(g_input[i].msg) ? QS_MOUSEBUTTON : QS_KEY;
  if (find_paint(NULL)) cur |= QS_PAINT;
  DWORD now = GetTickCount();
  for (int i = 0; i < g_ntimers; ++i)
    if ((int32_t)(now - g_timers[i].due) >= 0) cur |= QS_TIMER;
  UINT nw = g_new_bits & flags;
  g_new_bits &= ~flags;
  return MAKELONG(nw & 0xFFFF, cur & flags & 0xFFFF);
}

DWORD GetMessageTime(void) { return g_last_msg.time; }
DWORD GetMessagePos(void) { return (DWORD)MAKELONG(g_last_msg.pt.x, g_last_msg.pt.y); }

// ---------------------------------------------------------------------------
// Translation and dispatch
static char vk_char(int vk, int shift) {
  // Used when the input brought no character of its own. It follows the US layout, ignores Caps
  // Lock, and gives 0 for keys without a character.
  if (vk >= 'A' && vk <= 'Z') return (char)(shift ? vk : vk + 32);
  static const char digits[] = "0123456789", shifted[] = ")!@#$%^&*(";
  if (vk >= '0' && vk <= '9') return shift ? shifted[vk - '0'] : digits[vk - '0'];
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return 27;
    case VK_BACK: return 8;
    case VK_TAB: return '\t';
    case VK_OEM_1: return shift ? ':' : ';';
    case VK_OEM_PLUS: return shift ? '+' : '=';
    case VK_OEM_COMMA: return shift ? '<' : ',';
    case VK_OEM_MINUS: return shift ? '_' : '-';
    case VK_OEM_PERIOD: return shift ? '>' : '.';
    case VK_OEM_2: return shift ? '?' : '/';
    case VK_OEM_3: return shift ? '~' : '`';
    case VK_OEM_4: return shift ? '{' : '[';
    case VK_OEM_5: return shift ? '|' : '\\';
    case VK_OEM_6: return shift ? '}' : ']';
    case VK_OEM_7: return shift ? '"' : '\'';
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return (char)('0' + vk - VK_NUMPAD0);
  return 0;
}

BOOL TranslateMessage(const MSG *m) {
  if (!m || (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN)) return FALSE;
  DWORD ch = m->lPrivate;
  if (!ch) {
    int vk = (int)m->wParam;
    int shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    int ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    ch = (BYTE)vk_char(vk, shift);
    // Ctrl with a letter gives its control code, so Ctrl+C is 3; Ctrl+Return gives a line feed,
    // and other keys with Ctrl give nothing.
    if (ctrl && vk >= 'A' && vk <= 'Z') ch = (DWORD)(vk - 'A' + 1);
    else if (ctrl && vk == VK_RETURN) ch = '\n';
    else if (ctrl && ch) ch = 0;
  }
  if (!ch) return FALSE;
  // Posted messages are retrieved before input, so the character arrives before the next key
  // waiting in the input queue.
  return PostMessageA(m->hwnd, m->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, ch, m->lParam);
}

LRESULT DispatchMessageA(const MSG *m) {
  if (!m) return 0;
  // A timer with a procedure is called directly, and so works without a window.
  if (m->message == WM_TIMER && m->lParam) {
    TIMERPROC p = (TIMERPROC)m->lParam;
    p(m->hwnd, WM_TIMER, m->wParam, GetTickCount());
    return 0;
  }
  if (!m->hwnd) return 0;
  PlWindow *w = pl_win(m->hwnd);
  if (!w) return 0;
  return pl_call(w, m->message, m->wParam, m->lParam);
}

// ---------------------------------------------------------------------------
// Timers
UINT_PTR SetTimer(HWND h, UINT_PTR id, UINT ms, TIMERPROC proc) {
  if (h && !pl_win(h)) return 0;
  if (ms < 10) ms = 10;  // USER_TIMER_MINIMUM
  if (!h) {
    // A thread timer of an existing id is replaced, else a new id is made.
    int found = 0;
    for (int i = 0; i < g_ntimers; ++i)
      if (!g_timers[i].hwnd && g_timers[i].id == id && id) found = 1;
    // For a thread timer the caller's id counts only if such a timer exists; otherwise a fresh id
    // is made and returned.
    if (!found) id = g_next_thread_timer++;
  }
  for (int i = 0; i < g_ntimers; ++i) {
    if (g_timers[i].hwnd == h && g_timers[i].id == id) {
      g_timers[i].ms = ms;
      g_timers[i].proc = proc;
      // Setting an existing timer again restarts its period from now.
      g_timers[i].due = GetTickCount() + ms;
      g_timers[i].announced = 0;
      return h ? 1 : id;
    }
  }
  if (!grow((void **)&g_timers, &g_captimers, g_ntimers + 1, sizeof(PlTimer))) return 0;
  PlTimer &t = g_timers[g_ntimers++];
  t.hwnd = h;
  t.id = id;
  t.ms = ms;
  t.proc = proc;
  t.due = GetTickCount() + ms;
  t.announced = 0;
  // A window timer with id 0 returns 1, so that success is never reported as 0.
  return h ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND h, UINT_PTR id) {
  for (int i = 0; i < g_ntimers; ++i) {
    if (g_timers[i].hwnd == h && g_timers[i].id == id) {
      // The last timer fills the gap, so the order of the array is not kept.
      g_timers[i] = g_timers[--g_ntimers];
      // A WM_TIMER already in the posted queue stays; none is made later.
      return TRUE;
    }
  }
  return FALSE;
}

void pl_timers_drop_window(HWND h) {
  int j = 0;
  for (int i = 0; i < g_ntimers; ++i)
    if (g_timers[i].hwnd != h) g_timers[j++] = g_timers[i];
  g_ntimers = j;
}

// ---------------------------------------------------------------------------
// Painting
BOOL InvalidateRect(HWND h, const RECT *r, BOOL erase) {
  if (!h) {
    for (PlWindow *t = pl_first_top(); t; t = pl_next_top(t)) pl_invalidate_window_tree(t, erase);
    return TRUE;
  }
  PlWindow *w = pl_win(h);
  if (!w) return FALSE;
  // Update rectangles are in client coordinates, so the client area is moved to start at 0, 0.
  RECT cl = {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top}, x;
  if (!r) r = &cl;
  // An area wholly outside the client area owes no paint.
  if (!IntersectRect(&x, r, &cl)) return TRUE;
  // Only one rectangle is kept, so two areas become the box around both: 0, 0, 10, 10 and 90, 90,
  // 100, 100 give 0, 0, 100, 100.
  if (IsRectEmpty(&w->update)) w->update = x;
  else UnionRect(&w->update, &w->update, &x);
  // Once asked for, erasing stays due until the update is painted or validated.
  if (erase) w->update_erase = 1;
  arrive(QS_PAINT);
  return TRUE;
}

BOOL InvalidateRgn(HWND h, HRGN rgn, BOOL erase) {
  if (!rgn) return InvalidateRect(h, NULL, erase);
  RECT r;
  // The region is reduced to its bounding box, as an update is a single rectangle.
  GetRgnBox(rgn, &r);
  return InvalidateRect(h, &r, erase);
}

BOOL ValidateRect(HWND h, const RECT *r) {
  PlWindow *w = pl_win(h);
  if (!w) return FALSE;
  if (!r) {
    SetRectEmpty(&w->update);
    w->update_erase = 0;
    return TRUE;
  }
  RECT &u = w->update;
  // The update must stay a rectangle, so only a strip across its full width or height can be cut
  // off. From 0, 0, 100, 100, validating 0, 0, 100, 40 leaves 0, 40, 100, 100; a piece in the
  // middle changes nothing, which paints too much rather than too little.
  if (r->left <= u.left && r->right >= u.right) {
    // Cut whole rows off the top or the bottom.
    if (r->top <= u.top && r->bottom > u.top) u.top = r->bottom;
    else if (r->bottom >= u.bottom && r->top < u.bottom) u.bottom = r->top;
  } else if (r->top <= u.top && r->bottom >= u.bottom) {
    if (r->left <= u.left && r->right > u.left) u.left = r->right;
    else if (r->right >= u.right && r->left < u.right) u.right = r->left;
  }
  if (u.left >= u.right || u.top >= u.bottom) {
    SetRectEmpty(&u);
    w->update_erase = 0;
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND h, LPRECT r, BOOL) {
  PlWindow *w = pl_win(h);
  if (!w) return FALSE;
  if (r) *r = w->update;
  return !IsRectEmpty(&w->update);
}

HDC BeginPaint(HWND h, LPPAINTSTRUCT ps) {
  PlWindow *w = pl_win(h);
  if (!w || !ps) return NULL;
  memset(ps, 0, sizeof *ps);
  // The caret is inverted pixels, so it must be off the screen before anything is painted over it;
  // EndPaint brings it back.
  pl_caret_hide_for_paint(h, 1);
  if (w->nc_dirty) pl_nc_paint(w);
  RECT u = w->update;
  int erase = w->update_erase;
  // Emptied before WM_ERASEBKGND is sent, so that whatever the handlers invalidate while painting
  // is kept for the next WM_PAINT.
  SetRectEmpty(&w->update);
  w->update_erase = 0;
  HDC dc = GetDC(h);
  if (!dc) return NULL;
  PlDC *d = pl_dc(dc);
  d->in_paint = 1;
  d->has_paint_clip = 1;
  d->paint_clip = u;
  ps->hdc = dc;
  ps->rcPaint = u;
  ps->fErase = erase;
  // After the erase message, fErase stays TRUE only if the handler returned 0, which leaves the
  // erasing to the painter.
  if (erase && !IsRectEmpty(&u)) ps->fErase = SendMessageA(h, WM_ERASEBKGND, (WPARAM)dc, 0) ? FALSE : TRUE;
  return dc;
}

BOOL EndPaint(HWND h, const PAINTSTRUCT *ps) {
  if (!ps) return FALSE;
  PlDC *d = pl_dc(ps->hdc);
  if (d) {
    // The paint clip is lifted before the context is released, so that it does not limit later
    // drawing through it.
    d->in_paint = 0;
    d->has_paint_clip = 0;
  }
  ReleaseDC(h, ps->hdc);
  pl_caret_hide_for_paint(h, 0);
  return TRUE;
}

BOOL UpdateWindow(HWND h) {
  PlWindow *w = pl_win(h);
  if (!w) return FALSE;
  if (w->nc_dirty) pl_nc_paint(w);
  // Sent straight to the window, past the queue and any messages waiting in it.
  if (!IsRectEmpty(&w->update) && pl_window_visible_chain(w)) SendMessageA(h, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL RedrawWindow(HWND h, const RECT *r, HRGN rgn, UINT flags) {
  // The region counts only when no rectangle is given.
  if (rgn && !r) {
    RECT b;
    GetRgnBox(rgn, &b);
    return RedrawWindow(h, &b, NULL, flags);
  }
  if (h && !pl_win(h)) return FALSE;
  // Invalidation, validation, frame and children come before the immediate painting further down,
  // so that one paint covers them all.
  if (flags & RDW_INVALIDATE) InvalidateRect(h, r, (flags & RDW_ERASE) != 0);
  if (flags & RDW_VALIDATE) ValidateRect(h, r);
  if (flags & RDW_FRAME) {
    if (PlWindow *w = pl_win(h)) pl_nc_paint(w);
  }
  if (flags & RDW_ALLCHILDREN) {
    if (PlWindow *w = pl_win(h))
      for (PlWindow *c = w->child; c; c = c->next) RedrawWindow(c->h, NULL, NULL, flags & ~RDW_UPDATENOW);
  }
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
    if (h) {
      UpdateWindow(h);
      if (flags & RDW_ALLCHILDREN)
        if (PlWindow *w = pl_win(h))
          for (PlWindow *c = w->child; c; c = c->next) UpdateWindow(c->h);
    }
  }
  return TRUE;
}

// Moves the pixels of the area by dx, dy and marks the uncovered band for
// painting (with erasing); the caret is hidden meanwhile.
BOOL ScrollWindow(HWND h, int dx, int dy, const RECT *scroll, const RECT *clip) {
  PlWindow *w = pl_win(h);
  if (!w) return FALSE;
  // The source is limited to the client area; the clip limits where pixels may land, not what is
  // read.
  RECT cl = {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top}, src = cl;
  if (scroll) IntersectRect(&src, scroll, &cl);
  RECT lim = cl;
  if (clip) IntersectRect(&lim, clip, &cl);
  if (IsRectEmpty(&src) || IsRectEmpty(&lim)) return TRUE;
  // A visible caret would be copied along with the pixels and leave a stray mark.
  pl_caret_hide_for_paint(h, 1);
  HDC dc = GetDC(h);
  SaveDC(dc);
  IntersectClipRect(dc, lim.left, lim.top, lim.right, lim.bottom);
  BitBlt(dc, src.left + dx, src.top + dy, src.right - src.left, src.bottom - src.top, dc, src.left, src.top, SRCCOPY);
  RestoreDC(dc, -1);
  ReleaseDC(h, dc);
  pl_caret_hide_for_paint(h, 0);
  // A pending update moves along with the pixels; then the uncovered bands.
  if (!IsRectEmpty(&w->update)) {
    RECT u = w->update;
    OffsetRect(&u, dx, dy);
    // The old place stays due together with the moved one, as the box around both.
    UnionRect(&w->update, &w->update, &u);
  }
  RECT band;
  // Of a 100 high area, dy = 10 uncovers rows 0 to 10 and dy = -10 uncovers 90 to 100. A diagonal
  // move marks two bands, which the update joins into one box.
  if (dy > 0) { band = src; band.bottom = src.top + dy; InvalidateRect(h, &band, TRUE); }
  if (dy < 0) { band = src; band.top = src.bottom + dy; InvalidateRect(h, &band, TRUE); }
  if (dx > 0) { band = src; band.right = src.left + dx; InvalidateRect(h, &band, TRUE); }
  if (dx < 0) { band = src; band.left = src.right + dx; InvalidateRect(h, &band, TRUE); }
  return TRUE;
}


// Paints every window that owes a paint, outside any message loop (used
// before a snapshot so that the picture shows what the user would see).
void pl_paint_pending_now(void) {
  // The limit ends the loop even if a window invalidates itself at each paint.
  for (int guard = 0; guard < 10000; ++guard) {
    pl_nc_paint_all();
    PlWindow *w = find_paint(NULL);
    if (!w) break;
    HWND h = w->h;
    SendMessageA(h, WM_PAINT, 0, 0);
    // The window may have gone during its paint, hence the new lookup. A handler that left its
    // update in place is validated here, or the same window would be found again.
    if ((w = pl_win(h)) && !IsRectEmpty(&w->update)) ValidateRect(h, NULL);
  }
}

// ---------------------------------------------------------------------------
// Key and mouse state
SHORT GetKeyState(int vk) {
  BYTE k = g_keys[vk & 0xFF];
  if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) k = g_keys[vk];
  // The high bit says the key is down, the low bit is its toggle.
  return (SHORT)(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}
SHORT GetAsyncKeyState(int vk) { return (SHORT)((g_async[vk & 0xFF] & 0x80) ? 0x8000 : 0); }
BOOL GetCursorPos(LPPOINT p) {
  if (!p) return FALSE;
  *p = g_cursor;
  return TRUE;
}
BOOL SetCursorPos(int x, int y) {
  POINT p = {x, y};
  // Moves the stored position only; no mouse message is queued.
  g_cursor = clip_point(p);
  return TRUE;
}
HCURSOR SetCursor(HCURSOR c) {
  HCURSOR old = g_cursor_shape;
  g_cursor_shape = c;
  return old;
}
HCURSOR GetCursor(void) { return g_cursor_shape; }
int ShowCursor(BOOL show) {
  static int count = 0;
  count += show ? 1 : -1;
  return count;
}
static RECT g_cursor_clip;
static int g_cursor_clipped;
BOOL ClipCursor(const RECT *r) {
  g_cursor_clipped = r != NULL;
  if (r) g_cursor_clip = *r;
  return TRUE;
}
// The pointer stays inside the ClipCursor rectangle.
static POINT clip_point(POINT p) {
  if (!g_cursor_clipped) return p;
  if (p.x < g_cursor_clip.left) p.x = g_cursor_clip.left;
  // Right and bottom are exclusive: with right at 100 the pointer stops at 99.
  if (p.x >= g_cursor_clip.right) p.x = g_cursor_clip.right - 1;
  if (p.y < g_cursor_clip.top) p.y = g_cursor_clip.top;
  if (p.y >= g_cursor_clip.bottom) p.y = g_cursor_clip.bottom - 1;
  return p;
}
UINT GetDoubleClickTime(void) { return 500; }

// ---------------------------------------------------------------------------
// Caret: one per queue, drawn by inverting its rectangle in its window.
static void caret_draw(void) {
  // Inverting twice restores the pixels, so the same call draws and erases, and drawn flips each
  // time. It must be called only when the state is to change, which caret_show_state checks.
  if (!g_caret.w || !pl_win(g_caret.w)) return;
  HDC dc = GetDC(g_caret.w);
  if (!dc) return;
  RECT r = {g_caret.x, g_caret.y, g_caret.x + g_caret.width, g_caret.y + g_caret.height};
  InvertRect(dc, &r);
  ReleaseDC(g_caret.w, dc);
  g_caret.drawn = !g_caret.drawn;
}
static void caret_show_state(void) {
  int want = g_caret.w && g_caret.hidden == 0;
  if (want != g_caret.drawn) caret_draw();
}

BOOL CreateCaret(HWND h, HBITMAP, int width, int height) {
  // The bitmap is ignored and the caret is a plain block; a size of zero or less becomes the
  // border size.
  if (!pl_win(h)) return FALSE;
  DestroyCaret();
  g_caret.w = h;
  g_caret.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
  g_caret.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
  g_caret.x = g_caret.y = 0;
  // A new caret starts hidden once, so it needs one ShowCaret to appear.
  g_caret.hidden = 1;
  g_caret.drawn = 0;
  return TRUE;
}
BOOL DestroyCaret(void) {
  if (!g_caret.w) return FALSE;
  // Erased before the position is forgotten, or its inverted pixels would remain.
  if (g_caret.drawn) caret_draw();
  memset(&g_caret, 0, sizeof g_caret);
  return TRUE;
}
BOOL ShowCaret(HWND h) {
  if (!g_caret.w || (h && h != g_caret.w)) return FALSE;
  // The count stops at zero: two hides need two shows, but extra shows are not saved up.
  if (g_caret.hidden > 0) g_caret.hidden--;
  caret_show_state();
  return TRUE;
}
BOOL HideCaret(HWND h) {
  if (!g_caret.w || (h && h != g_caret.w)) return FALSE;
  g_caret.hidden++;
  caret_show_state();
  return TRUE;
}
BOOL SetCaretPos(int x, int y) {
  if (!g_caret.w) return FALSE;
  int was = g_caret.drawn;
  // Erased at the old place before the move, since a second inversion only restores the pixels at
  // the same position.
  if (was) caret_draw();
  g_caret.x = x;
  g_caret.y = y;
  if (was) caret_draw();
  return TRUE;
}
BOOL GetCaretPos(LPPOINT p) {
  if (!p || !g_caret.w) return FALSE;
  p->x = g_caret.x;
  p->y = g_caret.y;
  return TRUE;
}
UINT GetCaretBlinkTime(void) { return 530; }
// The window is going, so the caret is forgotten without being erased.
void pl_caret_window_gone(HWND h) {
  if (g_caret.w == h) memset(&g_caret, 0, sizeof g_caret);
}
// Uses the same count as HideCaret, so painting inside a hidden stretch does not bring the caret
// back early. Each call with hide set needs one without it.
void pl_caret_hide_for_paint(HWND h, int hide) {
  if (g_caret.w != h) return;
  if (hide) g_caret.hidden++;
  else if (g_caret.hidden > 0) g_caret.hidden--;
  caret_show_state();
}

void pl_queue_shutdown(void) {
  free(g_posted);
  free(g_input);
  free(g_timers);
  // Null pointers with zero capacities let grow start afresh if the queue is used again.
  g_posted = NULL;
  g_input = NULL;
  g_timers = NULL;
  g_nposted = g_capposted = g_ninput = g_capinput = g_ntimers = g_captimers = 0;
  g_quit_flag = 0;
  g_new_bits = g_wake_bits = 0;
  memset(g_keys, 0, sizeof g_keys);
  memset(g_async, 0, sizeof g_async);
  memset(&g_caret, 0, sizeof g_caret);
  memset(&g_lastclick, 0, sizeof g_lastclick);
  g_cursor.x = g_cursor.y = 0;
  g_cursor_clipped = 0;
  g_next_thread_timer = 1;
}
