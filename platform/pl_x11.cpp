// The X11 backend: one X window per visible top-level window showing its
// composed surface (XPutImage), X input turned into the queue's key and
// mouse input, and CF_TEXT through the CLIPBOARD selection.
#include "pl_internal.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>

// Serves a table of backend operations over a single X connection that x_start opens and x_stop
// closes. Each top-level window carries its X window id in backend_data: x_shown creates the X
// window on first show, and x_destroyed drops it. Events come in through x_wait, which hands them
// to handle; that finds the window by id and passes input, repaint requests, resizes and close
// requests to the portable layer. Drawing goes the other way, with x_present copying a surface
// rectangle to the server. The clipboard state is shared by the set and get operations and by the
// selection events. x_start must have succeeded before drawing or clipboard calls, which use g_dpy
// directly.
static Display *g_dpy;
static Visual *g_visual;
static int g_depth;
static GC g_gc;
// Never mapped; it is also the requestor on whose property pasted text arrives.
static Window g_util;  // owns the selection
static Atom a_delete, a_protocols, a_clipboard, a_utf8, a_targets, a_prop;
// A heap copy kept while the selection is owned, because the X server stores no clipboard data and
// the owner must answer each request itself.
static char *g_clip_text;
static int g_own_clip;

// The id is stored in the pointer value itself, so null reads as 0, meaning no X window yet, and
// there is nothing to free.
static Window xwin(PlWindow *t) { return (Window)(uintptr_t)t->backend_data; }

// Yields NULL for g_util and for windows already destroyed whose events are still queued, so
// callers must check the result.
static PlWindow *top_of_xwin(Window x) {
  for (PlWindow *t = pl_first_top(); t; t = pl_next_top(t))
    if (xwin(t) == x) return t;
  return NULL;
}

static int x_start(void) {
  g_dpy = XOpenDisplay(NULL);
  if (!g_dpy) return 0;
  int scr = DefaultScreen(g_dpy);
  XVisualInfo vi;
  // x_present describes surfaces as depth 24 with 32 bits per pixel, so without a matching visual
  // the start fails and leaves g_dpy null.
  if (!XMatchVisualInfo(g_dpy, scr, 24, TrueColor, &vi)) {
    XCloseDisplay(g_dpy);
    g_dpy = NULL;
    return 0;
  }
  g_visual = vi.visual;
  g_depth = 24;
  // The real screen size replaces the default one in the shared static table.
  PlBackendOps *ops = pl_backend_x11();
  ops->screen_w = DisplayWidth(g_dpy, scr);
  ops->screen_h = DisplayHeight(g_dpy, scr);
  g_gc = DefaultGC(g_dpy, scr);
  a_delete = XInternAtom(g_dpy, "WM_DELETE_WINDOW", False);
  a_protocols = XInternAtom(g_dpy, "WM_PROTOCOLS", False);
  a_clipboard = XInternAtom(g_dpy, "CLIPBOARD", False);
  a_utf8 = XInternAtom(g_dpy, "UTF8_STRING", False);
  a_targets = XInternAtom(g_dpy, "TARGETS", False);
  a_prop = XInternAtom(g_dpy, "ZT_SELECTION", False);
  g_util = XCreateSimpleWindow(g_dpy, RootWindow(g_dpy, scr), 0, 0, 1, 1, 0, 0, 0);
  return 1;
}

static void x_stop(void) {
  if (!g_dpy) return;
  if (g_util) XDestroyWindow(g_dpy, g_util);
  XCloseDisplay(g_dpy);
  g_dpy = NULL;
  g_util = 0;
  free(g_clip_text);
  g_clip_text = NULL;
  g_own_clip = 0;
}

// r is in surface coordinates, and null means the whole surface. Clipping keeps the copy inside
// the image: on a 100x80 surface, {90,70,120,100} becomes {90,70,100,80}, a 10x10 copy.
static void x_present(PlWindow *t, const RECT *r) {
  Window w = xwin(t);
  if (!w || !t->surf) return;
  PlSurface *s = t->surf;
  // XCreateImage only wraps the pixels without copying them; they still belong to the surface.
  XImage *img = XCreateImage(g_dpy, g_visual, (unsigned)g_depth, ZPixmap, 0, (char *)s->bits, (unsigned)s->w,
                             (unsigned)s->h, 32, s->stride);
  if (!img) return;
  RECT full = {0, 0, s->w, s->h}, c;
  if (!r) r = &full;
  if (IntersectRect(&c, r, &full))
    XPutImage(g_dpy, w, g_gc, img, c.left, c.top, c.left, c.top, (unsigned)(c.right - c.left),
              (unsigned)(c.bottom - c.top));
  // XDestroyImage also frees the data pointer, so the surface's pixels must be detached first.
  img->data = NULL;
  XDestroyImage(img);
  XFlush(g_dpy);
}

