// toolbox_records.cpp: the toolbox list, toolbox names, the button lists
// and the picture strip of each toolbox.  Windows, painting and docking
// are in toolbox_window.cpp; files in workspace_file.cpp.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "display/dib_device.h"
#include "display/palette.h"
#include "display/toolbox.h"

// Keeps the linked list of toolboxes and, for each, its list of buttons and one 24-bit picture
// strip with a cell per button. A toolbox's buttons pointer names the last button in display
// order; previous leads down to button 0 and next leads up. A button finds its picture by cell
// number, which need not equal its index. Code that changes a strip has to call
// RebuildToolboxBitmap afterwards, because painting uses the display bitmap made from it. Records
// own their texts, buttons and strips, and FreeToolbox releases them together.
ToolboxRecord *g_FirstToolbox;
// Given to a toolbox and raised by one when a drag docks it. Lower orders are laid out first and
// so lie nearer the edge.
int32_t g_NextDockOrder;

// ---- The list ----

ToolboxRecord *FindToolbox(const char *name) {
  if (!name) return nullptr;
  // Case does not matter, and among equal names the toolbox linked last wins, since new ones go to
  // the head.
  for (ToolboxRecord *t = g_FirstToolbox; t; t = t->next)
    if (t->name && strcasecmp(t->name, name) == 0) return t;
  return nullptr;
}

int32_t ToolboxNameInUse(const char *name) { return FindToolbox(name) != nullptr; }

int32_t ToolboxCount(void) {
  int32_t n = 0;
  for (ToolboxRecord *t = g_FirstToolbox; t; t = t->next) n++;
  return n;
}

int32_t ToolboxButtonCount(const ToolboxRecord *t) {
  int32_t n = 0;
  for (ToolboxButton *b = t ? t->buttons : nullptr; b; b = b->previous) n++;
  return n;
}

void LinkToolbox(ToolboxRecord *t) {
  t->previous = nullptr;
  t->next = g_FirstToolbox;
  if (g_FirstToolbox) g_FirstToolbox->previous = t;
  g_FirstToolbox = t;
}

// Also works for a record that was never linked: its links are null and it is not the head, so the
// list stays as it is. NewToolbox relies on this when it fails.
void UnlinkToolbox(ToolboxRecord *t) {
  if (t->previous)
    t->previous->next = t->next;
  else if (g_FirstToolbox == t)
    g_FirstToolbox = t->next;
  if (t->next) t->next->previous = t->previous;
  t->previous = t->next = nullptr;
}

void DestroyAllToolboxes(void) {
  // Each destruction frees its record and takes it out of the list.
  while (g_FirstToolbox) {
    // DestroyWindow sends WM_DESTROY, whose handler calls FreeToolbox, so t may be freed
    // afterwards. The test below therefore compares the pointer and does not read through it.
    ToolboxRecord *t = g_FirstToolbox;
    if (t->window && IsWindow(t->window))
      DestroyWindow(t->window);
    if (g_FirstToolbox == t) FreeToolbox(t);  // a window that had gone already
  }
}

static void FreeButtonTexts(ToolboxButton *b) {
  char **texts[] = {&b->linkedToolbox, &b->title, &b->spare, &b->leftCommand, &b->rightCommand};
  for (char **p : texts) {
    free(*p);
    *p = nullptr;
  }
}

// A copy that is not in a list has null links and is not t->buttons, so just its memory is freed.
// The picture cell stays in the strip until PackToolboxStrip drops it.
void FreeToolboxButton(ToolboxButton *b) {
  if (!b) return;
  ToolboxRecord *t = b->toolbox;
  if (t && t->buttons == b) t->buttons = b->previous;
  if (b->previous) b->previous->next = b->next;
  if (b->next) b->next->previous = b->previous;
  FreeButtonTexts(b);
  free(b);
}

