// The up-down control ("msctls_updown32"): two arrow buttons over a
// position in a range, moved by presses that repeat while held and speed
// up by an acceleration table, each move offered to the parent first as
// WM_NOTIFY / UDN_DELTAPOS.  It keeps no buddy window.
#include "pl_internal.h"

#include <stdlib.h>
#include <string.h>

namespace {

// The timer of a held arrow.
constexpr UINT_PTR kRepeatTimer = 1;

struct UpDown {
  int lo, hi, pos;
  UDACCEL accel[UPDOWN_MAX_ACCEL];
  int naccel;
  int held;      // +1 the arrow towards hi, -1 towards lo, 0 none
  int over;      // 1 while the cursor is over the held arrow
  DWORD since;   // GetTickCount at the press
};

int horizontal(HWND h) {
  PlWindow *w = pl_win(h);
  return w && (w->style & UDS_HORZ) ? 1 : 0;
}

// The two arrows' rectangles: first the one towards hi (up, or right).
void arrow_rects(HWND h, RECT *toHi, RECT *toLo) {
  RECT r;
  GetClientRect(h, &r);
  *toHi = *toLo = r;
  if (horizontal(h)) {
    const int mid = (r.left + r.right) / 2;
    toHi->left = mid;
    toLo->right = mid;
  } else {
    const int mid = (r.top + r.bottom) / 2;
    toHi->bottom = mid;
    toLo->top = mid;
  }
}

// Which arrow holds the client point: +1, -1, or 0 for neither.
int arrow_at(HWND h, POINT p) {
  RECT a, b;
  arrow_rects(h, &a, &b);
  if (PtInRect(&a, p)) return 1;
  if (PtInRect(&b, p)) return -1;
  return 0;
}

void paint(HWND h, const UpDown *u) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT a, b;
  arrow_rects(h, &a, &b);
  const int horz = horizontal(h);
  const RECT *parts[2] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    const int dir = i == 0 ? 1 : -1;
    FillRect(dc, parts[i], GetSysColorBrush(COLOR_BTNFACE));
    pl_draw_3d_rect(dc, parts[i], u->held == dir && u->over);
    pl_draw_arrow(dc, parts[i], horz ? (i == 0 ? 3 : 2) : (i == 0 ? 0 : 1));
  }
  EndPaint(h, &ps);
}

// One move of the held arrow by the increment for the time held: offered
// to the parent, then applied unless refused.
void step(HWND h, UpDown *u) {
  PlWindow *w = pl_win(h);
  if (!w || !u->held) return;
  const int inc = pl_updown_increment(u->accel, u->naccel, GetTickCount() - u->since);
  // The arrow towards hi adds when hi lies above lo.
  const int sign = u->hi >= u->lo ? 1 : -1;
  NMUPDOWN nm;
  memset(&nm, 0, sizeof nm);
  nm.hdr.hwndFrom = h;
  nm.hdr.idFrom = (UINT_PTR)w->id;
  nm.hdr.code = UDN_DELTAPOS;
  nm.iPos = u->pos;
  nm.iDelta = u->held * sign * inc;
  const LRESULT refused = w->parent ? SendMessageA(w->parent->h, WM_NOTIFY, (WPARAM)w->id, (LPARAM)&nm) : 0;
  // The parent may have destroyed the control.
  if (refused || pl_win(h) != w) return;
  const int mn = u->lo < u->hi ? u->lo : u->hi, mx = u->lo < u->hi ? u->hi : u->lo;
  int64_t p = (int64_t)u->pos + nm.iDelta;
  if (p < mn) p = (w->style & UDS_WRAP) ? mx : mn;
  else if (p > mx) p = (w->style & UDS_WRAP) ? mn : mx;
  u->pos = (int)p;
}

void release(HWND h, UpDown *u) {
  if (!u->held) return;
  u->held = 0;
  u->over = 0;
  KillTimer(h, kRepeatTimer);
  InvalidateRect(h, NULL, TRUE);
}

int clamp_pos(const UpDown *u, int p) {
  const int mn = u->lo < u->hi ? u->lo : u->hi, mx = u->lo < u->hi ? u->hi : u->lo;
  return p < mn ? mn : p > mx ? mx : p;
}