static void x_create(PlWindow *t) {
  int w = t->rect.right - t->rect.left, h = t->rect.bottom - t->rect.top;
  XSetWindowAttributes at;
  memset(&at, 0, sizeof at);
  // Popups without a caption (menus, tips) are placed exactly, without a frame.
  int bare = (t->style & WS_POPUP) && (t->style & WS_CAPTION) != WS_CAPTION;
  at.override_redirect = bare ? True : False;
  at.background_pixel = 0xC0C0C0;
  at.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                  PointerMotionMask | StructureNotifyMask | FocusChangeMask;
  // X rejects a zero width or height, hence the minimum of 1.
  Window xw = XCreateWindow(g_dpy, DefaultRootWindow(g_dpy), t->rect.left, t->rect.top, (unsigned)(w > 0 ? w : 1),
                            (unsigned)(h > 0 ? h : 1), 0, g_depth, InputOutput, g_visual,
                            CWOverrideRedirect | CWBackPixel | CWEventMask, &at);
  t->backend_data = (void *)(uintptr_t)xw;
  XSizeHints hints;
  memset(&hints, 0, sizeof hints);
  // The user-specified flags ask the window manager to keep this position instead of choosing its
  // own.
  hints.flags = USPosition | USSize | PPosition;
  hints.x = t->rect.left;
  hints.y = t->rect.top;
  XSetWMNormalHints(g_dpy, xw, &hints);
  // With this protocol set, the window manager's close button sends a ClientMessage that handle
  // turns into SC_CLOSE, instead of cutting the client off.
  XSetWMProtocols(g_dpy, xw, &a_delete, 1);
  XStoreName(g_dpy, xw, t->title);
  if (t->owner && xwin(t->owner)) XSetTransientForHint(g_dpy, xw, xwin(t->owner));
}

// Hiding only unmaps, so the X window and its id survive for the next show.
static void x_shown(PlWindow *t, int shown) {
  if (!g_dpy) return;
  if (shown) {
    if (!xwin(t)) x_create(t);
    XMapRaised(g_dpy, xwin(t));
    pl_top_dirty(t, NULL);
  } else if (xwin(t)) {
    XUnmapWindow(g_dpy, xwin(t));
  }
  XFlush(g_dpy);
}

static void x_moved(PlWindow *t) {
  if (!g_dpy || !xwin(t)) return;
  int w = t->rect.right - t->rect.left, h = t->rect.bottom - t->rect.top;
  // The ConfigureNotify that this causes reports the size already in t->rect, so handle does not
  // resize again.
  XMoveResizeWindow(g_dpy, xwin(t), t->rect.left, t->rect.top, (unsigned)(w > 0 ? w : 1), (unsigned)(h > 0 ? h : 1));
  pl_top_dirty(t, NULL);
}

static void x_title(PlWindow *t) {
  if (g_dpy && xwin(t)) XStoreName(g_dpy, xwin(t), t->title);
}

static void x_destroyed(PlWindow *t) {
  if (g_dpy && xwin(t)) XDestroyWindow(g_dpy, xwin(t));
  t->backend_data = NULL;
}

// Returns 0 for keys without a mapping, which handle then drops. n is the number of bytes in
// typed.
static int vk_of_keysym(KeySym ks, const char *typed, int n) {
  switch (ks) {
    case XK_Return: case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_Tab: case XK_ISO_Left_Tab: return VK_TAB;
    case XK_BackSpace: return VK_BACK;
    case XK_Delete: case XK_KP_Delete: return VK_DELETE;
    case XK_Insert: case XK_KP_Insert: return VK_INSERT;
    case XK_Home: case XK_KP_Home: return VK_HOME;
    case XK_End: case XK_KP_End: return VK_END;
    case XK_Prior: case XK_KP_Prior: return VK_PRIOR;
    case XK_Next: case XK_KP_Next: return VK_NEXT;
    case XK_Left: case XK_KP_Left: return VK_LEFT;
    case XK_Right: case XK_KP_Right: return VK_RIGHT;
    case XK_Up: case XK_KP_Up: return VK_UP;
    case XK_Down: case XK_KP_Down: return VK_DOWN;
    case XK_Shift_L: case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L: case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return VK_MENU;
    case XK_Caps_Lock: return VK_CAPITAL;
    case XK_space: return VK_SPACE;
  }
  // Both ranges are contiguous, so the offset carries over: XK_F5 is 4 past XK_F1 and gives VK_F1
  // + 4.
  if (ks >= XK_F1 && ks <= XK_F12) return VK_F1 + (int)(ks - XK_F1);
  // Both letter cases give the capital's code: c and C each become 'A' + 2, which is 'C'.
  if (ks >= XK_a && ks <= XK_z) return 'A' + (int)(ks - XK_a);
  if (ks >= XK_A && ks <= XK_Z) return 'A' + (int)(ks - XK_A);
  if (ks >= XK_0 && ks <= XK_9) return '0' + (int)(ks - XK_0);
  // Keysyms below 0x80 equal their ASCII codes, which covers punctuation.
  if (ks < 0x80) return pl_vk_of_char((unsigned char)ks);
  // Catches keys whose keysym lies higher but which type one character, such as keypad digits with
  // Num Lock on.
  if (n == 1) return pl_vk_of_char((unsigned char)typed[0]);
  return 0;
}

