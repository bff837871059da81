// pl_printer.cpp: the PDF file printer: a recording context whose pages
// become PDF content streams (lines, polylines, polygons, rectangles,
// ellipses, text in Helvetica and inline RGB pictures, in device pixels
// under one page transform), the document calls, the profile entry that
// names the printer, and the print dialog.  Not the metafile contexts.
#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <new>
#include <string>
#include <vector>

#include "pl_internal.h"
#include "pl_outfile.h"

namespace {

// Drawing calls on a printer context become PDF operators, appended as text to the page being
// drawn, and the document calls turn the collected pages into one file. The state is a PdfDoc held
// in the context's rec_data, which the recorder callbacks and the document calls share. The calls
// go StartDocA, StartPage, drawing, EndPage, EndDoc; drawing outside a page leaves nothing behind.
// The file is built in memory and written by EndDoc. PrintDlgA fills in the caller's printer
// memory and can create such a context itself.
const double kLetterWidthInches = 8.5, kLetterHeightInches = 11.0;
const double kPointsPerInch = 72.0;
// The four Bezier arcs of an ellipse: control distance over the radius.
const double kEllipseKappa = 0.5522847498;

// The flags form a small state machine: inPage is set only while inDoc is set, and aborted, set
// when the abort procedure returns zero, blocks further pages and makes EndDoc write nothing.
// StartDocA clears aborted; the abort procedure itself stays from one document to the next.
struct PdfDoc {
  int dpi;
  int inDoc = 0, inPage = 0, aborted = 0;
  std::string file;
  std::vector<std::string> pages;  // finished content streams
  std::string page;                // the one being drawn
  ABORTPROC abort = NULL;
};

// The cast is unchecked, so use this only where the context is known to have kPdfRecorder as its
// recorder; PrinterDoc is the checked way in for handles from callers.
PdfDoc *Doc(PlDC *d) { return (PdfDoc *)d->rec_data; }

// Numbers with at most three decimals and no trailing zeros, the same
// bytes for the same value on every run.
std::string Num(double v) {
  char b[64];
  snprintf(b, sizeof b, "%.3f", v);
  // Zeros are stripped from the end only as far as the decimal point, so the zeros of a whole
  // number survive: 100 prints as "100.000", becomes "100." and then "100"; 0.5 goes from "0.500"
  // to "0.5".
  char *e = b + strlen(b) - 1;
  while (e > b && *e == '0') *e-- = 0;
  if (*e == '.') *e = 0;
  // A tiny negative such as -0.0001 prints as "-0.000" and is cut to "-0"; it must give the same
  // bytes as zero.
  if (!strcmp(b, "-0")) return "0";
  return b;
}

// The one gate for page content: without an open page the operators are dropped, so the drawing
// callbacks need no check of their own.
void Put(PdfDoc *p, const std::string &s) {
  if (p->inPage) p->page += s;
}

// PDF wants each channel from 0 to 1, so 128 becomes 128 / 255, written 0.502.
std::string Rgb(COLORREF c) {
  return Num(GetRValue(c) / 255.0) + " " + Num(GetGValue(c) / 255.0) + " " + Num(GetBValue(c) / 255.0);
}

// The pen's colour and width; false for no pen.
bool StrokeSetup(PlDC *d, std::string *out) {
  if (!d->pen || d->pen->pen_style == PS_NULL) return false;
  // Width 0 is raised to one device pixel, because PDF takes a zero width as the thinnest line the
  // output device can draw.
  const int w = d->pen->pen_width > 0 ? d->pen->pen_width : 1;
  *out = Rgb(d->pen->color) + " RG " + Num(w) + " w ";
  return true;
}

// False for no brush. Brush styles other than BS_NULL all come out as a solid fill in the brush's
// colour.
bool FillSetup(PlDC *d, std::string *out) {
  if (!d->brush || d->brush->brush_style == BS_NULL) return false;
  *out = Rgb(d->brush->color) + " rg ";
  return true;
}

// Paints a path just built: fill with the brush, stroke with the pen.
void Paint(PlDC *d, const std::string &path, bool closed) {
  std::string stroke, fill;
  const bool s = StrokeSetup(d, &stroke);
  // An open path is stroked but never filled, whatever brush is selected.
  const bool f = closed && FillSetup(d, &fill);
  if (!s && !f) return;
  // The colours and width go before the path because PDF allows no such operators between building
  // a path and painting it. B fills and strokes, f only fills, S only strokes.
  Put(Doc(d), stroke + fill + path + (s && f ? "B\n" : f ? "f\n" : "S\n"));
}

// Nothing to record: PdfLineTo receives both ends of each line.
void PdfMoveTo(PlDC *, int, int) {}

void PdfLineTo(PlDC *d, int x0, int y0, int x1, int y1) {
  Paint(d, Num(x0) + " " + Num(y0) + " m " + Num(x1) + " " + Num(y1) + " l ", false);
}

// Needs at least one point, since p[0] is read before the loop. A closed shape ends with h, which
// joins the last point to the first, and may then be filled.
void PdfPoly(PlDC *d, const POINT *p, int n, int closed) {
  std::string path = Num(p[0].x) + " " + Num(p[0].y) + " m ";
  for (int i = 1; i < n; ++i) path += Num(p[i].x) + " " + Num(p[i].y) + " l ";
  if (closed) path += "h ";
  Paint(d, path, closed != 0);
}

void PdfShape(PlDC *d, int l, int t, int r, int b, int ellipse) {
  if (!ellipse) {
    // The re operator takes a corner and a size, not two corners: 10, 20, 110, 70 becomes "10 20
    // 100 50 re".
    Paint(d, Num(l) + " " + Num(t) + " " + Num(r - l) + " " + Num(b - t) + " re ", true);
    return;
  }
  // The halves are taken in floating point, so an odd width keeps its centre between two pixels.
  // For 10, 20, 110, 70 the centre is 60, 45, the radii are 50 and 25, and the control distances
  // 27.614 and 13.807.
  const double cx = (l + r) / 2.0, cy = (t + b) / 2.0, rx = (r - l) / 2.0, ry = (b - t) / 2.0;
  const double kx = rx * kEllipseKappa, ky = ry * kEllipseKappa;
  auto pt = [](double x, double y) { return Num(x) + " " + Num(y) + " "; };
  // Starts at the rightmost point; each c below takes two control points and an end point, passing
  // the bottom, the left and the top (y runs down) and returning to the start.
  std::string path = pt(cx + rx, cy) + "m ";
  path += pt(cx + rx, cy + ky) + pt(cx + kx, cy + ry) + pt(cx, cy + ry) + "c ";
  path += pt(cx - kx, cy + ry) + pt(cx - rx, cy + ky) + pt(cx - rx, cy) + "c ";
  path += pt(cx - rx, cy - ky) + pt(cx - kx, cy - ry) + pt(cx, cy - ry) + "c ";
  path += pt(cx + kx, cy - ry) + pt(cx + rx, cy - ky) + pt(cx + rx, cy) + "c h ";
  Paint(d, path, true);
}

// Text in Helvetica at the font's height, its top at y, as GDI places it.
void PdfText(PlDC *d, int x, int y, const char *s, int n) {
  int height = 12;
  if (d->font) {
    // The sign of lfHeight is ignored and only its size is used, so -16 and 16 give the same text;
    // 0 or no font gives 12. The baseline is put at 0.8 of the height below y: height 20 at y 100
    // puts it at 116.
    const LONG h = d->font->logfont.lfHeight;
    height = h < 0 ? (int)-h : h > 0 ? (int)h : 12;
  }
  std::string text;
  for (int i = 0; i < n; ++i) {
    const unsigned char c = (unsigned char)s[i];
    // Parentheses delimit a PDF string and the backslash escapes, so all three need a backslash in
    // front. Bytes outside 32 to 126 are left out, and the text closes up over them.
    if (c == '(' || c == ')' || c == '\\') text += '\\';
    if (c >= 32 && c < 127) text += (char)c;
  }
  // The page is flipped for the pixels; the text is flipped back.
  Put(Doc(d), "BT " + Rgb(d->text_color) + " rg /F1 " + Num(height) + " Tf 1 0 0 -1 " + Num(x) + " " +
                  Num(y + height * 0.8) + " Tm (" + text + ") Tj ET\n");
}

// A pixel is a filled square of one unit. Its colour stays set afterwards, which does no harm
// because each later fill sets its own.
void PdfPixel(PlDC *d, int x, int y, COLORREF c) {
  Put(Doc(d), Rgb(c) + " rg " + Num(x) + " " + Num(y) + " 1 1 re f\n");
}

// An inline RGB image, rows top-down, in hexadecimal: the unit square is
// placed on the rectangle, upright on the flipped page.
void PdfImage(PlDC *d, int x, int y, int w, int h, const uint8_t *rgb, int sw, int sh) {
  PdfDoc *p = Doc(d);
  if (!p->inPage || sw < 1 || sh < 1) return;
  static const char kHex[] = "0123456789abcdef";
  // Widened before multiplying, so that a large picture does not overflow int. Three bytes a
  // pixel, with no padding between rows.
  const size_t n = (size_t)sw * (size_t)sh * 3;
  std::string data;
  // Two digits a byte and one line break per 32 bytes, which keeps the lines at 64 digits.
  data.reserve(2 * n + n / 32 + 2);
  for (size_t i = 0; i < n; ++i) {
    data += kHex[rgb[i] >> 4];
    data += kHex[rgb[i] & 15];
    if (i % 32 == 31) data += '\n';
  }
  // PDF puts a picture's top row at y = 1 of the unit square. For x 10, y 20, w 100, h 50 the
  // matrix is "100 0 0 -50 10 70", which takes y = 1 to 20 and y = 0 to 70. The q and Q keep this
  // matrix from later drawing, and > ends the hexadecimal data.
  Put(p, "q " + Num(w) + " 0 0 " + Num(-h) + " " + Num(x) + " " + Num(y + h) + " cm\nBI /W " + std::to_string(sw) +
             " /H " + std::to_string(sh) + " /CS /RGB /BPC 8 /F /AHx ID\n" + data + ">\nEI Q\n");
}

// The three callbacks do nothing because pen, brush, font and text colour are read from the
// context at each drawing call.
void PdfSelect(PlDC *, PlGdiObj *) {}
void PdfState(PlDC *) {}
void PdfDeleted(PlDC *, PlGdiObj *) {}

// Returns 1 with the value set, or 0 with it untouched for an index not answered here. The page
// size follows the resolution: 300 dpi would give 2550 by 3300 pixels.
int PdfCaps(PlDC *d, int index, int *value) {
  const int dpi = Doc(d)->dpi;
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: *value = dpi; return 1;
    case HORZRES:
    case PHYSICALWIDTH: *value = (int)(kLetterWidthInches * dpi); return 1;
    case VERTRES:
    case PHYSICALHEIGHT: *value = (int)(kLetterHeightInches * dpi); return 1;
    case BITSPIXEL: *value = 24; return 1;
    default: return 0;
  }
}