LRESULT CALLBACK UpDownProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  UpDown *u = (UpDown *)pl_ctl_record(h, msg, sizeof(UpDown), free);
  PlWindow *w = pl_win(h);
  if (!u) return msg == WM_NCCREATE && !w->ctl ? FALSE : DefWindowProcA(h, msg, wp, lp);
  if (u->naccel == 0) {
    // Fresh record: Win32's range 0..100 and one step a press.
    u->hi = 100;
    u->accel[0].nSec = 0;
    u->accel[0].nInc = 1;
    u->naccel = 1;
  }
  switch (msg) {
    case WM_PAINT: paint(h, u); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const POINT p = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      const int dir = arrow_at(h, p);
      if (!dir || (w->style & WS_DISABLED)) return 0;
      SetCapture(h);
      u->held = dir;
      u->over = 1;
      u->since = GetTickCount();
      InvalidateRect(h, NULL, TRUE);
      step(h, u);
      if (pl_win(h) && u->held) SetTimer(h, kRepeatTimer, UPDOWN_FIRST_REPEAT_MS, NULL);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (u->held) {
        const POINT p = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        const int over = arrow_at(h, p) == u->held;
        if (over != u->over) {
          u->over = over;
          InvalidateRect(h, NULL, TRUE);
        }
      }
      return 0;
    case WM_TIMER:
      if (wp == kRepeatTimer && u->held) {
        SetTimer(h, kRepeatTimer, UPDOWN_REPEAT_MS, NULL);
        if (u->over) step(h, u);
      }
      return 0;
    case WM_LBUTTONUP:
      if (u->held) {
        release(h, u);
        ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      if ((HWND)lp != h) release(h, u);
      return 0;
    case WM_ENABLE: InvalidateRect(h, NULL, TRUE); return 0;
    case UDM_SETRANGE:
      u->hi = (short)LOWORD(lp);
      u->lo = (short)HIWORD(lp);
      u->pos = clamp_pos(u, u->pos);
      return 0;
    case UDM_GETRANGE: return MAKELONG((WORD)u->hi, (WORD)u->lo);
    case UDM_SETRANGE32:
      u->lo = (int)wp;
      u->hi = (int)lp;
      u->pos = clamp_pos(u, u->pos);
      return 0;
    case UDM_GETRANGE32:
      if (wp) *(int *)wp = u->lo;
      if (lp) *(int *)lp = u->hi;
      return 0;
    case UDM_SETPOS: {
      const int old = u->pos;
      u->pos = clamp_pos(u, (short)LOWORD(lp));
      return (WORD)old;
    }
    case UDM_GETPOS: return (WORD)u->pos;
    case UDM_SETPOS32: {
      const int old = u->pos;
      u->pos = clamp_pos(u, (int)lp);
      return old;
    }
    case UDM_GETPOS32:
      if (lp) *(BOOL *)lp = FALSE;
      return u->pos;
    case UDM_SETACCEL: {
      const UDACCEL *a = (const UDACCEL *)lp;
      const int n = (int)wp;
      if (!a || n < 1) return FALSE;
      u->naccel = n < UPDOWN_MAX_ACCEL ? n : UPDOWN_MAX_ACCEL;
      memcpy(u->accel, a, sizeof(UDACCEL) * (size_t)u->naccel);
      return TRUE;
    }
    case UDM_GETACCEL: {
      UDACCEL *a = (UDACCEL *)lp;
      const int n = (int)wp < u->naccel ? (int)wp : u->naccel;
      if (a && n > 0) memcpy(a, u->accel, sizeof(UDACCEL) * (size_t)n);
      return u->naccel;
    }
  }
  return DefWindowProcA(h, msg, wp, lp);
}

}  // namespace

int pl_updown_increment(const UDACCEL *accel, int n, DWORD heldMs) {
  int inc = 1;
  for (int i = 0; i < n; ++i) {
    if ((uint64_t)accel[i].nSec * 1000u > heldMs) break;
    inc = (int)accel[i].nInc;
  }
  return inc;
}

void pl_register_updown_class(void) {
  pl_register_system_class(UPDOWN_CLASSA, UpDownProc, CS_DBLCLKS, 0, NULL);
}
