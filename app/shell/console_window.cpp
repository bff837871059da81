// console_window.cpp: the console's two windows: their classes and window
// procedures, typing and editing keys, Shift and mouse selection, copy and
// paste, scrolling, the caret and painting.  The lines themselves are kept
// by console.cpp.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "console_internal.h"
#include "shell/command.h"
#include "shell/shell_const.h"

// Turns the messages of the console's command and history windows into edits of one shared
// ConsoleRecord, and paints its lines. Each window procedure finds its EditorPart with PartOf,
// offers the message to CommonMessage, then handles sizing, scrolling or the mouse itself. Both
// parts share the lines, the caret position and the insert mode; view and selection belong to each
// part. An edit changes the record first, then asks for a repaint through ConsoleRedrawLine, and
// ConsoleKeepCaretVisible scrolls last. Between ConsoleHoldLineRedraws and
// ConsoleReleaseLineRedraws, s_Held collects those repaints instead of drawing them.
char g_ConsoleCommandClass[64];
char g_ConsoleHistoryClass[64];

// The colours of selected text.
#define SELECTION_TEXT RGB(255, 255, 255)
#define SELECTION_BACK RGB(128, 0, 0)

// Null until CreateConsole has stored the part pointer in the window and set its magic, and again
// after FreeConsole has put 0 there. The window procedures then fall back to DefWindowProcA, so
// messages sent while a window is being created do not reach a half-built part.
static EditorPart *PartOf(HWND w) {
  EditorPart *p = (EditorPart *)GetWindowLongA(w, 0);
  return p && p->magic == CONSOLE_MAGIC ? p : NULL;
}

// Must succeed before CreateConsole, which creates its windows by these two names. There are two
// classes because a background brush belongs to the class, not the window, and CreateConsole gives
// each part a brush of its own.
int32_t RegisterConsoleClasses(HINSTANCE instance) {
  snprintf(g_ConsoleCommandClass, sizeof g_ConsoleCommandClass, "Zento Console Command %d",
           (int)(intptr_t)instance);
  snprintf(g_ConsoleHistoryClass, sizeof g_ConsoleHistoryClass, "Zento Console History %d",
           (int)(intptr_t)instance);
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  // These extra bytes hold the EditorPart pointer: CreateConsole and FreeConsole write it at
  // offset 0, and PartOf reads it there.
  wc.cbWndExtra = 4;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, "zento1");
  wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
  wc.lpfnWndProc = ConsoleCommandWndProc;
  wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
  wc.lpszClassName = g_ConsoleCommandClass;
  if (!RegisterClassA(&wc)) return 0;
  wc.lpfnWndProc = ConsoleHistoryWndProc;
  wc.hCursor = LoadCursorA(NULL, IDC_IBEAM);
  wc.lpszClassName = g_ConsoleHistoryClass;
  if (!RegisterClassA(&wc)) return 0;
  return 1;
}

void UnregisterConsoleClasses(HINSTANCE instance) {
  UnregisterClassA(g_ConsoleCommandClass, instance);
  UnregisterClassA(g_ConsoleHistoryClass, instance);
}

EditorPart *ConsoleFocusedPart(ConsoleRecord *c) {
  return GetFocus() == c->history.window ? &c->history : &c->command;
}

static int32_t RowY(const EditorPart *p, int32_t line) {
  return (line - p->firstLine) * p->lineHeight + CONSOLE_TEXT_MARGIN;
}
static int32_t ColumnX(const EditorPart *p, int32_t col) {
  return (col - p->firstColumn) * p->charWidth + CONSOLE_TEXT_MARGIN;
}

// Line repaints held back while program output is appended, per part: a
// part whose view then scrolls, or that must be repainted whole, gets one
// whole repaint, which covers every row the held repaints would have
// drawn; any other part gets them in their order.  A held repaint draws a
// finished line or the input line as it is at the end, and a line's text
// no longer changes once it is finished.
#define CONSOLE_HELD_REDRAWS 16
// The held repaints of one part. When whole is set, count stays 0, since one full repaint replaces
// them; otherwise the first count entries of line and from are valid, oldest first.
struct HeldRedraws {
  int32_t whole, count;
  int32_t line[CONSOLE_HELD_REDRAWS], from[CONSOLE_HELD_REDRAWS];
};
static struct {
  int32_t holding;
  HeldRedraws part[2];  // command, history
} s_Held;

static HeldRedraws *HeldOf(const EditorPart *p) { return &s_Held.part[p->partId == 2 ? 1 : 0]; }

