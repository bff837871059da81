// metafile_output.cpp: the active viewport as a placeable Windows metafile:
// the sheet and resolution settings, the annotation font, the picture drawn
// by the objects' own GDI drawing into a metafile context, and the 22-byte
// placeable header in front of it.  The metafile records themselves are the
// platform's.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "display/display_list.h"
#include "display/objects.h"
#include "display/raster.h"
#include "display/view.h"
#include "display/viewport.h"
#include "document/layer.h"
#include "document/object.h"
#include "exchange/exchange_output.h"
#include "exchange/hardcopy.h"
#include "shell/console.h"
#include "shell/mainwnd.h"
#include "shell/prompt.h"

// Turns the active viewport into a metafile on disk and copies it behind a placeable header into
// the file the user picks. The settings here are shared state: the two setting commands change
// them, and the drawing commands read sheet, resolution and font from them. A drawing fits the
// viewport's shape into the sheet, builds a temporary output viewport around a metafile context,
// runs a table of pen passes over the object list and puts annotations on top. The extents
// computed for the picture must also reach the header, so they travel back to the command as
// results.
WmfSettings g_WmfSettings = {WMF_DEFAULT_SHEET_WIDTH, WMF_DEFAULT_SHEET_HEIGHT, WMF_DEFAULT_DPI, {}, 0.0};

// Returns 0 for null, for objects that are not points and for points without either key. A point
// carrying both keys counts as a dot, because that key is looked up first.
int32_t GetAnnotationUserData(ObjectHeader *h) {
  if (!h || h->classId != PointObjectClassId) return 0;
  if (FindUserData(h, ANNOTATE_DOT_KEY)) return ANNOTATION_DOT;
  if (FindUserData(h, ANNOTATE_ARROW_KEY)) return ANNOTATION_ARROW;
  return 0;
}

// A non-zero answer from a prompt ends the command with 0. Ranges are not checked here;
// WriteViewportMetafile refuses sizes and resolutions that are not positive.
int32_t SetWMFResCommand(void) {
  WmfSettings &s = g_WmfSettings;
  if (GetNumber("Sheet width in inches", 1, &s.sheetWidth) != 0) return 0;
  if (GetNumber("Sheet height in inches", 1, &s.sheetHeight) != 0) return 0;
  if (GetInteger("Target dots per inch", 1, &s.dotsPerInch) != 0) return 0;
  return 1;
}

int32_t SetWMFFontCommand(void) {
  WmfSettings &s = g_WmfSettings;
  CHOOSEFONT cf;
  memset(&cf, 0, sizeof cf);
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = g_MainWindow;
  cf.lpLogFont = &s.font;
  cf.Flags = CF_SCREENFONTS | CF_TTONLY | CF_FORCEFONTEXIST;
  // The current font is offered as the starting choice once a face name exists; before that the
  // structure holds no font to show.
  if (s.font.lfFaceName[0]) cf.Flags |= CF_INITTOLOGFONTSTRUCT;
  if (!ChooseFont(&cf)) return 0;
  // The chosen size is in tenths of a point: dots = tenths * dpi / 720.
  const int32_t dots = (int32_t)((int64_t)cf.iPointSize * s.dotsPerInch / 720);
  // A size of 12 points arrives as 120, so at 300 dpi this is 120 * 300 / 720 = 50 dots. The
  // 64-bit product keeps a large size times dpi from overflowing.
  s.fontHeightDots = dots;
  // A negative height asks GDI for the character height, without the internal leading.
  s.font.lfHeight = -dots;
  ConsolePrint("Using font %s set for %d dpi.\n", s.font.lfFaceName, (int)s.dotsPerInch);
  return 1;
}

// The pens and passes of one drawing.
struct WmfPass {
  // Compared directly with a 0 or 1 test in WmfDrawPass, so other values would match no object.
  int32_t points;     // 1: points that are not annotations, 0: every other object
  int32_t selected;   // -1 any, 0 unselected, 1 selected
  int32_t width;
  // Black wins over grey when both are set, because WmfDrawPass tests it first.
  int32_t grey;       // 1: (180, 180, 180); 0 with black set: black; else the layer colour
  int32_t black;
};

static const WmfPass k_WmfPasses[] = {{0, -1, 5, 0, 0}, {1, -1, 4, 0, 0}};
// Passes run in table order and later ones paint over earlier ones: unselected objects in grey
// come before selected objects in black.
static const WmfPass k_QwmfPasses[] = {
    {0, 0, 4, 1, 0}, {1, -1, 3, 1, 0}, {0, 1, 5, 0, 1}, {1, -1, 4, 0, 1}};

