// object_attributes.cpp: the "Set Object Attributes" dialog of the Texture
// command.  It shows the first selected object's render attributes and
// gives all selected objects the same ones on OK; it redraws nothing and
// records no undo step.
#include "render/object_attributes.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "display/bitmap_files.h"
#include "display/color_chooser.h"
#include "display/input.h"
#include "display/palette.h"
#include "document/object.h"
#include "shell/app.h"
#include "shell/mainwnd.h"
#include "shell/token.h"

// Runs a modal dialog that edits one set of render attributes and copies it to each selected
// object on OK. Colour, shine and transparency live in these globals while the dialog is open,
// whereas the two file names live only in their edit fields until OK reads them. Opening loads
// everything from the first selected object, the buttons change the colour or fill a field, and
// Cancel leaves the objects untouched. Each object owns its file name strings, so applying frees
// the old ones and gives each object fresh copies.
uint8_t g_AttributeColor[3] = {255, 255, 255};
int32_t g_AttributeShine;
int32_t g_AttributeTransparency;

#define OA_ITEM (WS_CHILD | WS_VISIBLE | WS_TABSTOP)
#define OA_LABEL(text, x, y, w) {"STATIC", text, 0xFFFF, WS_CHILD | WS_VISIBLE | SS_LEFT, x, y, w, 10}
#define OA_EDIT(id, x, y, w) {"EDIT", "", id, OA_ITEM | WS_BORDER | ES_AUTOHSCROLL, x, y, w, 12}

static const PL_DIALOG_ITEM s_AttributeItems[] = {
    {"BUTTON", "Color", 0xFFFF, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 7, 4, 60, 30},
    {"BUTTON", "", OA_COLOR, OA_ITEM | BS_OWNERDRAW, 20, 15, 30, 14},
    OA_LABEL("Shine:", 76, 10, 30), OA_EDIT(OA_SHINE, 110, 8, 40),
    {"BUTTON", "Texture:", OA_TEXTURE_BUTTON, OA_ITEM | BS_PUSHBUTTON, 7, 40, 40, 14},
    OA_EDIT(OA_TEXTURE, 52, 41, 150),
    {"BUTTON", "Bump:", OA_BUMP_BUTTON, OA_ITEM | BS_PUSHBUTTON, 7, 58, 40, 14},
    OA_EDIT(OA_BUMP, 52, 59, 150),
    OA_LABEL("Transparency:", 7, 79, 50), OA_EDIT(OA_TRANSPARENCY, 60, 77, 40),
    {"BUTTON", "OK", IDOK, OA_ITEM | BS_DEFPUSHBUTTON, 110, 96, 40, 14},
    {"BUTTON", "Cancel", IDCANCEL, OA_ITEM | BS_PUSHBUTTON, 160, 96, 40, 14},
};

// The item count is computed from the table, so a row can be added there without a change here.
static const PL_DIALOG_TEMPLATE s_AttributeDialog = {
    OBJECT_ATTRIBUTES_DIALOG, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 210, 116,
    "Set Object Attributes", "MS Sans Serif", 8, NULL,
    (int)(sizeof s_AttributeItems / sizeof s_AttributeItems[0]), s_AttributeItems};

int32_t RegisterObjectAttributesDialog(void) { return PlatformRegisterDialog(&s_AttributeDialog); }

static ObjectHeader *FirstSelected(void) {
  for (ObjectHeader *h = FirstHeader; h; h = h->next)
    if (h->flags & HEADER_SELECTED) return h;
  return NULL;
}

static void InitAttributes(HWND dlg) {
  CenterWindow(dlg);
  // With nothing selected there is nothing to load, and the dialog ends with 0 during its own
  // initialisation.
  ObjectHeader *h = CountSelectedObjects() > 0 ? FirstSelected() : NULL;
  if (!h) {
    EndDialog(dlg, 0);
    return;
  }
  g_AttributeShine = h->shine;
  SetDlgItemInt(dlg, OA_SHINE, (UINT)h->shine, FALSE);
  memcpy(g_AttributeColor, h->color, sizeof g_AttributeColor);
  // "None" stands for a missing file name, and FileField turns it back into null, so pressing OK
  // without a change does not create a file called None.
  SetDlgItemTextA(dlg, OA_TEXTURE, h->textureFile ? h->textureFile : "None");
  SetDlgItemTextA(dlg, OA_BUMP, h->bumpFile ? h->bumpFile : "None");
  g_AttributeTransparency = (int32_t)h->transparency;
  SetDlgItemInt(dlg, OA_TRANSPARENCY, (UINT)h->transparency, FALSE);
}

// A field read into text (OA_FIELD_CHARS characters at most).
static void ReadField(HWND dlg, int32_t id, char text[OA_FIELD_CHARS + 1]) {
  // The text is emptied first so that a failed read yields an empty string and not stack contents.
  text[0] = 0;
  GetDlgItemTextA(dlg, id, text, OA_FIELD_CHARS + 1);
  text[OA_FIELD_CHARS] = 0;
}

// The field's one number into *value; anything else keeps it.
static void ReadNumberField(HWND dlg, int32_t id, int32_t *value) {
  char text[OA_FIELD_CHARS + 1];
  ReadField(dlg, id, text);
  int v;
  // Only leading digits matter: "12abc" gives 12, while "abc" or an empty field leaves the value
  // loaded from the object.
  if (sscanf(text, "%d", &v) == 1) *value = v;
}