// Invalidates from column `from` to the right edge and paints at once. The range test lets l equal
// firstLine + rows, because ConsolePaint also draws that last row, which may show only in part.
static void PaintPartLine(EditorPart *p, int32_t l, int32_t from) {
  if (!p->window || p->magic != CONSOLE_MAGIC || l < p->firstLine || l > p->firstLine + p->rows) return;
  if (!IsWindowVisible(p->window)) return;
  RECT r;
  GetClientRect(p->window, &r);
  int32_t x = ColumnX(p, from);
  // A repaint that begins at or left of the first visible column also takes in the left margin,
  // which DrawSpan fills together with that column.
  r.left = x > CONSOLE_TEXT_MARGIN ? x : 0;
  r.top = RowY(p, l);
  r.bottom = r.top + p->lineHeight;
  InvalidateRect(p->window, &r, TRUE);
  UpdateWindow(p->window);
}

static void ReplayHeld(EditorPart *p, HeldRedraws *h) {
  for (int32_t i = 0; i < h->count; ++i) PaintPartLine(p, h->line[i], h->from[i]);
  h->count = 0;
}

static void RedrawPartLine(EditorPart *p, int32_t l, int32_t from) {
  if (!s_Held.holding) {
    PaintPartLine(p, l, from);
    return;
  }
  HeldRedraws *h = HeldOf(p);
  if (h->whole) return;
  // A full list is drawn now and starts again from empty, so no repaint is lost and the arrays are
  // not overrun.
  if (h->count == CONSOLE_HELD_REDRAWS) ReplayHeld(p, h);
  h->line[h->count] = l, h->from[h->count] = from;
  h->count++;
}

// While holding, this only marks the part; ConsoleReleaseLineRedraws does the painting. Dropping
// the line entries keeps the rule that whole and count are not both set.
static void RepaintPart(EditorPart *p) {
  if (s_Held.holding) {
    HeldOf(p)->whole = 1;
    HeldOf(p)->count = 0;
    return;
  }
  InvalidateRect(p->window, NULL, TRUE);
  UpdateWindow(p->window);
}

int32_t ConsoleHoldLineRedraws(void) {
  if (s_Held.holding) return 0;
  memset(&s_Held, 0, sizeof s_Held);
  s_Held.holding = 1;
  return 1;
}

void ConsoleRedrawLine(ConsoleRecord *c, int32_t l, int32_t from) {
  RedrawPartLine(&c->command, l, from);
  RedrawPartLine(&c->history, l, from);
}

void ConsoleRedrawAll(ConsoleRecord *c) {
  EditorPart *parts[2] = {&c->command, &c->history};
  for (EditorPart *p : parts)
    if (p->window && p->magic == CONSOLE_MAGIC && IsWindowVisible(p->window)) {
      InvalidateRect(p->window, NULL, TRUE);
      UpdateWindow(p->window);
    }
}

static int HasSelection(const EditorPart *p);

void ConsoleRedrawAfterDrop(ConsoleRecord *c, const int32_t kept[2]) {
  EditorPart *parts[2] = {&c->command, &c->history};
  for (int i = 0; i < 2; ++i) {
    EditorPart *p = parts[i];
    if (!p->window || p->magic != CONSOLE_MAGIC || !IsWindowVisible(p->window)) continue;
    if (kept[i] && !HasSelection(p)) {
      // The held repaints' lines moved up one with their rows.
      HeldRedraws *h = HeldOf(p);
      for (int32_t k = 0; k < h->count; ++k) h->line[k]--;
      RedrawPartLine(p, c->lineCount, 0);
    } else {
      RepaintPart(p);
    }
  }
}

// In insert mode the caret is a low bar standing on the bottom of the row: with lineHeight 16 and
// caretHeight 2 it starts 14 pixels below the row's top. In overwrite mode it is as high as the
// row and starts at the top.
void ConsolePlaceCaret(EditorPart *p) {
  ConsoleRecord *c = p->console;
  const int32_t y = RowY(p, c->caretLine);
  SetCaretPos(ColumnX(p, c->caretColumn), c->insertMode ? y + p->lineHeight - p->caretHeight : y);
}

void ConsoleCreateCaret(EditorPart *p) {
  CreateCaret(p->window, NULL, p->charWidth, p->console->insertMode ? p->caretHeight : p->lineHeight);
  ConsolePlaceCaret(p);
  ShowCaret(p->window);
}

static void UpdateScrollBar(EditorPart *p) {
  if (p->partId == 2) SetScrollPos(p->window, SB_VERT, p->firstLine, TRUE);
}

// The first column and line that show the caret, from the part's present
// ones.
static void CaretView(const EditorPart *p, int32_t *firstColumn, int32_t *firstLine) {
  const ConsoleRecord *c = p->console;
  const int32_t cols = p->columns > 0 ? p->columns : 1, rows = p->rows > 0 ? p->rows : 1;
  int32_t column = p->firstColumn, line = p->firstLine;
  while (c->caretColumn < column) column -= p->hScrollStep;
  if (column < 0) column = 0;
  while (c->caretColumn >= column + cols) column += p->hScrollStep;
  if (c->caretLine < line) line = c->caretLine;
  if (c->caretLine >= line + rows) line = c->caretLine - rows + 1;
  *firstColumn = column, *firstLine = line;
}