// The layer colour is read back from a pen made for the object, which is deleted here. Without a
// pen the cleared LOGPEN gives black.
static COLORREF WmfLayerColor(ObjectHeader *h) {
  HPEN pen = CreateObjectLayerPen(h);
  LOGPEN lp;
  memset(&lp, 0, sizeof lp);
  if (pen) {
    GetObject(pen, sizeof lp, &lp);
    DeleteObject(pen);
  }
  return lp.lopnColor;
}

static void WmfDrawObject(ObjectHeader *h, Viewport *out) {
  const ObjectClass *c = HeaderClass(h);
  if (c && c->DynamicDraw) c->DynamicDraw(h, out, NULL, NULL, NULL, 1, NULL);
}

static void WmfDrawPass(Viewport *out, const WmfPass &p) {
  HDC dc = out->windowDC;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    if (!ObjectLayerIsVisible(h)) continue;
    const int32_t isPoint = h->classId == PointObjectClassId;
    // Annotation points are left out of the passes, as WmfDrawAnnotations draws them later with
    // their own shapes.
    if (p.points != isPoint || (isPoint && GetAnnotationUserData(h))) continue;
    const int32_t selected = (h->flags & HEADER_SELECTED) != 0;
    if (p.selected >= 0 && selected != p.selected) continue;
    const COLORREF color = p.black ? RGB(0, 0, 0) : p.grey ? RGB(180, 180, 180) : WmfLayerColor(h);
    HPEN pen = CreatePen(PS_SOLID, p.width, color);
    HGDIOBJ old = SelectObject(dc, pen);
    // Points in layer colour get a white fill. The old brush is remembered so that it can be put
    // back after the object.
    HGDIOBJ oldBrush = p.points && !p.grey && !p.black ? SelectObject(dc, GetStockObject(WHITE_BRUSH)) : NULL;
    WmfDrawObject(h, out);
    if (oldBrush) SelectObject(dc, oldBrush);
    // The pen must leave the context before it is deleted, since GDI objects should not be deleted
    // while selected.
    SelectObject(dc, old);
    DeleteObject(pen);
  }
}

static int32_t WmfModelHasAnnotations(void) {
  for (ObjectHeader *h = FirstHeader; h; h = h->next)
    if (GetAnnotationUserData(h)) return 1;
  return 0;
}