// Frees the document with its context. A document that EndDoc has not finished is lost, with no
// file written.
void PdfDestroy(PlDC *d) {
  delete Doc(d);
  d->rec_data = NULL;
}

// The initialisers are positional and must keep the order of PlRecorder's fields. The table's
// address also marks a context as a printer, which PrinterDoc tests.
const PlRecorder kPdfRecorder = {PdfMoveTo, PdfLineTo, PdfPoly,    PdfShape, PdfText,    PdfPixel,
                                 PdfSelect, PdfState,  PdfDeleted, PdfCaps,  PdfDestroy, PdfImage};

PdfDoc *PrinterDoc(HDC h) {
  PlDC *d = pl_dc(h);
  return d && d->rec == &kPdfRecorder ? Doc(d) : NULL;
}

// The whole file: catalog, page tree, pages with their streams, the font,
// the cross-reference table and the trailer; no dates.
std::string PdfFile(const PdfDoc *p) {
  // At 300 dpi this is 72 / 300 = 0.24 points a pixel; the page box is 612 by 792 points at any
  // resolution.
  const double scale = kPointsPerInch / p->dpi;
  const std::string w = Num(kLetterWidthInches * kPointsPerInch), h = Num(kLetterHeightInches * kPointsPerInch);
  const size_t n = p->pages.size();
  std::vector<std::string> objs;  // object i + 1
  std::string kids;
  // Objects 1 to 3 are the catalog, the page tree and the font; page i is object 4 + 2i and its
  // stream 5 + 2i, so the second page is 6 and 7. The push_back calls below must keep this order,
  // or the references point at the wrong objects.
  for (size_t i = 0; i < n; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  objs.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objs.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
  objs.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (size_t i = 0; i < n; ++i) {
    objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h +
                   "] /Resources << /Font << /F1 3 0 R >> >> /Contents " + std::to_string(5 + 2 * i) + " 0 R >>");
    // Device pixels, y down, onto points, y up.
    const std::string body = Num(scale) + " 0 0 " + Num(-scale) + " 0 " + h + " cm 1 J 1 j\n" + p->pages[i];
    objs.push_back("<< /Length " + std::to_string(body.size()) + " >>\nstream\n" + body + "endstream");
  }
  std::string out = "%PDF-1.4\n";
  std::vector<size_t> at;
  for (size_t i = 0; i < objs.size(); ++i) {
    // The cross-reference table needs each object's byte offset, so it is taken just before the
    // object is appended.
    at.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objs.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t a : at) {
    char line[32];
    // Each entry must be exactly 20 bytes, counting the space and line feed at its end, since
    // readers find entries by multiplying.
    snprintf(line, sizeof line, "%010zu 00000 n \n", a);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objs.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// A name that gives a file in the current folder: no folder separators,
// not empty, not "." or "..".
bool UsableDocName(const char *name) {
  return name && name[0] && !strchr(name, '/') && strcmp(name, ".") && strcmp(name, "..");
}

}  // namespace

HDC pl_printer_create_dc(const void *devmode) {
  PdfDoc *p = new (std::nothrow) PdfDoc();
  if (!p) return NULL;
  p->dpi = PL_PRINTER_DPI;
  const DEVMODEA *dm = (const DEVMODEA *)devmode;
  // Only the exact high value changes the resolution; any other quality, or no device mode, keeps
  // the default.
  if (dm && (dm->dmFields & DM_PRINTQUALITY) && dm->dmPrintQuality == PL_PRINTER_HIGH_DPI)
    p->dpi = PL_PRINTER_HIGH_DPI;
  // On success the context owns p and PdfDestroy frees it; on failure it is still ours to delete.
  HDC dc = pl_dc_new_recording(&kPdfRecorder, p);
  if (!dc) delete p;
  return dc;
}

// Refuses a second document on the same context. The name "Report" gives "Report.pdf"; the file is
// not opened until EndDoc.
int StartDocA(HDC h, const DOCINFOA *di) {
  PdfDoc *p = PrinterDoc(h);
  if (!p || p->inDoc || !di || !UsableDocName(di->lpszDocName)) return SP_ERROR;
  p->file = std::string(di->lpszDocName) + ".pdf";
  p->inDoc = 1;
  p->aborted = 0;
  p->pages.clear();
  return 1;
}

int StartPage(HDC h) {
  PdfDoc *p = PrinterDoc(h);
  if (!p || !p->inDoc || p->inPage || p->aborted) return SP_ERROR;
  p->inPage = 1;
  p->page.clear();
  return 1;
}

int EndPage(HDC h) {
  PdfDoc *p = PrinterDoc(h);
  if (!p || !p->inPage) return SP_ERROR;
  p->inPage = 0;
  p->pages.push_back(p->page);
  p->page.clear();
  // Asked after the page is stored. A zero answer does not remove the pages, but aborted keeps
  // EndDoc from writing them.
  if (p->abort && !p->abort(h, 0)) {
    p->aborted = 1;
    return SP_ERROR;
  }
  return 1;
}

// Succeeds even with no document open. An EndDoc after it finds inDoc clear and returns SP_ERROR.
int AbortDoc(HDC h) {
  PdfDoc *p = PrinterDoc(h);
  if (!p) return SP_ERROR;
  p->inDoc = p->inPage = 0;
  p->pages.clear();
  return 1;
}

int EndDoc(HDC h) {
  PdfDoc *p = PrinterDoc(h);
  if (!p || !p->inDoc) return SP_ERROR;
  // A page left open is closed first; that can run the abort procedure, so aborted must be read
  // after it.
  if (p->inPage) EndPage(h);
  const int aborted = p->aborted;
  // Cleared before the writing, so a failed write also ends the document and StartDocA can be
  // called again.
  p->inDoc = 0;
  if (aborted) return SP_ERROR;
  const std::string bytes = PdfFile(p);
  PlOutFile out;
  if (!PlOpenOutFile(&out, p->file.c_str())) return SP_ERROR;
  const int ok = fwrite(bytes.data(), 1, bytes.size(), out.file) == bytes.size();
  return PlCloseOutFile(&out, ok) ? 1 : SP_ERROR;
}

int SetAbortProc(HDC h, ABORTPROC proc) {
  PdfDoc *p = PrinterDoc(h);
  if (!p) return SP_ERROR;
  p->abort = proc;
  return 1;
}

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, DWORD n) {
  if (!buf || n == 0) return 0;
  const char *v = def ? def : "";
  if (section && key && !strcasecmp(section, "windows") && !strcasecmp(key, "device"))
    v = PL_PRINTER_DEVICE "," PL_PRINTER_DRIVER "," PL_PRINTER_PORT;
  // Cuts the value to leave room for the terminator: with n = 8, at most 7 characters are copied.
  // The count returned leaves the terminator out.
  const size_t len = strlen(v) < n - 1 ? strlen(v) : n - 1;
  memcpy(buf, v, len);
  buf[len] = 0;
  return (DWORD)len;
}