void ConsoleReleaseLineRedraws(ConsoleRecord *c) {
  // Holding must end before the loop, or RepaintPart would only mark the part again instead of
  // painting it.
  s_Held.holding = 0;
  EditorPart *parts[2] = {&c->command, &c->history};
  for (EditorPart *p : parts) {
    HeldRedraws *h = HeldOf(p);
    int32_t column = p->firstColumn, line = p->firstLine;
    // Asks where the view is going without moving it. ConsoleAppendText calls
    // ConsoleKeepCaretVisible for both parts right after the release, and that call does the
    // scroll and its repaint.
    if (p->magic == CONSOLE_MAGIC) CaretView(p, &column, &line);
    const bool visible = p->window && p->magic == CONSOLE_MAGIC && IsWindowVisible(p->window);
    if ((column != p->firstColumn || line != p->firstLine) && visible) {
      // ConsoleKeepCaretVisible repaints the part whole.
    } else if (h->whole) {
      if (visible) RepaintPart(p);
    } else {
      ReplayHeld(p, h);
    }
    h->whole = 0, h->count = 0;
  }
}

// Call this after the caret or the lines have changed, since it works from the record's present
// caret. The view moves and is repainted only if the caret would lie outside it.
void ConsoleKeepCaretVisible(EditorPart *p) {
  if (!p || p->magic != CONSOLE_MAGIC) return;
  const int32_t oldColumn = p->firstColumn, oldLine = p->firstLine;
  CaretView(p, &p->firstColumn, &p->firstLine);
  if (oldColumn != p->firstColumn || oldLine != p->firstLine) {
    // A hidden history is painted whole when it is shown.
    if (IsWindowVisible(p->window)) {
      InvalidateRect(p->window, NULL, TRUE);
      UpdateWindow(p->window);
    }
    UpdateScrollBar(p);
  }
  // The command part also shows the caret while its parent window has the focus, so its caret is
  // placed in that case too.
  if (GetFocus() == p->window || (p->partId == 1 && GetFocus() == GetParent(p->window)))
    ConsolePlaceCaret(p);
}

void ConsoleScrollLines(EditorPart *p, int32_t n) {
  ConsoleRecord *c = p->console;
  int32_t top = p->firstLine + n, last = c->lineCount - p->rows + 2;
  if (top > last) top = last;
  if (top < 0) top = 0;
  const int32_t delta = top - p->firstLine;
  if (!delta) return;
  p->firstLine = top;
  RECT r;
  GetClientRect(p->window, &r);
  // Moves the pixels already drawn, so that only the uncovered band needs painting. A positive
  // delta moves the text up and uncovers the bottom; a negative one uncovers the top.
  ScrollWindow(p->window, 0, -delta * p->lineHeight, NULL, NULL);
  // Repaint the uncovered band, widened over the text margin.
  if (delta > 0) r.top = r.bottom - delta * p->lineHeight - CONSOLE_TEXT_MARGIN;
  else r.bottom = -delta * p->lineHeight + CONSOLE_TEXT_MARGIN;
  InvalidateRect(p->window, &r, TRUE);
  UpdateWindow(p->window);
  if (delta > 0) {
    // The rows moved up over the top margin, which shows no text.
    GetClientRect(p->window, &r);
    r.bottom = CONSOLE_TEXT_MARGIN;
    InvalidateRect(p->window, &r, TRUE);
    UpdateWindow(p->window);
  }
  UpdateScrollBar(p);
  if (GetFocus() == p->window) ConsolePlaceCaret(p);
}

// ---------------------------------------------------------------------------
// Selection

static int HasSelection(const EditorPart *p) {
  return p->selAnchorLine != p->selEndLine || p->selAnchorColumn != p->selEndColumn;
}

// The selection in order: (l0, c0) before (l1, c1).
static void SelectionRange(const EditorPart *p, int32_t *l0, int32_t *c0, int32_t *l1, int32_t *c1) {
  const int anchorFirst = p->selAnchorLine < p->selEndLine ||
                          (p->selAnchorLine == p->selEndLine && p->selAnchorColumn <= p->selEndColumn);
  *l0 = anchorFirst ? p->selAnchorLine : p->selEndLine;
  *c0 = anchorFirst ? p->selAnchorColumn : p->selEndColumn;
  *l1 = anchorFirst ? p->selEndLine : p->selAnchorLine;
  *c1 = anchorFirst ? p->selEndColumn : p->selAnchorColumn;
}

// An empty selection is one whose anchor equals its end, so both are set to the caret. The repaint
// is only queued here, and only if there was a highlight to remove.
static void ClearPartSelection(EditorPart *p) {
  const int had = HasSelection(p);
  p->selAnchorLine = p->selEndLine = p->console->caretLine;
  p->selAnchorColumn = p->selEndColumn = p->console->caretColumn;
  p->shiftSelecting = 0;
  if (had && p->window) InvalidateRect(p->window, NULL, TRUE);
}