void FreeToolbox(ToolboxRecord *t) {
  if (!t) return;
  while (t->buttons) FreeToolboxButton(t->buttons);
  UnlinkToolbox(t);
  if (t->stripBitmap) DeleteObject(t->stripBitmap);
  free(t->strip);
  // The window may outlive the record; with word 0 cleared its later messages find no record and
  // go to the default procedure.
  if (t->window && IsWindow(t->window)) SetWindowLongA(t->window, 0, 0);
  free(t->name);
  free(t);
}

int32_t IsWorkspaceModified(void) {
  for (ToolboxRecord *t = g_FirstToolbox; t; t = t->next)
    if (t->modified) return 1;
  return 0;
}

void EnableToolboxWindows(int32_t enable) {
  for (ToolboxRecord *t = g_FirstToolbox; t; t = t->next)
    if (t->window && (IsWindowEnabled(t->window) != 0) != (enable != 0)) EnableWindow(t->window, enable);
}

void InvalidateToolboxes(void) {
  for (ToolboxRecord *t = g_FirstToolbox; t; t = t->next)
    if (t->window) InvalidateRect(t->window, NULL, FALSE);
}

void RedrawToolboxes(void) {
  for (ToolboxRecord *t = g_FirstToolbox; t; t = t->next)
    if (t->window) InvalidateRect(t->window, NULL, TRUE);
}

void UpdateToolboxWindows(void) {
  for (ToolboxRecord *t = g_FirstToolbox; t; t = t->next)
    if (t->window) UpdateWindow(t->window);
}

// ---- Names ----

void MakeNonameToolboxName(char *buffer) {
  // Gives "noname00" to "noname99", then "noname101" and on. When all are taken the plain "noname"
  // is returned even if that is in use. The buffer must hold TOOLBOX_NONAME_SIZE bytes.
  for (int32_t i = 0; i <= 99; i++) {
    snprintf(buffer, TOOLBOX_NONAME_SIZE, "noname%2.2d", (int)i);
    if (!ToolboxNameInUse(buffer)) return;
  }
  // The three-digit names begin at 101.
  for (int32_t i = 101; i <= 999; i++) {
    snprintf(buffer, TOOLBOX_NONAME_SIZE, "noname%3.3d", (int)i);
    if (!ToolboxNameInUse(buffer)) return;
  }
  snprintf(buffer, TOOLBOX_NONAME_SIZE, "noname");
}

// The copy is made before the old name is freed, so name may point into the old one, and a failure
// leaves the toolbox as it was.
int32_t SetToolboxName(ToolboxRecord *t, const char *name) {
  char *copy = strdup(name);
  if (!copy) return 0;
  free(t->name);
  t->name = copy;
  if (t->window) {
    SetWindowTextA(t->window, copy);
    InvalidateRect(t->window, NULL, TRUE);
  }
  return 1;
}

// Appends the first free number to the present name: "tools" becomes "tools001", or "tools002" if
// that exists. Returns 0 with the name unchanged when memory fails.
int32_t MakeUniqueToolboxName(ToolboxRecord *t) {
  char *buffer = (char *)malloc(TOOLBOX_UNIQUE_BUFFER);
  if (!buffer) return 0;
  // A name from a file may be longer than the buffer: the number goes
  // after as much of it as fits.
  const int keep = TOOLBOX_UNIQUE_BUFFER - 16;
  int32_t result = 0;
  for (int32_t i = 1; i < INT32_MAX; i++) {
    snprintf(buffer, TOOLBOX_UNIQUE_BUFFER, "%.*s%3.3d", keep, t->name ? t->name : "", (int)i);
    if (!ToolboxNameInUse(buffer)) {
      result = SetToolboxName(t, buffer);
      break;
    }
  }
  free(buffer);
  return result;
}

// ---- Buttons ----

ToolboxButton *ToolboxButtonListTail(const ToolboxRecord *t) {
  // Follows previous to the end, which is button 0 of the display order, not the last button.
  ToolboxButton *b = t ? t->buttons : nullptr;
  while (b && b->previous) b = b->previous;
  return b;
}