// ---- the print dialog ----

namespace {

// Lives on PrintDlgA's stack and reaches the dialog procedure through the WM_INITDIALOG lParam.
struct PrintDlgState {
  LPPRINTDLG pd;
  const char *answer;  // the script's answer after "ok", or null (shown)
};

void FillPrinterMemory(LPPRINTDLG pd) {
  if (!pd->hDevMode) pd->hDevMode = GlobalAlloc(GHND, sizeof(DEVMODEA));
  if (DEVMODEA *dm = pd->hDevMode ? (DEVMODEA *)GlobalLock(pd->hDevMode) : NULL) {
    // GHND memory starts zeroed, so dmSize 0 means a fresh block; a device mode the caller has
    // already filled keeps its settings.
    if (!dm->dmSize) {
      snprintf((char *)dm->dmDeviceName, sizeof dm->dmDeviceName, "%s", PL_PRINTER_DEVICE);
      dm->dmSize = sizeof(DEVMODEA);
      dm->dmSpecVersion = 0x0400;
      dm->dmFields = DM_ORIENTATION | DM_COPIES | DM_PRINTQUALITY;
      dm->dmOrientation = DMORIENT_PORTRAIT;
      dm->dmCopies = 1;
      dm->dmPrintQuality = PL_PRINTER_DPI;
    }
    GlobalUnlock(pd->hDevMode);
  }
  // Three strings laid end to end, each with its terminator. The sizeof of each literal counts
  // that terminator, so the offsets below land on the first letter of the next string.
  const char names[] = PL_PRINTER_DRIVER "\0" PL_PRINTER_DEVICE "\0" PL_PRINTER_PORT;
  if (!pd->hDevNames) pd->hDevNames = GlobalAlloc(GHND, sizeof(DEVNAMES) + sizeof names);
  if (DEVNAMES *dn = pd->hDevNames ? (DEVNAMES *)GlobalLock(pd->hDevNames) : NULL) {
    dn->wDriverOffset = sizeof(DEVNAMES);
    dn->wDeviceOffset = (WORD)(sizeof(DEVNAMES) + sizeof PL_PRINTER_DRIVER);
    dn->wOutputOffset = (WORD)(dn->wDeviceOffset + sizeof PL_PRINTER_DEVICE);
    dn->wDefault = 1;
    memcpy((char *)dn + sizeof(DEVNAMES), names, sizeof names);
    GlobalUnlock(pd->hDevNames);
  }
}

// Applies "ID=VALUE" words to the dialog's controls.
void ApplyAnswer(HWND dlg, const char *answer) {
  std::string a = answer;
  size_t at = 0;
  while (at < a.size()) {
    while (at < a.size() && isspace((unsigned char)a[at])) ++at;
    size_t end = at;
    while (end < a.size() && !isspace((unsigned char)a[end])) ++end;
    const std::string word = a.substr(at, end - at);
    at = end;
    const size_t eq = word.find('=');
    // A word without "=" is skipped, as is an id with no control. Blanks separate words, so a
    // value cannot contain one.
    if (eq == std::string::npos) continue;
    const int id = atoi(word.substr(0, eq).c_str());
    const std::string value = word.substr(eq + 1);
    HWND c = GetDlgItem(dlg, id);
    if (!c) continue;
    char cls[32] = "";
    GetClassNameA(c, cls, sizeof cls);
    if (!strcasecmp(cls, "BUTTON")) {
      const LONG_PTR style = GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK;
      // Checking a radio button goes through the whole range, so that its neighbours are cleared.
      if ((style == BS_RADIOBUTTON || style == BS_AUTORADIOBUTTON) && value == "1")
        CheckRadioButton(dlg, PL_PRINT_RANGE_ALL, PL_PRINT_RANGE_SELECTION, id);
      else
        CheckDlgButton(dlg, id, value == "1" ? BST_CHECKED : BST_UNCHECKED);
    } else {
      SetWindowTextA(c, value.c_str());
    }
  }
}

// The dialog's results on OK.
void TakeResults(HWND dlg, LPPRINTDLG pd) {
  // Both range flags are cleared first; neither set means the whole document. A count that is
  // unreadable or outside 1 to 999 becomes 1, and without a copies control nCopies stays as it
  // was.
  pd->Flags &= ~(DWORD)(PD_SELECTION | PD_PAGENUMS);
  if (IsDlgButtonChecked(dlg, PL_PRINT_RANGE_SELECTION) == BST_CHECKED) pd->Flags |= PD_SELECTION;
  if (GetDlgItem(dlg, PL_PRINT_COPIES)) {
    BOOL ok = FALSE;
    const UINT copies = GetDlgItemInt(dlg, PL_PRINT_COPIES, &ok, FALSE);
    pd->nCopies = (WORD)(ok && copies >= 1 && copies <= 999 ? copies : 1);
  }
}

// The dialog shown now (one at a time: it is modal).
PrintDlgState *g_PrintDlgState;

INT_PTR CALLBACK PrintDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  PrintDlgState *s = g_PrintDlgState;
  if (msg == WM_INITDIALOG) {
    s = g_PrintDlgState = (PrintDlgState *)lp;
    LPPRINTDLG pd = s->pd;
    CheckRadioButton(dlg, PL_PRINT_RANGE_ALL, PL_PRINT_RANGE_SELECTION,
                     (pd->Flags & PD_SELECTION) ? PL_PRINT_RANGE_SELECTION : PL_PRINT_RANGE_ALL);
    if (GetDlgItem(dlg, PL_PRINT_COPIES)) SetDlgItemInt(dlg, PL_PRINT_COPIES, pd->nCopies ? pd->nCopies : 1, FALSE);
    if ((pd->Flags & PD_ENABLEPRINTHOOK) && pd->lpfnPrintHook) pd->lpfnPrintHook(dlg, msg, wp, (LPARAM)pd);
    // Applied after the defaults and the hook, so the script's values win. OK is posted rather
    // than handled here, so the dialog closes by the same path as a real press.
    if (s->answer) {
      ApplyAnswer(dlg, s->answer);
      PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    }
    return TRUE;
  }
  // Messages can arrive before WM_INITDIALOG has set the state.
  if (!s) return FALSE;
  LPPRINTDLG pd = s->pd;
  // A nonzero answer from the hook ends the handling, even for OK and Cancel.
  if ((pd->Flags & PD_ENABLEPRINTHOOK) && pd->lpfnPrintHook && pd->lpfnPrintHook(dlg, msg, wp, lp)) return TRUE;
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    if (LOWORD(wp) == IDOK) TakeResults(dlg, pd);
    EndDialog(dlg, LOWORD(wp));
    return TRUE;
  }
  return FALSE;
}