void ConsoleClearSelection(ConsoleRecord *c) {
  ClearPartSelection(&c->command);
  ClearPartSelection(&c->history);
}

// The selected text, lines joined by CR LF, in a global block grown in
// steps of CONSOLE_COPY_STEP; null when nothing is selected or memory fails.
static HGLOBAL SelectionText(EditorPart *p, int *failed) {
  *failed = 0;
  if (!HasSelection(p)) return NULL;
  ConsoleRecord *c = p->console;
  int32_t l0, c0, l1, c1;
  SelectionRange(p, &l0, &c0, &l1, &c1);
  size_t cap = CONSOLE_COPY_STEP, n = 0;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, cap);
  if (!h) {
    *failed = 1;
    return NULL;
  }
  for (int32_t l = l0; l <= l1 && l <= c->lineCount; ++l) {
    const ConsoleLine *line = c->lines[l];
    // The first line starts at the selection's column and the last ends at its column; lines
    // between are taken whole. Both ends are then limited to the line's length, as the text may
    // have become shorter since it was selected.
    int32_t from = l == l0 ? c0 : 0, to = l == l1 ? c1 : line->length;
    if (from > line->length) from = line->length;
    if (to > line->length) to = line->length;
    // The 3 covers the CR and LF before this line and the closing zero. A block that cannot grow
    // is freed, so the caller gets all of the text or none.
    const size_t need = n + (size_t)(to > from ? to - from : 0) + 3;
    while (need > cap) {
      HGLOBAL g = GlobalReAlloc(h, cap + CONSOLE_COPY_STEP, GMEM_MOVEABLE | GMEM_ZEROINIT);
      if (!g) {
        GlobalFree(h);
        *failed = 1;
        return NULL;
      }
      h = g;
      cap += CONSOLE_COPY_STEP;
    }
    char *t = (char *)GlobalLock(h);
    if (l > l0) {
      t[n++] = '\r';
      t[n++] = '\n';
    }
    if (to > from) memcpy(t + n, line->text + from, (size_t)(to - from));
    n += (size_t)(to > from ? to - from : 0);
    t[n] = 0;
    GlobalUnlock(h);
  }
  return h;
}

static void CopySelection(EditorPart *p) {
  int failed;
  HGLOBAL h = SelectionText(p, &failed);
  if (failed) MessageBeep(0);
  if (!h) return;
  if (!OpenClipboard(p->window)) {
    // The block still belongs to this function when the clipboard cannot be opened. After a
    // successful SetClipboardData it belongs to the system and must not be freed here.
    GlobalFree(h);
    return;
  }
  EmptyClipboard();
  SetClipboardData(CF_TEXT, h);
  CloseClipboard();
}

// Inserts printable text at the caret of the input line.
static void InsertAtCaret(ConsoleRecord *c, const char *text) {
  ConsoleLine *line = ConsoleInputLine(c);
  const int32_t from = c->caretColumn;
  // Control characters are skipped, so a line end in the pasted text does not finish the line
  // here. Each character shifts the rest of the line together with its closing zero, and a full
  // line ignores what is left.
  for (const unsigned char *s = (const unsigned char *)text; *s && line->length < line->capacity; ++s) {
    if (*s < 32 || *s >= 127) continue;
    const int32_t at = c->caretColumn;
    memmove(line->text + at + 1, line->text + at, (size_t)(line->length - at + 1));
    line->text[at] = (char)*s;
    line->length++;
    c->caretColumn++;
  }
  ConsoleRedrawLine(c, c->lineCount, from);
}

static void Paste(EditorPart *p) {
  ConsoleRecord *c = p->console;
  if (!OpenClipboard(p->window)) return;
  HANDLE h = GetClipboardData(CF_TEXT);
  const char *t = h ? (const char *)GlobalLock(h) : NULL;
  if (t) {
    // The block's size bounds the search, in case the clipboard text has no closing zero.
    const size_t n = strnlen(t, GlobalSize(h));
    char *copy = (char *)malloc(n + 1);
    if (copy) {
      memcpy(copy, t, n);
      copy[n] = 0;
    }
    GlobalUnlock(h);
    // The clipboard is closed before the text is used: ConsoleAppendText calls lineEntered for
    // each line end in it, and what runs there may need the clipboard itself.
    CloseClipboard();
    if (!copy) return;
    if (c->caretLine == c->lineCount && c->caretColumn < ConsoleInputLine(c)->length)
      InsertAtCaret(c, copy);
    else
      ConsoleAppendText(c, copy, CONSOLE_KIND_INPUT);
    free(copy);
    return;
  }
  CloseClipboard();
}

// ---------------------------------------------------------------------------
// Typing