// A copy of the file name of the field; null for "none" in any case, an
// empty field or when memory fails.
static char *FileField(HWND dlg, int32_t id) {
  char text[OA_FIELD_CHARS + 1];
  ReadField(dlg, id, text);
  if (!text[0] || CompareNoCase(text, "none") == 0) return NULL;
  const size_t n = strlen(text) + 1;
  char *copy = (char *)malloc(n);
  if (copy) memcpy(copy, text, n);
  return copy;
}

// A copy of the string, or null.
static char *CopyText(const char *s) {
  if (!s) return NULL;
  const size_t n = strlen(s) + 1;
  char *copy = (char *)malloc(n);
  if (copy) memcpy(copy, s, n);
  return copy;
}

// The fields are read once, before the loop, so each selected object gets the same values. The two
// strings read here are templates, freed at the end; the objects receive copies.
static void ApplyAttributes(HWND dlg) {
  ReadNumberField(dlg, OA_SHINE, &g_AttributeShine);
  ReadNumberField(dlg, OA_TRANSPARENCY, &g_AttributeTransparency);
  char *texture = FileField(dlg, OA_TEXTURE);
  char *bump = FileField(dlg, OA_BUMP);
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    if (!(h->flags & HEADER_SELECTED)) continue;
    // Only the low byte is stored, so an entry of 300 becomes 44.
    h->shine = (uint8_t)(g_AttributeShine & 0xFF);
    memcpy(h->color, g_AttributeColor, sizeof h->color);
    h->transparency = (uint32_t)g_AttributeTransparency;
    // The old names must come from malloc, as the copies made here do. Sharing one string between
    // objects would free it twice on the next OK.
    free(h->textureFile);
    free(h->bumpFile);
    h->textureFile = CopyText(texture);
    h->bumpFile = CopyText(bump);
  }
  free(texture);
  free(bump);
}

static void DrawColorButton(const DRAWITEMSTRUCT *di) {
  // old stays null when there is no viewport palette, and the last line then selects the stock
  // palette instead.
  HPALETTE old = NULL;
  if (g_ViewportPalette) {
    old = SelectPalette(di->hDC, g_ViewportPalette, FALSE);
    RealizePalette(di->hDC);
  }
  RECT r = di->rcItem;
  // The fill reaches two pixels past the item on each side, covering the button's edge.
  InflateRect(&r, 2, 2);
  // PALETTERGB picks the nearest entry of the palette realized above on a palette display; a plain
  // RGB value could be dithered.
  HBRUSH brush = CreateSolidBrush(PALETTERGB(g_AttributeColor[0], g_AttributeColor[1], g_AttributeColor[2]));
  if (brush) {
    FillRect(di->hDC, &r, brush);
    DeleteObject(brush);
  }
  SelectPalette(di->hDC, old ? old : (HPALETTE)GetStockObject(DEFAULT_PALETTE), FALSE);
}

// "Texture:" and "Bump:": a bitmap file into the field beside the button.
static void ChooseFileInto(HWND dlg, const char *title, int32_t field) {
  char name[BITMAP_NAME_SIZE];
  name[0] = 0;
  // When no file is chosen the field keeps its text.
  if (ChooseBitmapFile(title, dlg, name)) SetDlgItemTextA(dlg, field, name);
}

INT_PTR CALLBACK ObjectAttributesDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      InitAttributes(dlg);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK:
          ApplyAttributes(dlg);
          EndDialog(dlg, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dlg, 0);
          return TRUE;
        case OA_COLOR:
          // An owner-drawn button can send notifications other than a click, and those must not
          // open the chooser.
          if (GetCommandNotifyCode(wp, lp) != BN_CLICKED) return FALSE;
          // The chooser writes straight into the global. Cancel need not put it back, because
          // opening the dialog again reloads it from the selected object.
          if (ChooseColorBytes(dlg, &g_AttributeColor[0], &g_AttributeColor[1], &g_AttributeColor[2]))
            InvalidateRect(GetDlgItem(dlg, OA_COLOR), NULL, FALSE);
          return TRUE;
        case OA_TEXTURE_BUTTON:
          ChooseFileInto(dlg, "Choose a texture bitmap", OA_TEXTURE);
          return TRUE;
        case OA_BUMP_BUTTON:
          ChooseFileInto(dlg, "Choose a bump map", OA_BUMP);
          return TRUE;
      }
      return FALSE;
    case WM_DRAWITEM:
      if (wp == OA_COLOR) {
        DrawColorButton((const DRAWITEMSTRUCT *)lp);
        return TRUE;
      }
      return FALSE;
    case WM_QUERYNEWPALETTE: {
      const UINT changed = RealizePaletteOnWindow(dlg, g_ViewportPalette);
      if (changed) InvalidateRect(dlg, NULL, TRUE);
      // The message's result is the number of palette entries that changed, so the same value
      // decides the repaint and is returned.
      return (INT_PTR)changed;
    }
    case WM_PALETTECHANGED:
      // wp names the window that caused the change. Ignoring our own changes keeps the dialog from
      // repainting in answer to itself.
      if ((HWND)wp != dlg) InvalidateRect(dlg, NULL, TRUE);
      return FALSE;
  }
  return FALSE;
}

// The command returns 1 after Cancel as well; the dialog's result is not passed on.
int32_t TextureCommand(void) {
  DialogBoxParamA(g_hInstance, OBJECT_ATTRIBUTES_DIALOG, g_MainWindow, ObjectAttributesDlgProc, 0);
  return 1;
}
