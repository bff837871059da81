// layer_commands.cpp: the quick layer chooser "QUICKLAYER" and the layer
// commands: set the current layer, move selected objects to a layer, hide,
// show, freeze and thaw layers or objects, and sort the table by name.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "document/document.h"
#include "document_internal.h"
#include "shell/command.h"
#include "shell/console.h"
#include "shell/mainwnd.h"

static const PL_DIALOG_ITEM s_QuickLayerItems[] = {
    {"LISTBOX", "", QUICKLAYER_LIST_ID,
     WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 7, 7, 93, 128},
    {"BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 7, 142, 42, 14},
    {"BUTTON", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 58, 142, 42,
     14}};
static const PL_DIALOG_TEMPLATE s_QuickLayerDialog = {
    QUICKLAYER_DIALOG, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 107, 163,
    "Set Current Layer", "MS Sans Serif", 8, NULL,
    (int)(sizeof s_QuickLayerItems / sizeof s_QuickLayerItems[0]), s_QuickLayerItems};

int32_t RegisterLayerDialog(void) { return PlatformRegisterDialog(&s_QuickLayerDialog) != 0; }

// The chooser's answer: the list's selection, -1 when nothing is selected.
static void EndWithSelection(HWND dlg) {
  const LRESULT sel = SendDlgItemMessageA(dlg, QUICKLAYER_LIST_ID, LB_GETCURSEL, 0, 0);
  EndDialog(dlg, sel < 0 ? -1 : (INT_PTR)sel);
}

static INT_PTR CALLBACK QuickLayerProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowTextA(dlg, (const char *)lp);
      CenterWindow(dlg);
      for (int32_t i = 0; i < LayerTable.count; i++)
        SendDlgItemMessageA(dlg, QUICKLAYER_LIST_ID, LB_ADDSTRING, 0, (LPARAM)LayerAt(i)->name);
      SendDlgItemMessageA(dlg, QUICKLAYER_LIST_ID, LB_SETCURSEL, (WPARAM)CurrentLayer, 0);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK ||
          (LOWORD(wp) == QUICKLAYER_LIST_ID && HIWORD(wp) == LBN_DBLCLK)) {
        EndWithSelection(dlg);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, -1);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

int32_t ChooseLayerDialog(const char *title) {
  const char *caption = title ? title : QUICKLAYER_DEFAULT_TITLE;
  const INT_PTR r = DialogBoxParamA(g_hInstance, QUICKLAYER_DIALOG, g_MainWindow, QuickLayerProc,
                                    (LPARAM)caption);
  return r >= 0 && r < LayerTable.count ? (int32_t)r : -1;
}

int32_t SetLayerCommand(void) {
  const int32_t i = ChooseLayerDialog("Set Current Layer");
  if (i < 0) return 0;
  LayerRecord *l = LayerAt(i);
  CurrentLayer = i;
  if (!l->visible) {
    l->visible = 1;
    RedrawDocumentViewports();
  }
  l->thawed = 1;
  ValidateLayers();
  g_ModelChanged = 1;
  return 1;
}

int32_t ChangeLayerCommand(void) {
  const int32_t i = ChooseLayerDialog("Pick layer for object");
  if (i < 0) return 0;
  for (ObjectHeader *h = FirstHeader; h; h = h->next)
    if (h->flags & HEADER_SELECTED) h->layer = i;
  g_ModelChanged = 1;
  ValidateLayers();
  RedrawDocumentViewports();
  return 1;
}

// Sets the word of every layer to value, and that of layer keep (when it
// is one) to 1.
static void SetAllLayers(size_t wordOffset, int32_t value, int32_t keep) {
  for (int32_t i = 0; i < LayerTable.count; i++) {
    int32_t *word = (int32_t *)((char *)LayerAt(i) + wordOffset);
    *word = i == keep ? 1 : value;
  }
}

int32_t FreezeAllCommand(void) {
  const int32_t i = ChooseLayerDialog("Choose the layer not to freeze");
  if (i < 0) return 0;
  SetAllLayers(offsetof(LayerRecord, thawed), 0, i);
  CurrentLayer = i;
  return 1;
}

int32_t ThawAllCommand(void) {
  SetAllLayers(offsetof(LayerRecord, thawed), 1, -1);
  return 1;
}

int32_t HideAllCommand(void) {
  const int32_t i = ChooseLayerDialog("Choose the layer not to hide");
  if (i < 0) return 0;
  SetAllLayers(offsetof(LayerRecord, visible), 0, i);
  CurrentLayer = i;
  RedrawDocumentViewports();
  return 1;
}

int32_t ShowAllCommand(void) {
  SetAllLayers(offsetof(LayerRecord, visible), 1, -1);
  RedrawDocumentViewports();
  return 1;
}