static void ReturnToInputLine(ConsoleRecord *c) {
  c->caretLine = (int16_t)c->lineCount;
  c->caretColumn = (int16_t)ConsoleInputLine(c)->length;
}

static void EndLine(EditorPart *p) {
  ConsoleRecord *c = p->console;
  // With the caret on an older line, this only brings it back to the end of the input line;
  // nothing is entered.
  if (c->caretLine != c->lineCount) {
    ReturnToInputLine(c);
    return;
  }
  ConsoleLine *line = ConsoleInputLine(c);
  char entered[CONSOLE_LINE_CAPACITY + 1];
  // The text is copied before the line is finished and the callback runs last. Whatever the
  // command prints then goes to the new input line, and the entered text does not depend on a line
  // record that may be reused.
  snprintf(entered, sizeof entered, "%s", ConsoleTextAfterPrompt(c, line));
  const int32_t kind = line->kind;
  ConsoleFinishLine(c);
  if (kind == CONSOLE_KIND_INPUT && p->lineEntered) p->lineEntered(entered);
}

static void TypeCharacter(EditorPart *p, unsigned char ch) {
  ConsoleRecord *c = p->console;
  if (c->caretLine != c->lineCount) ReturnToInputLine(c);
  ConsoleLine *line = ConsoleInputLine(c);
  const int32_t col = c->caretColumn;
  if (col >= line->capacity - 1) {
    MessageBeep(0);
    return;
  }
  if (col >= line->length) {
    line->text[line->length++] = (char)ch;
  } else if (c->insertMode) {
    // Inserting into a full line pushes its last character out. The length then stays at capacity,
    // and the closing zero goes into the extra byte that CreateConsole allocates for each line.
    const int32_t keep = line->length < line->capacity ? line->length : line->capacity - 1;
    memmove(line->text + col + 1, line->text + col, (size_t)(keep - col));
    line->text[col] = (char)ch;
    line->length = keep + 1;
  } else {
    line->text[col] = (char)ch;
  }
  line->text[line->length] = 0;
  c->caretColumn++;
  ConsoleRedrawLine(c, c->lineCount, col);
}

static void OnChar(EditorPart *p, WPARAM wp) {
  ConsoleRecord *c = p->console;
  ConsoleClearSelection(c);
  const unsigned ch = (unsigned)wp;
  if (ch == '\r' || ch == '\n' || ch == ' ') EndLine(p);
  else if (ch == 8) ConsoleBackspace(c);
  else if (ch > 32 && ch < 127) TypeCharacter(p, (unsigned char)ch);
  ConsoleKeepCaretVisible(p);
}

// Moves the caret for a navigation key; 0 when vk is none.
static int MoveCaret(EditorPart *p, WPARAM vk, int ctrl) {
  ConsoleRecord *c = p->console;
  int32_t line = c->caretLine, col = c->caretColumn;
  const ConsoleLine *l = c->lines[line];
  switch (vk) {
    case VK_END:
      if (ctrl) line = c->lineCount;
      col = c->lines[line]->length;
      break;
    case VK_HOME:
      if (ctrl) line = 0;
      // Home stops after the prompt, whose characters are the protected ones at the start of the
      // line.
      col = c->lines[line]->protectedLength;
      break;
    case VK_LEFT:
      if (col > l->protectedLength) col--;
      break;
    case VK_RIGHT:
      if (col < l->length && col < l->capacity - 1) col++;
      break;
    case VK_UP:
    case VK_DOWN: {
      line += vk == VK_UP ? -1 : 1;
      if (line < 0) line = 0;
      if (line > c->lineCount) line = c->lineCount;
      const ConsoleLine *nl = c->lines[line];
      // Moving from column 30 to a line of length 12 puts the caret at column 12. The old column
      // is not remembered, so moving back does not return to 30.
      if (col > nl->length) col = nl->length;
      if (col < nl->protectedLength) col = nl->protectedLength;
      break;
    }
    default:
      return 0;
  }
  c->caretLine = (int16_t)line;
  c->caretColumn = (int16_t)col;
  return 1;
}