ToolboxButton *ToolboxButtonAt(const ToolboxRecord *t, int32_t index) {
  if (index < 0) return nullptr;
  // Counts up from button 0 through next. An index past the last button runs off the list and
  // gives null, so callers may pass the index of an empty cell.
  ToolboxButton *b = ToolboxButtonListTail(t);
  for (; b && index > 0; index--) b = b->next;
  return b;
}

// Returns -1 for a button that names a toolbox but is not in its list, such as a fresh copy.
int32_t ToolboxButtonIndex(const ToolboxButton *b) {
  if (!b || !b->toolbox) return -1;
  int32_t i = 0;
  for (ToolboxButton *c = ToolboxButtonListTail(b->toolbox); c; c = c->next, i++)
    if (c == b) return i;
  return -1;
}

// The new button becomes the last in display order. Its texts are null and its cell is 0 until the
// caller fills them.
ToolboxButton *NewToolboxButton(ToolboxRecord *t) {
  ToolboxButton *b = (ToolboxButton *)calloc(1, sizeof *b);
  if (!b) return nullptr;
  b->up = 1;
  b->toolbox = t;
  b->previous = t->buttons;
  if (t->buttons) t->buttons->next = b;
  t->buttons = b;
  t->modified = 1;
  return b;
}

// Texts and cell are obtained before the button is linked, so a failure leaves the button list
// untouched. At worst the strip keeps an unused cell.
ToolboxButton *AddToolboxButton(ToolboxRecord *t) {
  char *texts[5];
  int ok = 1;
  for (char *&p : texts) {
    p = strdup("");
    ok = ok && p;
  }
  const int32_t cell = ok ? AddStripCell(t) : -1;
  ToolboxButton *b = cell >= 0 ? NewToolboxButton(t) : nullptr;
  if (!b) {
    for (char *p : texts) free(p);
    return nullptr;
  }
  b->linkedToolbox = texts[0];
  b->title = texts[1];
  b->spare = texts[2];
  b->leftCommand = texts[3];
  b->rightCommand = texts[4];
  b->cell = cell;
  RebuildToolboxBitmap(t);
  return b;
}

// ---- The strip ----

static DIBHeader *GreyStrip(int32_t cells, const ToolboxRecord *t) {
  DIBHeader *s = CreateDIB(cells * t->cellWidth, t->cellHeight, 24);
  if (s) FillDIB(s, TOOLBOX_CELL_GREY, TOOLBOX_CELL_GREY, TOOLBOX_CELL_GREY);
  return s;
}

// Returns the number of the new grey cell: with 3 cells in use it is 3 and the count becomes 4. A
// missing or non-24-bit strip is replaced by a single cell. On failure the old strip stays and -1
// is returned. The caller rebuilds the display bitmap.
int32_t AddStripCell(ToolboxRecord *t) {
  DIBHeader *s;
  if (t->strip && t->cellCount > 0 && DIBBitCount(t->strip) == 24)
    s = WidenDIB(t->strip, t->cellWidth, TOOLBOX_CELL_GREY, TOOLBOX_CELL_GREY, TOOLBOX_CELL_GREY);
  else
    s = GreyStrip(1, t), t->cellCount = 0;
  if (!s) return -1;
  free(t->strip);
  t->strip = s;
  return t->cellCount++;
}

// 1 when the toolbox's strip holds the cell wholly.
static int CellInStrip(const ToolboxRecord *t, int32_t cell) {
  // For cell 3 at a width of 24 the strip must be at least 96 pixels wide.
  return t && t->strip && DIBBitCount(t->strip) == 24 && cell >= 0 && t->cellWidth > 0 &&
         DIBHeight(t->strip) == t->cellHeight && (int64_t)(cell + 1) * t->cellWidth <= DIBWidth(t->strip);
}