// A dot label: a white disc, a black disc and the text in white, centred
// on the point; nothing when the point projects outside the picture.
static void WmfDrawDotLabel(ObjectHeader *h, Viewport *out, HFONT font, int32_t dpi) {
  const ObjectUserData *u = FindUserData(h, ANNOTATE_DOT_KEY);
  const PointObject *o = PointOf(h);
  if (!u || !o) return;
  int16_t px[2];
  if (!WorldToScreenPixel(o->point, px, out)) return;
  // The text is bounded by the value's size, never by a zero the file may
  // not have given.
  const char *text = (const char *)u->value;
  int32_t n = 0;
  while (text && (uint32_t)n < u->size && text[n]) n++;
  // The text is measured on a screen context with the same font, because a metafile context
  // records output and does not answer such queries.
  HDC screen = GetDC(NULL);
  HGDIOBJ oldScreenFont = SelectObject(screen, font);
  SIZE sz = {0, 0};
  GetTextExtentPoint32(screen, text ? text : "", n, &sz);
  SelectObject(screen, oldScreenFont);
  ReleaseDC(NULL, screen);
  // The larger side is used for both directions, so the discs are round whatever the length of the
  // text.
  const int32_t r = sz.cx > sz.cy ? sz.cx : sz.cy;
  HDC dc = out->windowDC;
  SetBkMode(dc, TRANSPARENT);
  IntRect box;
  RectAroundScreenPoint(px, r, r, dpi / 50, &box);
  SelectObject(dc, GetStockObject(WHITE_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  // The white disc goes first and the black one over it. At 600 dpi the white box is asked for
  // with 12 (600 / 50) and the black one with 2.
  Ellipse(dc, box.left, box.top, box.right, box.bottom);
  RectAroundScreenPoint(px, r, r, 2, &box);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Ellipse(dc, box.left, box.top, box.right, box.bottom);
  SetTextColor(dc, RGB(255, 255, 255));
  // TextOut places the top left corner, so half the extent is taken off: a 40 by 20 text at (100,
  // 100) starts at (80, 90).
  TextOut(dc, px[0] - sz.cx / 2, px[1] - sz.cy / 2, text ? text : "", n);
}

static void WmfDrawAnnotations(Viewport *out, int32_t dpi) {
  WmfSettings &s = g_WmfSettings;
  // Tested first so that a model without annotations does not bring up the font dialog.
  if (!WmfModelHasAnnotations()) return;
  if (!s.font.lfFaceName[0]) SetWMFFontCommand();
  // If there is still no face name after the dialog, the picture goes on without annotations.
  if (!s.font.lfFaceName[0]) return;
  HDC dc = out->windowDC;
  HFONT font = CreateFontIndirect(&s.font);
  HGDIOBJ oldFont = SelectObject(dc, font);
  HPEN arrowPen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    const int32_t kind = GetAnnotationUserData(h);
    if (kind == ANNOTATION_ARROW) {
      // Selected again for each arrow, because a dot label drawn in between leaves its own pen and
      // brush in the context.
      SelectObject(dc, arrowPen);
      SelectObject(dc, GetStockObject(BLACK_BRUSH));
      DrawAnnotateArrow(h, out, DRAW_WINDOW, s.fontHeightDots);
    } else if (kind == ANNOTATION_DOT) {
      WmfDrawDotLabel(h, out, font, dpi);
    }
  }
  SelectObject(dc, oldFont ? oldFont : GetStockObject(SYSTEM_FONT));
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  // Stock objects replace the font and arrow pen, so both can be deleted.
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DeleteObject(arrowPen);
  DeleteObject(font);
}

// Returns the closed metafile, which the caller must delete, or NULL. The extents are handed back
// as doubles, and WmfCommand cuts them to integers just as the window extent here does.
HMETAFILE WriteViewportMetafile(Viewport *vp, int32_t dpi, double sheetWidth, double sheetHeight,
                                double *xExtent, double *yExtent, const char *tempPath, int32_t grey) {
  // The negated comparisons also refuse a sheet size that is NaN.
  if (!vp || dpi <= 0 || !(sheetWidth > 0) || !(sheetHeight > 0) || !tempPath) return NULL;
  const double a = (double)vp->width / (double)vp->height, s = sheetWidth / sheetHeight;
  double xe, ye;
  // The side that limits the fit takes the full sheet. An 800 by 600 viewport on an 8 by 5 sheet
  // at 300 dpi has 1.6 > 1.33, so the height is 1500 and the width 2000. On 11 by 8.5 the width
  // leads: 3300 by 2475.
  if (s > a) {
    ye = dpi * sheetHeight;
    xe = ye * a;
  } else {
    xe = dpi * sheetWidth;
    ye = xe / a;
  }
  // The placeable header holds 16-bit extents and resolution.
  if (!(xe >= 1 && ye >= 1 && xe <= WMF_EXTENT_MAX && ye <= WMF_EXTENT_MAX) || dpi > WMF_DPI_MAX) return NULL;
  HDC dc = CreateMetaFile(tempPath);
  if (!dc) return NULL;
  // With this mode the window extent fixes the logical size of the picture, and the program
  // playing it can stretch it to its own viewport.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, (int)xe, (int)ye, NULL);
  Viewport *out = (Viewport *)calloc(1, sizeof(Viewport));
  if (!out) {
    // Closing turns the context into a metafile handle, which is what can then be deleted.
    DeleteMetaFile(CloseMetaFile(dc));
    return NULL;
  }
  CopyViewportView(out, vp);
  out->windowDC = dc;
  out->width = (int32_t)xe;
  out->height = (int32_t)ye;
  SetupViewportForOutput(out);
  // The scale has to be final before its reciprocal is taken, and both before the transforms are
  // set up from the viewport.
  out->scale *= AspectFitScale(vp->sizeX, vp->sizeY, out->sizeX, out->sizeY);
  out->unitsPerPixel = 1.0 / out->scale;
  SetupViewportTransforms(out);

  // These globals are changed for the drawing and must be put back before returning, or the
  // changed values would outlast this picture.
  const int32_t oldEllipse = g_GdiMarkerIsEllipse, oldHalf = g_GdiMarkerHalfSize, oldHard = g_HardCopyDrawing;
  g_GdiMarkerIsEllipse = 1;
  // Markers are larger above 300 dpi, where 4 dots would come out very small.
  g_GdiMarkerHalfSize = dpi <= 300 ? 4 : 9;
  g_HardCopyDrawing = 1;
  const WmfPass *passes = grey ? k_QwmfPasses : k_WmfPasses;
  const size_t n = grey ? sizeof k_QwmfPasses / sizeof *k_QwmfPasses : sizeof k_WmfPasses / sizeof *k_WmfPasses;
  for (size_t i = 0; i < n; i++) WmfDrawPass(out, passes[i]);
  WmfDrawAnnotations(out, dpi);
  g_GdiMarkerIsEllipse = oldEllipse;
  g_GdiMarkerHalfSize = oldHalf;
  g_HardCopyDrawing = oldHard;
  free(out);
  *xExtent = xe;
  *yExtent = ye;
  return CloseMetaFile(dc);
}

// XORs the ten header words that precede the checksum. Zero fields add nothing, so the key halves,
// extents and dpi decide it; 3300, 2475 and 300 together contribute 0x0463.
uint16_t PlaceableMetafileChecksum(int32_t xExtent, int32_t yExtent, int32_t dpi) {
  const uint16_t words[10] = {(uint16_t)(WMF_PLACEABLE_KEY & 0xFFFF), (uint16_t)(WMF_PLACEABLE_KEY >> 16), 0, 0, 0,
                              (uint16_t)xExtent, (uint16_t)yExtent, (uint16_t)dpi, 0, 0};
  uint16_t sum = 0;
  for (uint16_t w : words) sum ^= w;
  return sum;
}

// Writes the low byte first whatever the byte order of the machine: 3300 becomes E4 0C. Bits above
// 16 are dropped, so callers check ranges beforehand.
static int32_t WmfPut16(ExchangeOutput *out, uint32_t v) {
  const uint8_t b[2] = {(uint8_t)v, (uint8_t)(v >> 8)};
  return ExchangeWrite(out, b, 2);
}

int32_t WritePlaceableMetafile(const char *tempPath, const char *path, int32_t xExtent, int32_t yExtent,
                               int32_t dpi) {
  if (xExtent <= 0 || yExtent <= 0 || xExtent > WMF_EXTENT_MAX || yExtent > WMF_EXTENT_MAX || dpi <= 0 ||
      dpi > WMF_DPI_MAX)
    return 0;
  // The input is opened first, so a missing temporary file fails before the target is touched.
  FILE *in = fopen(tempPath, "rb");
  if (!in) return 0;
  ExchangeOutput out;
  if (!OpenExchangeOutput(&out, path)) {
    fclose(in);
    return 0;
  }
  // Eleven 16-bit words make the 22 bytes. Their order must agree with PlaceableMetafileChecksum.
  WmfPut16(&out, WMF_PLACEABLE_KEY & 0xFFFF);
  WmfPut16(&out, WMF_PLACEABLE_KEY >> 16);
  WmfPut16(&out, 0);  // metafile handle
  WmfPut16(&out, 0);  // left
  WmfPut16(&out, 0);  // top
  WmfPut16(&out, (uint32_t)xExtent);
  WmfPut16(&out, (uint32_t)yExtent);
  WmfPut16(&out, (uint32_t)dpi);
  WmfPut16(&out, 0);  // reserved, 32 bits
  WmfPut16(&out, 0);
  WmfPut16(&out, PlaceableMetafileChecksum(xExtent, yExtent, dpi));
  static char block[WMF_COPY_BLOCK];
  size_t got;
  while ((got = fread(block, 1, sizeof block, in)) > 0) ExchangeWrite(&out, block, got);
  // fread returns 0 both at the end and on an error, so a read error is passed on through the
  // output's failed flag before closing.
  if (ferror(in)) out.failed = 1;
  fclose(in);
  return CloseExchangeOutput(&out, 1);
}

// WMF and QWMF: the picture in a temporary file from mkstemp, then the
// target chosen with the Save As dialog.
static int32_t WmfCommand(int32_t grey) {
  WmfSettings &s = g_WmfSettings;
  // mkstemp writes the chosen name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char temp[] = "/tmp/zt_wmf_XXXXXX";
  const int fd = mkstemp(temp);
  if (fd < 0) return 0;
  // Just the name is needed from here on, since CreateMetaFile opens the file by path.
  close(fd);
  double xe = 0, ye = 0;
  HMETAFILE mf = WriteViewportMetafile(g_ActiveViewport, s.dotsPerInch, s.sheetWidth, s.sheetHeight, &xe, &ye,
                                       temp, grey);
  if (!mf) {
    unlink(temp);
    return 0;
  }
  // Frees the handle; the disk file remains and is copied from below.
  DeleteMetaFile(mf);
  char name[WMF_NAME_BUFFER] = "";
  OPENFILENAME ofn;
  memset(&ofn, 0, sizeof ofn);
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = g_MainWindow;
  // The filter list ends with two zero bytes: the one written here and the literal's own
  // terminator.
  ofn.lpstrFilter = "Windows Metafile\0*.wmf\0";
  ofn.lpstrFile = name;
  ofn.nMaxFile = sizeof name;
  ofn.lpstrTitle = "Choose a filename for wmf";
  ofn.lpstrDefExt = "WMF";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
  const int32_t chosen = GetSaveFileName(&ofn) ? 1 : 0;
  if (chosen) WritePlaceableMetafile(temp, name, (int32_t)xe, (int32_t)ye, s.dotsPerInch);
  // The temporary file goes whether or not a target was chosen.
  unlink(temp);
  return chosen;
}

int32_t WMFCommand(void) { return WmfCommand(0); }
int32_t QWMFCommand(void) { return WmfCommand(1); }