static void OnKeyDown(EditorPart *p, WPARAM vk) {
  ConsoleRecord *c = p->console;
  const int ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  if (vk == VK_SHIFT || vk == VK_CONTROL) return;
  const int32_t startLine = c->caretLine, startColumn = c->caretColumn;
  if (MoveCaret(p, vk, ctrl)) {
    if (shift) {
      // The anchor is the caret position before the first Shift move, and later moves only shift
      // the end. Releasing Shift clears shiftSelecting, so the next Shift move starts a new
      // selection.
      if (!p->shiftSelecting) {
        p->shiftSelecting = 1;
        p->selAnchorLine = (int16_t)startLine;
        p->selAnchorColumn = (int16_t)startColumn;
      }
      p->selEndLine = c->caretLine;
      p->selEndColumn = c->caretColumn;
      InvalidateRect(p->window, NULL, TRUE);
    } else {
      // Runs after the move, so the empty selection lies at the new caret position.
      ConsoleClearSelection(c);
    }
  } else {
    switch (vk) {
      case VK_TAB:
        SetActiveWindow(GetParent(c->command.window));
        SetFocus(GetParent(c->command.window));
        return;
      case VK_ESCAPE:
        if (p->escapeCallback) p->escapeCallback();
        ConsoleNewLine();
        break;
      // The paging keys move the view but not the caret. They return at once, because
      // ConsoleKeepCaretVisible below would scroll straight back to the caret. A page is one row
      // short of the view: 20 rows scroll by 19 lines, and one line stays in sight.
      case VK_PRIOR:
        ConsoleScrollLines(p, -(p->rows - 1));
        return;
      case VK_NEXT:
        ConsoleScrollLines(p, p->rows - 1);
        return;
      case VK_INSERT:
        if (shift) Paste(p);
        else if (ctrl) CopySelection(p);
        else {
          c->insertMode = !c->insertMode;
          if (GetFocus() == p->window || GetFocus() == GetParent(c->command.window)) {
            // A caret's size is fixed when it is created, so the new mode needs a new caret. This
            // is done only when this part or the main window has the focus.
            DestroyCaret();
            ConsoleCreateCaret(GetFocus() == c->history.window ? &c->history : &c->command);
          }
        }
        break;
      case 'V':
        if (ctrl) Paste(p);
        break;
      case 'C':
        if (ctrl) CopySelection(p);
        break;
      case VK_DELETE: {
        ConsoleLine *line = ConsoleInputLine(c);
        if (c->caretLine == c->lineCount && c->caretColumn < line->length &&
            c->caretColumn >= line->protectedLength) {
          // Moves the closing zero as well: in "abcd" at column 1, the three bytes 'c', 'd' and
          // zero move down, leaving "acd".
          memmove(line->text + c->caretColumn, line->text + c->caretColumn + 1,
                  (size_t)(line->length - c->caretColumn));
          line->length--;
          ConsoleRedrawLine(c, c->lineCount, c->caretColumn);
        }
        break;
      }
      case VK_F2:
        ToggleHistoryWindow(c);
        return;
      default:
        return;
    }
  }
  ConsoleKeepCaretVisible(p);
}

// ---------------------------------------------------------------------------
// Painting and the window procedures

// Draws columns [from, to) of the line at row y in the colours.
static void DrawSpan(HDC dc, EditorPart *p, const ConsoleLine *line, int32_t y, int32_t from,
                     int32_t to, int32_t right) {
  // A span that starts at the first visible column is filled from x 0, which covers the left
  // margin. With no characters to draw, the opaque rectangle still clears the row.
  RECT r = {from == p->firstColumn ? 0 : ColumnX(p, from), y, right, y + p->lineHeight};
  if (to < line->length) r.right = ColumnX(p, to);
  const int32_t n = to > from ? to - from : 0;
  ExtTextOutA(dc, ColumnX(p, from), y, ETO_OPAQUE | ETO_CLIPPED, &r, n ? line->text + from : "",
              (UINT)n, NULL);
}

void ConsolePaint(EditorPart *p) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(p->window, &ps);
  ConsoleRecord *c = p->console;
  RECT client;
  GetClientRect(p->window, &client);
  HGDIOBJ oldFont = SelectObject(dc, p->font);
  // Without a selection, l1 of -1 lies before every line, so the highlight test below fails for
  // each row.
  int32_t l0 = 0, c0 = 0, l1 = -1, c1 = 0;
  if (HasSelection(p)) SelectionRange(p, &l0, &c0, &l1, &c1);
  for (int32_t row = 0; row <= p->rows; ++row) {
    const int32_t l = p->firstLine + row;
    if (l > c->lineCount) break;
    const ConsoleLine *line = c->lines[l];
    const int32_t y = RowY(p, l);
    if (y >= ps.rcPaint.bottom || y + p->lineHeight <= ps.rcPaint.top) continue;
    const int32_t first = p->firstColumn < line->length ? p->firstColumn : line->length;
    SetTextColor(dc, p->textColor);
    SetBkColor(dc, p->backColor);
    DrawSpan(dc, p, line, y, first, line->length, client.right);
    // Selected text is drawn a second time over the finished row, cut to the visible columns and
    // the line's length. An empty selected line therefore shows no highlight.
    if (l >= l0 && l <= l1) {
      int32_t s = l == l0 ? c0 : 0, e = l == l1 ? c1 : line->length;
      if (s < first) s = first;
      if (e > line->length) e = line->length;
      if (e > s) {
        SetTextColor(dc, SELECTION_TEXT);
        SetBkColor(dc, SELECTION_BACK);
        RECT r = {ColumnX(p, s), y, ColumnX(p, e), y + p->lineHeight};
        ExtTextOutA(dc, r.left, y, ETO_OPAQUE | ETO_CLIPPED, &r, line->text + s, (UINT)(e - s), NULL);
      }
    }
  }
  SelectObject(dc, oldFont);
  EndPaint(p->window, &ps);
}