static void answer_selection(XSelectionRequestEvent *rq) {
  XSelectionEvent ev;
  memset(&ev, 0, sizeof ev);
  ev.type = SelectionNotify;
  ev.requestor = rq->requestor;
  ev.selection = rq->selection;
  ev.target = rq->target;
  ev.time = rq->time;
  // None tells the requestor that the conversion was refused. It stays so unless a branch below
  // stores data, and the reply is sent either way so the requestor is not left waiting.
  ev.property = None;
  if (g_own_clip && g_clip_text) {
    if (rq->target == a_targets) {
      // Xlib takes format 32 data as an array of longs, which is what Atom is, even where long has
      // 64 bits.
      Atom t[3] = {a_targets, a_utf8, XA_STRING};
      XChangeProperty(g_dpy, rq->requestor, rq->property, XA_ATOM, 32, PropModeReplace, (unsigned char *)t, 3);
      ev.property = rq->property;
    } else if (rq->target == a_utf8 || rq->target == XA_STRING) {
      XChangeProperty(g_dpy, rq->requestor, rq->property, rq->target, 8, PropModeReplace,
                      (unsigned char *)g_clip_text, (int)strlen(g_clip_text));
      ev.property = rq->property;
    }
  }
  XSendEvent(g_dpy, rq->requestor, False, 0, (XEvent *)&ev);
}