// The caller frees the copy. Null also stands for a button whose cell is not in the strip, and
// SetButtonCellBitmap accepts that null and does nothing.
DIBHeader *CopyButtonCellBitmap(const ToolboxButton *b) {
  if (!b || !CellInStrip(b->toolbox, b->cell)) return nullptr;
  const ToolboxRecord *t = b->toolbox;
  DIBHeader *d = CreateDIB(t->cellWidth, t->cellHeight, 24);
  if (d) DIBBlt(d, 0, 0, t->cellWidth, t->cellHeight, t->strip, b->cell * t->cellWidth, 0);
  return d;
}

// One axis of the placement: target offset, source offset and length for a
// picture of n pixels in a cell of c.
static void CentreAxis(int32_t c, int32_t n, int32_t *to, int32_t *from, int32_t *len) {
  *len = n < c ? n : c;
  *to = n < c ? (c - n) / 2 : 0;
  *from = n > c ? (n - c) / 2 : 0;
}

void SetButtonCellBitmap(ToolboxButton *b, const DIBHeader *dib) {
  if (!b || !dib || DIBBitCount(dib) != 24 || !CellInStrip(b->toolbox, b->cell)) return;
  ToolboxRecord *t = b->toolbox;
  const int32_t x0 = b->cell * t->cellWidth;
  const IntRect cell = {x0, 0, x0 + t->cellWidth, t->cellHeight};
  // Greys the whole cell first, so that a smaller picture leaves no edge of the old one.
  SetDIBColorRect(t->strip, &cell, TOOLBOX_CELL_GREY, TOOLBOX_CELL_GREY, TOOLBOX_CELL_GREY);
  int32_t tx, sx, w, ty, sy, h;
  // A smaller picture is centred and a larger one cropped evenly. In a cell of 24, a width of 20
  // gives target 2, source 0, length 20; a width of 30 gives target 0, source 3, length 24.
  CentreAxis(t->cellWidth, DIBWidth(dib), &tx, &sx, &w);
  // Rows are placed from the top of the picture; the DIB counts upward.
  CentreAxis(t->cellHeight, DIBHeight(dib), &ty, &sy, &h);
  // Turns the top-based offsets into bottom-based ones. For a height of 21 in a cell of 24, ty is
  // 1 and the target row is 24 - 1 - 21 = 2, so the spare row lies below the picture.
  DIBBlt(t->strip, x0 + tx, t->cellHeight - ty - h, w, h, dib, sx, DIBHeight(dib) - sy - h);
}

// Drops the cells of removed buttons and renumbers the rest. Four cells with three buttons become
// three cells, cell 0 holding the last button's picture. A strip of exactly the right width is
// left alone, whatever its cell order.
int32_t PackToolboxStrip(ToolboxRecord *t) {
  const int32_t n = ToolboxButtonCount(t);
  if (n == 0) {
    free(t->strip);
    t->strip = nullptr;
    if (t->stripBitmap) DeleteObject(t->stripBitmap);
    t->stripBitmap = NULL;
    t->cellCount = 0;
    return 1;
  }
  if (t->strip && DIBWidth(t->strip) == (int64_t)n * t->cellWidth) return 1;
  if (t->strip && DIBBitCount(t->strip) != 24) return 0;
  // Without a strip (a file may hold buttons without one) the buttons get
  // grey cells.
  DIBHeader *s = GreyStrip(n, t);
  if (!s) return 0;
  // Cell 0 to the last button in display order, back to button 0.
  int32_t cell = 0;
  for (ToolboxButton *b = t->buttons; b; b = b->previous, cell++) {
    // Reads the old strip through the old cell number, so b->cell may change only after the copy
    // and the old strip must live until the loop ends.
    if (CellInStrip(t, b->cell))
      DIBBlt(s, cell * t->cellWidth, 0, t->cellWidth, t->cellHeight, t->strip, b->cell * t->cellWidth, 0);
    b->cell = cell;
  }
  free(t->strip);
  t->strip = s;
  t->cellCount = n;
  RebuildToolboxBitmap(t);
  return 1;
}