// The window's background, but not under the rows ConsolePaint is about to
// draw: each row's text span fills the row opaque across to the right
// edge, over whatever was there.  The margins, any part of a row left of
// its span, and the rows below the last line are filled with the class
// brush as the default erase fills the whole window.  0 without a brush.
static LRESULT EraseAroundRows(EditorPart *p, HDC dc) {
  HBRUSH brush = (HBRUSH)GetClassLongA(p->window, GCL_HBRBACKGROUND);
  if (!brush) return 0;
  const ConsoleRecord *c = p->console;
  RECT client;
  GetClientRect(p->window, &client);
  int32_t y = 0;  // the top of what is left to erase
  for (int32_t row = 0; row <= p->rows; ++row) {
    const int32_t l = p->firstLine + row;
    if (l > c->lineCount) break;
    const ConsoleLine *line = c->lines[l];
    const int32_t top = RowY(p, l);
    if (top > y) {
      const RECT r = {0, y, client.right, top};
      FillRect(dc, &r, brush);
    }
    // A line that ends left of the view starts its span at its own end. With firstColumn 10,
    // length 4 and charWidth 8, that is 48 pixels before the text margin; only a start still right
    // of x 0 leaves a strip to fill. This must match the span ConsolePaint draws, or a strip would
    // stay unpainted.
    const int32_t first = p->firstColumn < line->length ? p->firstColumn : line->length;
    const int32_t left = first == p->firstColumn ? 0 : ColumnX(p, first);
    if (left > 0) {
      const RECT r = {0, top, left, top + p->lineHeight};
      FillRect(dc, &r, brush);
    }
    if (top + p->lineHeight > y) y = top + p->lineHeight;
  }
  if (y < client.bottom) {
    const RECT r = {0, y, client.right, client.bottom};
    FillRect(dc, &r, brush);
  }
  return 1;
}

// The character cell under a client point, clamped to a line and its text.
static void CellAt(EditorPart *p, LPARAM lp, int32_t *line, int32_t *col, int *below) {
  ConsoleRecord *c = p->console;
  const int32_t x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
  int32_t l = p->firstLine + (y - CONSOLE_TEXT_MARGIN) / p->lineHeight;
  *below = l > c->lineCount;
  if (l < 0) l = 0;
  if (l > c->lineCount) l = c->lineCount;
  // Half a character is added so that the nearer gap between characters is taken. With charWidth
  // 8, a point 3 pixels into column 3 gives (27 + 4) / 8 = 3, and one 5 pixels in gives (29 + 4) /
  // 8 = 4.
  int32_t k = p->firstColumn + (x - CONSOLE_TEXT_MARGIN + p->charWidth / 2) / p->charWidth;
  if (k < 0) k = 0;
  if (k > c->lines[l]->length) k = c->lines[l]->length;
  *line = l;
  *col = k;
}

static LRESULT MouseMessage(EditorPart *p, UINT msg, WPARAM wp, LPARAM lp) {
  ConsoleRecord *c = p->console;
  int32_t l, k;
  int below;
  CellAt(p, lp, &l, &k, &below);
  if (msg == WM_LBUTTONDOWN) {
    p->selAnchorLine = p->selEndLine = (int16_t)l;
    p->selAnchorColumn = p->selEndColumn = (int16_t)k;
    p->mouseSelecting = 1;
    // The capture keeps the drag's messages coming to this window when the pointer leaves it,
    // including the button release that ends the drag.
    SetCapture(p->window);
    InvalidateRect(p->window, NULL, TRUE);
  } else if (msg == WM_MOUSEMOVE && p->mouseSelecting && (wp & MK_LBUTTON)) {
    // Outside the visible rows the selection's end stays where it was; dragging does not scroll
    // the view.
    if (l >= p->firstLine && l < p->firstLine + p->rows) {
      p->selEndLine = (int16_t)l;
      p->selEndColumn = (int16_t)k;
      InvalidateRect(p->window, NULL, TRUE);
    }
  } else if (msg == WM_LBUTTONUP && p->mouseSelecting) {
    p->mouseSelecting = 0;
    // A click below the last line puts the caret at the end of the input line, ready for typing.
    // Otherwise it goes to the clicked cell.
    if (below) {
      c->caretLine = (int16_t)c->lineCount;
      c->caretColumn = (int16_t)ConsoleInputLine(c)->length;
    } else {
      c->caretLine = (int16_t)l;
      c->caretColumn = (int16_t)k;
    }
    ReleaseCapture();
    ConsoleKeepCaretVisible(p);
  }
  return 0;
}