// The dialog when no template is given: the two range buttons, copies.
const PL_DIALOG_ITEM kPrintItems[] = {
    {"BUTTON", "&All", PL_PRINT_RANGE_ALL, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 90, 10},
    {"BUTTON", "&Selection", PL_PRINT_RANGE_SELECTION, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 10, 24, 90, 10},
    {"STATIC", "&Copies:", 0xFFFF, WS_CHILD | WS_VISIBLE | SS_LEFT, 110, 11, 30, 10},
    {"EDIT", "1", PL_PRINT_COPIES, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 142, 10, 24, 12},
    {"BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 40, 44, 50, 14},
    {"BUTTON", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 100, 44, 50, 14}};
const PL_DIALOG_TEMPLATE kPrintTemplate = {"#PrintDialog", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                           0, 0, 180, 64, "Print", "MS Sans Serif", 8, NULL,
                                           (int)(sizeof kPrintItems / sizeof kPrintItems[0]), kPrintItems};

}  // namespace

BOOL PrintDlgA(LPPRINTDLG pd) {
  if (!pd || pd->lStructSize != sizeof(PRINTDLGA)) return FALSE;
  pd->hDC = NULL;
  BOOL ok = TRUE;
  // With PD_PRINTSETUP no dialog is shown; the call goes straight on to the printer memory and the
  // context.
  if (!(pd->Flags & PD_PRINTSETUP)) {
    char ans[512];
    std::string answer;
    PrintDlgState s = {pd, NULL};
    if (pl_script_take_answer(ans, sizeof ans)) {
      const char *a = ans;
      while (isspace((unsigned char)*a)) ++a;
      // An answer that does not begin with "ok" counts as Cancel, and returns before any printer
      // memory is allocated.
      if (strncasecmp(a, "ok", 2) != 0) return FALSE;
      answer = a + 2;
      // Points into answer, which must therefore outlive the dialog.
      s.answer = answer.c_str();
    }
    const PL_DIALOG_TEMPLATE *t = &kPrintTemplate;
    if ((pd->Flags & PD_ENABLEPRINTTEMPLATE) && pd->lpPrintTemplateName)
      t = pl_find_dialog(pd->lpPrintTemplateName);
    if (!t) return FALSE;
    ok = pl_dialog_box_indirect(PlatformInstance(), t, pd->hwndOwner, PrintDlgProc, (LPARAM)&s) == IDOK;
    g_PrintDlgState = NULL;
  }
  // Also done after Cancel in the dialog; only the context below depends on OK.
  FillPrinterMemory(pd);
  if (ok && (pd->Flags & PD_RETURNDC)) {
    const DEVMODEA *dm = pd->hDevMode ? (const DEVMODEA *)GlobalLock(pd->hDevMode) : NULL;
    pd->hDC = pl_printer_create_dc(dm);
    if (pd->hDevMode) GlobalUnlock(pd->hDevMode);
  }
  return ok;
}