// Makes the bitmap painting uses from the strip and the current palette; without a strip the
// handle becomes null.
void RebuildToolboxBitmap(ToolboxRecord *t) {
  if (t->stripBitmap) DeleteObject(t->stripBitmap);
  t->stripBitmap = t->strip ? DIBToDisplayBitmap(t->strip, g_ViewportPalette) : NULL;
}

// ---- Copies of buttons ----

// Copies of the five texts of source into out; 0 (nothing kept) when
// memory fails.
static int CopyButtonTexts(const ToolboxButton *source, char *out[5]) {
  const char *texts[5] = {source->linkedToolbox, source->title, source->spare, source->leftCommand,
                          source->rightCommand};
  int ok = 1;
  for (int i = 0; i < 5; i++) {
    out[i] = strdup(texts[i] ? texts[i] : "");
    ok = ok && out[i];
  }
  if (!ok)
    for (int i = 0; i < 5; i++) free(out[i]);
  return ok;
}

// Flags, cell and toolbox are taken over and the texts duplicated, but the copy is in no list.
// Whoever inserts it must set the toolbox and a cell of its own.
ToolboxButton *CopyToolboxButton(const ToolboxButton *b) {
  ToolboxButton *c = (ToolboxButton *)malloc(sizeof *c);
  char *texts[5];
  if (!c || !CopyButtonTexts(b, texts)) {
    free(c);
    return nullptr;
  }
  *c = *b;
  c->next = c->previous = nullptr;
  c->linkedToolbox = texts[0];
  c->title = texts[1];
  c->spare = texts[2];
  c->leftCommand = texts[3];
  c->rightCommand = texts[4];
  return c;
}

ToolboxButton *InsertButtonCopy(ToolboxRecord *t, ToolboxButton *before, const ToolboxButton *source) {
  DIBHeader *picture = CopyButtonCellBitmap(source);
  ToolboxButton *c = CopyToolboxButton(source);
  const int32_t cell = c ? AddStripCell(t) : -1;
  if (cell < 0) {
    FreeToolboxButton(c);
    free(picture);
    return nullptr;
  }
  c->up = 1;
  c->toolbox = t;
  c->cell = cell;
  // The copy takes the index of before, and before moves one up: ahead of button 1 it becomes 1
  // and the old 1 becomes 2. If before is null or belongs to another toolbox, the copy goes last.
  if (before && before->toolbox == t) {
    c->next = before;
    c->previous = before->previous;
    if (before->previous) before->previous->next = c;
    before->previous = c;
  } else {
    c->previous = t->buttons;
    if (t->buttons) t->buttons->next = c;
    t->buttons = c;
  }
  // The source may come from a toolbox with other cell sizes; its picture is then centred or
  // cropped. Without a picture the new cell stays grey.
  SetButtonCellBitmap(c, picture);
  free(picture);
  RebuildToolboxBitmap(t);
  t->modified = 1;
  return c;
}

// The new texts are complete before an old one is freed, so a failure changes nothing. Marking the
// toolbox as modified is left to the caller.
int32_t ReplaceButtonContents(ToolboxButton *target, const ToolboxButton *source) {
  char *texts[5];
  if (!CopyButtonTexts(source, texts)) return 0;
  free(texts[0]);  // the target keeps its link
  char **mine[4] = {&target->title, &target->spare, &target->leftCommand, &target->rightCommand};
  for (int i = 0; i < 4; i++) {
    free(*mine[i]);
    *mine[i] = texts[i + 1];
  }
  DIBHeader *picture = CopyButtonCellBitmap(source);
  SetButtonCellBitmap(target, picture);
  free(picture);
  RebuildToolboxBitmap(target->toolbox);
  return 1;
}