// Messages both windows handle alike; 1 when handled (result in *out).
static int CommonMessage(EditorPart *p, UINT msg, WPARAM wp, LPARAM lp, LRESULT *out) {
  *out = 0;
  switch (msg) {
    case WM_ERASEBKGND:
      *out = EraseAroundRows(p, (HDC)wp);
      return 1;
    case WM_PAINT:
      ConsolePaint(p);
      return 1;
    case WM_CHAR:
      OnChar(p, wp);
      return 1;
    case WM_KEYDOWN:
      OnKeyDown(p, wp);
      return 1;
    case WM_KEYUP:
      if (wp == VK_SHIFT) p->shiftSelecting = 0;
      return 1;
    case WM_PASTE:
      Paste(p);
      return 1;
    case WM_COPY:
      CopySelection(p);
      return 1;
    case WM_SETFOCUS:
      ConsoleCreateCaret(p);
      return 1;
    case WM_KILLFOCUS:
      DestroyCaret();
      // Losing the focus ends a drag without moving the caret, and releases the capture that the
      // button press took.
      if (p->mouseSelecting) {
        p->mouseSelecting = 0;
        ReleaseCapture();
      }
      return 1;
  }
  (void)lp;
  return 0;
}

LRESULT CALLBACK ConsoleCommandWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  EditorPart *p = PartOf(w);
  if (!p) return DefWindowProcA(w, msg, wp, lp);
  LRESULT r;
  if (CommonMessage(p, msg, wp, lp, &r)) return r;
  switch (msg) {
    case WM_WINDOWPOSCHANGING: {
      // The window always has the height of its rows, keeping its bottom edge.
      WINDOWPOS *pos = (WINDOWPOS *)lp;
      const int32_t want = CommandWindowHeight();
      if (!(pos->flags & SWP_NOSIZE) && pos->cy != want) {
        // Moving the top by the height difference keeps the bottom in place: y 300 and height 100
        // with a wanted height of 84 become y 316, and the bottom stays at 400.
        if (!(pos->flags & SWP_NOMOVE)) pos->y += pos->cy - want;
        pos->cy = want;
      }
      return 0;
    }
    case WM_SIZE: {
      const int32_t cols = (LOWORD(lp) - 2 * CONSOLE_TEXT_MARGIN) / p->charWidth;
      p->columns = cols > 0 ? cols : 1;
      ConsoleKeepCaretVisible(p);
      return 0;
    }
  }
  return DefWindowProcA(w, msg, wp, lp);
}

LRESULT CALLBACK ConsoleHistoryWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  EditorPart *p = PartOf(w);
  if (!p) return DefWindowProcA(w, msg, wp, lp);
  LRESULT r;
  if (CommonMessage(p, msg, wp, lp, &r)) return r;
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      return MouseMessage(p, msg, wp, lp);
    case WM_MOUSEACTIVATE:
      SetFocus(w);
      return MA_ACTIVATE;
    case WM_CLOSE:
      ShowWindow(w, SW_HIDE);  // the close box hides the history
      return 0;
    case WM_WINDOWPOSCHANGING: {
      WINDOWPOS *pos = (WINDOWPOS *)lp;
      // Rounds the height down to whole rows plus 8. With lineHeight 16, a height of 300 gives 298
      // / 16 = 18 rows and 296 pixels; 296 gives 296 again, so repeated messages do not shrink the
      // window.
      if (!(pos->flags & SWP_NOSIZE)) pos->cy = ((pos->cy - 2) / p->lineHeight) * p->lineHeight + 8;
      return 0;
    }
    case WM_SIZE: {
      const int32_t rows = (HIWORD(lp) - CONSOLE_TEXT_MARGIN) / p->lineHeight;
      const int32_t cols = (LOWORD(lp) - 2 * CONSOLE_TEXT_MARGIN) / p->charWidth;
      // At least one row and one column remain even for an empty client area, so the paging and
      // caret calculations do not work with zero or negative sizes.
      p->rows = rows > 0 ? rows : 1;
      p->columns = cols > 0 ? cols : 1;
      return 0;
    }
    case WM_VSCROLL: {
      switch (LOWORD(wp)) {
        case SB_LINEUP: ConsoleScrollLines(p, -1); break;
        case SB_LINEDOWN: ConsoleScrollLines(p, 1); break;
        case SB_PAGEUP: ConsoleScrollLines(p, -(p->rows - 1)); break;
        case SB_PAGEDOWN: ConsoleScrollLines(p, p->rows - 1); break;
        case SB_THUMBPOSITION:
        // The thumb reports an absolute line, while ConsoleScrollLines takes a distance: position
        // 40 with firstLine 25 scrolls by 15.
        case SB_THUMBTRACK: ConsoleScrollLines(p, (int16_t)HIWORD(wp) - p->firstLine); break;
      }
      return 0;
    }
  }
  return DefWindowProcA(w, msg, wp, lp);
}