// Hide and Freeze: each selected object remembers its layer's name under
// the key and moves to the target layer, which is hidden (freeze: frozen,
// visible and grey).  The objects stay selected until ValidateLayers at the
// command's end.
static int32_t MoveSelectedToLayer(const char *key, const char *target, int32_t freeze) {
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    if (!(h->flags & HEADER_SELECTED)) continue;
    const LayerRecord *from = LayerAt(ObjectLayerIndex(h));
    ObjectUserData *d = FindOrAddUserData(h, key);
    if (!from || !d || !SetUserDataValue(d, from->name, (uint32_t)strlen(from->name) + 1)) {
      ConsolePrint("Error - out of memory remembering an object's layer.\n");
      return 0;
    }
    const int32_t t = FindOrAddLayer(target);
    if (t < 0) return 0;
    LayerRecord *l = LayerAt(t);
    if (freeze) {
      l->thawed = 0;
      l->visible = 1;
      SetGreyRgb(&l->color[0], &l->color[1], &l->color[2]);
    } else {
      l->visible = 0;
    }
    h->layer = t;
  }
  RedrawDocumentViewports();
  return 1;
}

// Show and Thaw: every object of the model carrying the key goes back to
// the layer it names (made again when it was deleted), which is shown.
// The value comes from model files too: only the bytes up to its first
// zero, and at most a layer name's length, are taken.
static int32_t RestoreRememberedLayers(const char *key) {
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    ObjectUserData *d = FindUserData(h, key);
    if (!d) continue;
    char name[LAYER_NAME_SIZE] = "";
    if (d->value) {
      size_t n = d->size < sizeof name - 1 ? d->size : sizeof name - 1;
      const void *zero = memchr(d->value, 0, n);
      if (zero) n = (size_t)((const char *)zero - (const char *)d->value);
      memcpy(name, d->value, n);
      name[n] = 0;
    }
    const int32_t t = FindOrAddLayer(name);
    if (t < 0) return 0;
    LayerAt(t)->visible = 1;
    h->layer = t;
    RemoveUserData(h, d);
  }
  RedrawDocumentViewports();
  return 1;
}

int32_t HideCommand(void) { return MoveSelectedToLayer(HIDE_PREV_LAYER_KEY, HIDDEN_LAYER_NAME, 0); }

int32_t ShowCommand(void) { return RestoreRememberedLayers(HIDE_PREV_LAYER_KEY); }

int32_t FreezeCommand(void) {
  return MoveSelectedToLayer(FREEZE_PREV_LAYER_KEY, FROZEN_LAYER_NAME, 1);
}

int32_t ThawCommand(void) { return RestoreRememberedLayers(FREEZE_PREV_LAYER_KEY); }

typedef struct SortedLayer {
  LayerRecord record;
  int32_t oldIndex;
} SortedLayer;

// Character by character in upper case; a prefix sorts first.
static int CompareLayerNames(const void *a, const void *b) {
  const unsigned char *p = (const unsigned char *)((const SortedLayer *)a)->record.name;
  const unsigned char *q = (const unsigned char *)((const SortedLayer *)b)->record.name;
  for (;; ++p, ++q) {
    const int d = toupper(*p) - toupper(*q);
    if (d || !*p) return d;
  }
}

static void RemapLayers(ObjectHeader *list, const int32_t *newIndex, int32_t count) {
  for (ObjectHeader *h = list; h; h = h->next)
    if (h->layer >= 0 && h->layer < count) h->layer = newIndex[h->layer];
}

int32_t SortLayersCommand(void) {
  const int32_t n = LayerTable.count;
  SortedLayer *copies = (SortedLayer *)malloc(sizeof *copies * (size_t)(n ? n : 1));
  int32_t *newIndex = (int32_t *)malloc(sizeof *newIndex * (size_t)(n ? n : 1));
  if (!copies || !newIndex) {
    free(copies);
    free(newIndex);
    ConsolePrint("Error - out of memory sorting layers.\n");
    return 0;
  }
  for (int32_t i = 0; i < n; i++) {
    copies[i].record = *LayerAt(i);
    copies[i].oldIndex = i;
  }
  qsort(copies, (size_t)n, sizeof *copies, CompareLayerNames);
  for (int32_t i = 0; i < n; i++) {
    *LayerAt(i) = copies[i].record;
    newIndex[copies[i].oldIndex] = i;
  }
  RemapLayers(FirstHeader, newIndex, n);
  RemapLayers(UndoHeader, newIndex, n);
  if (CurrentLayer >= 0 && CurrentLayer < n) CurrentLayer = newIndex[CurrentLayer];
  free(copies);
  free(newIndex);
  ConsolePrint("Sorted layers alphabetically.\n");
  return 1;
}