static void handle(XEvent *e) {
  PlWindow *t = top_of_xwin(e->xany.window);
  switch (e->type) {
    case Expose:
      if (t) {
        RECT r = {e->xexpose.x, e->xexpose.y, e->xexpose.x + e->xexpose.width, e->xexpose.y + e->xexpose.height};
        pl_top_dirty(t, &r);
      }
      break;
    case MotionNotify: {
      // Only the newest position of a burst of moves matters.
      while (XCheckTypedWindowEvent(g_dpy, e->xany.window, MotionNotify, e)) {}
      if (!t) break;
      // Event positions are relative to the window, while the input queue gets screen positions:
      // (5,7) in a window at (100,50) becomes (105,57).
      POINT p = {t->rect.left + e->xmotion.x, t->rect.top + e->xmotion.y};
      pl_input_mouse(WM_MOUSEMOVE, p);
      break;
    }
    case ButtonPress:
    case ButtonRelease: {
      if (!t) break;
      POINT p = {t->rect.left + e->xbutton.x, t->rect.top + e->xbutton.y};
      int down = e->type == ButtonPress;
      UINT msg = 0;
      if (e->xbutton.button == Button1) msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
      else if (e->xbutton.button == Button3) msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
      else if (e->xbutton.button == Button2) msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
      // Other buttons, including 4 and 5 that X uses for the wheel, leave msg at 0 and are
      // ignored.
      if (msg) pl_input_mouse(msg, p);
      break;
    }
    case KeyPress:
    case KeyRelease: {
      char buf[8];
      KeySym ks = 0;
      int n = XLookupString(&e->xkey, buf, sizeof buf, &ks, NULL);
      int vk = vk_of_keysym(ks, buf, n);
      if (!vk) break;
      int alt = (e->xkey.state & Mod1Mask) != 0;
      // A character accompanies only a press that typed exactly one byte; releases carry 0.
      DWORD ch = (e->type == KeyPress && n == 1) ? (unsigned char)buf[0] : 0;
      if (vk == VK_RETURN && e->type == KeyPress) ch = (e->xkey.state & ControlMask) ? '\n' : '\r';
      // The Alt key's own events are not flagged as Alt combinations.
      pl_key_event(vk, e->type == KeyPress, ch, alt && vk != VK_MENU);
      break;
    }
    case ConfigureNotify:
      if (t) {
        int w = e->xconfigure.width, h = e->xconfigure.height;
        // Acting only on a real size change stops the echo of a resize made through x_moved.
        if (w != t->rect.right - t->rect.left || h != t->rect.bottom - t->rect.top)
          SetWindowPos(t->h, NULL, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Only events sent by the window manager carry root coordinates; the server's own are
        // relative to the parent, which may be a frame. For example, {10,20,110,70} with x 30 and
        // y 25 shifts by (20,5) to {30,25,130,75}.
        if (e->xconfigure.send_event) OffsetRect(&t->rect, e->xconfigure.x - t->rect.left, e->xconfigure.y - t->rect.top);
      }
      break;
    case ClientMessage:
      if (t && (Atom)e->xclient.data.l[0] == a_delete) PostMessageA(t->h, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case FocusIn:
      // Disabled windows are not activated, and the check against the active window avoids
      // activating it again.
      if (t && IsWindowEnabled(t->h) && GetActiveWindow() != t->h) SetActiveWindow(t->h);
      break;
    case SelectionRequest: answer_selection(&e->xselectionrequest); break;
    case SelectionClear: g_own_clip = 0; break;
  }
}

// A negative ms waits without limit, and 0 only handles what is already there.
static void x_wait(int ms) {
  if (!g_dpy) return;
  XFlush(g_dpy);
  // Xlib may have read events into its own queue already; the socket would then look idle and
  // select would sleep despite pending work.
  if (!XPending(g_dpy) && ms != 0) {
    int fd = ConnectionNumber(g_dpy);
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    // Splits milliseconds into seconds and microseconds: 1500 gives 1 and 500000.
    struct timeval tv = {ms / 1000, (ms % 1000) * 1000};
    select(fd + 1, &set, NULL, NULL, ms < 0 ? NULL : &tv);
  }
  while (XPending(g_dpy)) {
    XEvent e;
    XNextEvent(g_dpy, &e);
    handle(&e);
  }
}

static void x_clip_set(const char *text) {
  free(g_clip_text);
  g_clip_text = text ? strdup(text) : NULL;
  // Ownership is claimed only when a copy exists, so null text or a failed strdup leaves nothing
  // to offer.
  g_own_clip = g_clip_text != NULL;
  if (g_own_clip) XSetSelectionOwner(g_dpy, a_clipboard, g_util, CurrentTime);
}

// Returns a heap string that the caller must free, or NULL when there is no text.
static char *x_clip_get(void) {
  if (g_own_clip) return g_clip_text ? strdup(g_clip_text) : NULL;
  if (XGetSelectionOwner(g_dpy, a_clipboard) == None) return NULL;
  XConvertSelection(g_dpy, a_clipboard, a_utf8, a_prop, g_util, CurrentTime);
  XFlush(g_dpy);
  DWORD start = GetTickCount();
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ms.
  while (GetTickCount() - start < 1000) {
    XEvent e;
    if (XCheckTypedWindowEvent(g_dpy, g_util, SelectionNotify, &e)) {
      if (e.xselection.property == None) return NULL;
      Atom type;
      int fmt;
      unsigned long n, after;
      unsigned char *data = NULL;
      if (XGetWindowProperty(g_dpy, g_util, a_prop, 0, 1 << 24, True, AnyPropertyType, &type, &fmt, &n, &after,
                             &data) != Success || !data)
        return NULL;
      // Copies out of Xlib's memory, which needs XFree, so that this path returns a malloc block
      // just as the strdup path does.
      char *r = (char *)malloc(n + 1);
      if (r) {
        memcpy(r, data, n);
        r[n] = 0;
      }
      XFree(data);
      return r;
    }
    x_wait(10);
  }
  return NULL;
}

// Reports only that the selection has an owner, not that it can supply text.
static int x_clip_has(void) { return g_own_clip || XGetSelectionOwner(g_dpy, a_clipboard) != None; }

static void x_bell(void) {
  XBell(g_dpy, 0);
  XFlush(g_dpy);
}

// The initialisers are positional and must follow the field order of PlBackendOps. Every call
// returns the same table, so the size x_start writes is seen by all holders.
PlBackendOps *pl_backend_x11(void) {
  static PlBackendOps ops = {x_start,   x_stop,      x_wait,     x_shown,    x_moved,  x_title,  x_destroyed,
                             x_present, x_clip_set, x_clip_get, x_clip_has, x_bell, PL_SCREEN_WIDTH, PL_SCREEN_HEIGHT};
  return &ops;
}
