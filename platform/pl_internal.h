// Internal records of the platform layer: windows, classes, device contexts,
// GDI objects, surfaces, the backend table and the helpers the topic files
// share.  Only the layer's own sources (and, privately, its tests) include it.
#ifndef PLATFORM_PL_INTERNAL_H
#define PLATFORM_PL_INTERNAL_H

#include "platform/platform.h"

#include <stdio.h>

// ---------------------------------------------------------------------------
// Pixel surfaces: 8-bit (indices into colors), 24-bit (B, G, R) or 32-bit
// (B, G, R, X) rows, top-down or bottom-up.
struct PlSurface {
  uint8_t *bits;
  int w, h, stride, bpp;
  int bottom_up;
  int owns_bits;
  int ncolors;
  RGBQUAD colors[256];
};
static inline uint8_t *pl_row(const PlSurface *s, int y) {
  return s->bits + (size_t)(s->bottom_up ? (s->h - 1 - y) : y) * (size_t)s->stride;
}
int pl_surface_alloc(PlSurface *s, int w, int h, int bpp, int bottom_up);
void pl_surface_free(PlSurface *s);
// Device pixel value (index or 0x00RRGGBB) at x, y, and its colour.
uint32_t pl_surface_get(const PlSurface *s, int x, int y);
COLORREF pl_surface_color(const PlSurface *s, uint32_t pixel);
// Nearest colour-table index of an RGB colour.
int pl_nearest_index(const RGBQUAD *table, int n, COLORREF c);

// ---------------------------------------------------------------------------
// GDI objects
enum { PL_OBJ_PEN = 1, PL_OBJ_BRUSH = 2, PL_OBJ_PAL = 5, PL_OBJ_FONT = 6, PL_OBJ_BITMAP = 7,
       PL_OBJ_REGION = 8 };
struct PlFont;
struct PlGdiObj {
  int kind;
  int stock;
  int selected;  // number of contexts it is selected into
  // pen
  int pen_style, pen_width;
  COLORREF color;  // pen and brush colour
  // brush
  int brush_style;
  // font
  PlFont *font;
  LOGFONTA logfont;
  // bitmap
  PlSurface surf;
  int is_dib;
  BITMAPINFOHEADER dib_header;
  // palette
  int npal;
  PALETTEENTRY pal[256];
  // region: a rectangle or a polygon
  int rgn_mode;
  RECT rgn_box;
  int rgn_npts;
  POINT *rgn_pts;
};
PlGdiObj *pl_obj_new(int kind);  // registered, zeroed; NULL on memory failure
PlGdiObj *pl_obj(HGDIOBJ h);  // NULL unless a live object
PlGdiObj *pl_obj_kind(HGDIOBJ h, int kind);
// System colour brushes are also accepted as COLOR_x + 1.
PlGdiObj *pl_brush(HBRUSH h);

// ---------------------------------------------------------------------------
// Fonts (FreeType)
struct PlGlyph {
  int loaded;
  int advance;          // pixels
  int left, top;        // bitmap offset from the pen position (top above the baseline)
  int w, h, pitch;
  uint8_t *bits;        // 1 bit per pixel, MSB first
};
struct PlFont {
  void *face;  // FT_Face
  int ascent, descent, height, internal_leading, ave_width, max_width, weight, fixed;
  int underline, strike;
  int bold_synth;
  double em;  // asked em height in device units, before the bitmap size limit
  PlGlyph glyphs[256];
};
PlFont *pl_font_create(const LOGFONTA *lf);
void pl_font_free(PlFont **f);
const PlGlyph *pl_font_glyph(PlFont *f, unsigned char ch);
int pl_text_width(PlFont *f, const char *s, int n);
// Up to max names of the installed faces fonts can be made of; the count.
int pl_font_faces(const char **names, int max);
// The Unicode code of an ANSI (Windows-1252) character.
unsigned long pl_font_char_code(unsigned char ch);
// The font of a context: its selected font, else the system font.
struct PlDC;
PlFont *pl_dc_font(PlDC *d);
void pl_fonts_shutdown(void);

// ---------------------------------------------------------------------------
// Windows and classes
struct PlClass {
  char name[128];
  WNDCLASSA wc;
  int users;
  int system;
  PlClass *next;
};
struct PlWindow;
struct PlDC;
struct PlMenu;
struct PlScroll {
  int min, max, pos, page, shown;
};
struct PlWindow {
  HWND h;
  uint16_t slot;
  PlClass *cls;
  WNDPROC proc;
  DWORD style, exstyle;
  char *title;
  PlWindow *parent, *owner;
  PlWindow *child, *next, *prev;  // children top first
  RECT rect;                      // window rectangle in the parent's client (screen for top level)
  RECT client;                    // client rectangle relative to the window's top-left
  LONG_PTR *extra;
  int nextra;
  LONG_PTR userdata;
  UINT_PTR id;
  PlMenu *menu;
  HINSTANCE inst;
  RECT update;
  int update_erase;
  int nc_dirty;
  int maximized, minimized, destroyed, nc_active;
  // The frame as the last whole non-client paint drew it (valid nonzero):
  // while it holds, a change of the active state repaints the caption
  // alone, the only part that shows it.
  struct {
    int valid;
    const PlSurface *surf;
    RECT rect, client;
    DWORD style, exstyle;
    const PlMenu *menu;
    int maximized;
  } nc_drawn;
  RECT normal_rect;
  int in_proc;
  int freed_pending;
  int destroying;
  PlDC *owndc;
  PlScroll sb[2];
  // top level: the composed picture and the map of which window shows where
  PlSurface *surf;
  uint16_t *map;
  RECT dirty;
  void *backend_data;
  // dialog records
  DLGPROC dlgproc;
  LONG_PTR dlg_result_word;  // DWL_MSGRESULT
  int dlg_ended;
  INT_PTR dlg_result;
  int is_dialog;
  HFONT dlg_font;
  HWND dlg_focus;
  void *ctl;  // control record (button, edit, list box, static)
  void (*ctl_free)(void *);
};
PlWindow *pl_win(HWND h);  // NULL unless a live window
PlWindow *pl_top(PlWindow *w);
// Window rectangle and client rectangle in the coordinates of w's top-level surface.
void pl_window_in_top(PlWindow *w, RECT *wr, RECT *cr);
void pl_mark_layout(PlWindow *top);   // the visibility map must be rebuilt
void pl_build_map(PlWindow *top);
int pl_window_visible_chain(PlWindow *w);
LRESULT pl_call(PlWindow *w, UINT msg, WPARAM wp, LPARAM lp);
void pl_nc_paint(PlWindow *w);
// The frame after its active state changed: the caption alone while the
// rest is as the last whole paint drew it, else the whole frame.
void pl_nc_paint_active(PlWindow *w);
void pl_nc_paint_all(void);
void pl_invalidate_window_tree(PlWindow *w, int erase);
int pl_hittest(PlWindow *w, POINT screen);
void pl_for_each_window(void (*fn)(PlWindow *, void *), void *ud);
PlWindow *pl_first_top(void);  // top-level windows, top of the z-order first
PlWindow *pl_next_top(PlWindow *w);
void pl_windows_shutdown(void);
void pl_top_dirty(PlWindow *top, const RECT *r);
int pl_window_depth_enabled(PlWindow *w);
extern HWND g_pl_focus, g_pl_active, g_pl_capture, g_pl_main;
void pl_frame_metrics(DWORD style, DWORD exstyle, int has_menu, RECT *insets);
void pl_release_window_refs(PlWindow *w);

// ---------------------------------------------------------------------------
// Device contexts
struct PlDC {
  int is_window;  // 1 client, 2 whole window, 0 memory, 3 screen
  HWND hwnd;
  int own;        // a CS_OWNDC context, kept with the window
  int in_paint;
  RECT paint_clip;  // in client (or window) coordinates, empty rect: none
  int has_paint_clip;
  RECT user_clip;
  int has_user_clip;
  PlGdiObj *pen, *brush, *font, *bitmap, *palette;
  COLORREF text_color, bk_color;
  int bk_mode, rop2, stretch_mode, poly_mode;
  UINT text_align;
  POINT pos;
  PlDC *saved[8];
  int nsaved;
  // A recording context (metafile, printer page): the drawing calls go to
  // the recorder instead of pixels.
  const struct PlRecorder *rec;
  void *rec_data;
  // Mapping mode and window extent and origin as set (drawing stays MM_TEXT).
  int map_mode;
  SIZE window_ext;
  POINT window_org;
};
HDC pl_dc_handle(PlDC *dc);

// What a recording context does with the drawing calls.  Coordinates are
// the caller's logical ones; the pen, brush and font are the context's.
struct PlRecorder {
  void (*moveto)(PlDC *d, int x, int y);
  void (*lineto)(PlDC *d, int x0, int y0, int x1, int y1);
  void (*poly)(PlDC *d, const POINT *p, int n, int closed);
  void (*shape)(PlDC *d, int l, int t, int r, int b, int ellipse);
  void (*text)(PlDC *d, int x, int y, const char *s, int n);
  void (*pixel)(PlDC *d, int x, int y, COLORREF c);
  void (*select)(PlDC *d, PlGdiObj *o);
  void (*state)(PlDC *d);                // colours, background mode changed
  void (*deleted)(PlDC *d, PlGdiObj *o);  // DeleteObject of o
  int (*caps)(PlDC *d, int index, int *value);  // 1 when it answers
  void (*destroy)(PlDC *d);               // the context is freed
  // A picture of sw x sh pixels (rgb: rows top-down, three bytes a pixel)
  // stretched onto the rectangle (x, y, w, h); null: pictures are dropped.
  void (*image)(PlDC *d, int x, int y, int w, int h, const uint8_t *rgb, int sw, int sh);
};
// A new recording context (a memory context whose drawing goes to rec).
HDC pl_dc_new_recording(const PlRecorder *rec, void *data);
// A page context of the PDF printer at the DEVMODE's resolution (null:
// the default).
HDC pl_printer_create_dc(const void *devmode);
// The modal dialog of a template.
INT_PTR pl_dialog_box_indirect(HINSTANCE inst, const PL_DIALOG_TEMPLATE *t, HWND owner, DLGPROC proc,
                               LPARAM param);
PlDC *pl_dc(HDC h);
// A drawing target resolved for one call: the surface, the origin of the
// context's coordinates in it, the clip rectangle (surface coordinates) and
// the visibility map test.
struct PlTarget {
  PlSurface *s;
  int ox, oy;
  RECT clip;
  const uint16_t *map;
  uint16_t slot;
  int mapw;
  PlDC *dc;
};
int pl_target(PlDC *dc, PlTarget *t);
static inline int pl_target_ok(const PlTarget *t, int x, int y) {
  return x >= t->clip.left && x < t->clip.right && y >= t->clip.top && y < t->clip.bottom &&
         (!t->map || t->map[(size_t)y * (size_t)t->mapw + (size_t)x] == t->slot);
}
uint32_t pl_dc_pixel(PlDC *dc, const PlSurface *s, COLORREF c);
void pl_put(const PlTarget *t, int x, int y, uint32_t pixel, int rop2);
void pl_fill_span(const PlTarget *t, int x0, int x1, int y, uint32_t pixel, int rop2);
void pl_dc_free_for_window(PlWindow *w);
void pl_dc_invert_rect(PlDC *dc, const RECT *r);
COLORREF pl_resolve_color(PlDC *dc, COLORREF c);
void pl_target_dirty(const PlTarget *t, int l, int tp, int r, int b);
void pl_gdi_shutdown(void);
HDC pl_get_dc_ex(HWND h, int whole);
int pl_surface_snap_png(const PlSurface *s, const RECT *r, const char *file);

// ---------------------------------------------------------------------------
// Message queue (input from the backends and the script)
// Mouse input at a screen point; wParam gets the keys and buttons held.
void pl_input_mouse(UINT msg, POINT screen);
void pl_input_key(UINT msg, int vk, DWORD ch, LPARAM lp);
DWORD pl_key_buttons(void);  // MK_ flags of the keys and buttons held
void pl_set_async_key(int vk, int down);
int pl_async_key(int vk);
void pl_queue_drop_window(HWND h);
void pl_timers_drop_window(HWND h);
void pl_queue_wake(void);     // something new arrived
void pl_queue_shutdown(void);
int pl_queue_has_work(void);
int pl_input_pending(void);  // key or mouse input not yet retrieved  // posted, input, quit or paint messages waiting
// Waits for outside events at most ms (-1: no limit), delivering a script
// event first when one is ready.
void pl_block(int ms);
int pl_next_timer_ms(void);
void pl_paint_pending_now(void);
void pl_caret_window_gone(HWND h);
void pl_caret_hide_for_paint(HWND h, int hide);

// ---------------------------------------------------------------------------
// Backends
struct PlBackendOps {
  int (*start)(void);
  void (*stop)(void);
  // Waits for events at most ms (-1: no limit), feeding them to the queue.
  void (*wait)(int ms);
  void (*window_shown)(PlWindow *top, int shown);
  void (*window_moved)(PlWindow *top);
  void (*window_title)(PlWindow *top);
  void (*window_destroyed)(PlWindow *top);
  void (*present)(PlWindow *top, const RECT *r);
  void (*clip_set_text)(const char *text);
  char *(*clip_get_text)(void);  // malloc'd or NULL
  int (*clip_has_text)(void);
  void (*bell)(void);  // NULL: no sound
  int screen_w, screen_h;
};
extern PlBackendOps *g_pl_backend;
PlBackendOps *pl_backend_headless(void);
PlBackendOps *pl_backend_x11(void);
void pl_present_all(void);
// Terminal console of the headless backend.
// A typed line longer than a console line (255 characters) is cut there.
#define PL_TERMINAL_LINE_MAX 255
int pl_terminal_read_line(char *buf, size_t n);  // 1 line read, 0 end of input
// Text to standard output, remembering whether its last line is finished.
void pl_terminal_print(const char *text);
// Ends standard output's unfinished line, if there is one.
void pl_terminal_begin_line(void);
void pl_terminal_enable(int on);
void pl_type_text(const char *s, int enter);
// One key press or release with the documented lParam bits; ch is the
// character it types (0: none).
void pl_key_event(int vk, int down, DWORD ch, int alt);
int pl_scan_code(int vk);
int pl_vk_of_char(unsigned char c);

// ---------------------------------------------------------------------------
// Script
int pl_script_load_file(const char *path);
int pl_script_ready(void);         // an event can be delivered now
int pl_script_wait_ms(void);       // ms until a 'wait' ends, -1 when not waiting
void pl_script_step(void);         // delivers the next event
int pl_script_take_answer(char *buf, size_t n);  // 1 when the script answered
void pl_script_shutdown(void);
int pl_script_active(void);
void pl_fail(int line, const char *what);

// ---------------------------------------------------------------------------
// Resources, controls, dialogs, menus
const PL_DIALOG_TEMPLATE *pl_find_dialog(LPCSTR name);
const PL_MENU_ITEM *pl_find_menu(LPCSTR name);
const BITMAPINFO *pl_find_bitmap(LPCSTR name);
const BITMAPINFO *pl_find_icon(LPCSTR name);
void pl_resources_shutdown(void);
void pl_register_system_classes(void);
// Registers a class of the layer's own, kept until the layer stops.
void pl_register_system_class(const char *name, WNDPROC proc, UINT style, int extra, HBRUSH background);
// The control record of a window, made zeroed at WM_NCCREATE; NULL before
// then (the caller passes the message on) and when memory fails (the
// caller's WM_NCCREATE then fails the creation).
void *pl_ctl_record(HWND h, UINT msg, size_t size, void (*free_fn)(void *));
// The increment of an up-down control's acceleration table (n entries,
// ascending nSec) after heldMs milliseconds of a press: the last entry
// whose nSec has passed; 1 with no entry.
int pl_updown_increment(const UDACCEL *accel, int n, DWORD heldMs);
// The edit control's procedure, for controls built on it.
WNDPROC pl_edit_proc(void);
void pl_mark_system_class(const char *name);
int pl_menu_bar_height(PlWindow *w);
void pl_menu_bar_paint(PlWindow *w, PlDC *dc, const RECT *bar);
void pl_menu_bar_click(PlWindow *w, POINT screen);
void pl_menu_free(PlMenu **m);
PlMenu *pl_menu(HMENU h);
int pl_name_eq(LPCSTR a, LPCSTR b);  // resource names: numbers or case-blind text
void pl_draw_3d_rect(HDC dc, const RECT *r, int sunken);
// A small black arrow centred in r: dir 0 up, 1 down, 2 left, 3 right.
void pl_draw_arrow(HDC dc, const RECT *r, int dir);
void pl_scroll_paint(PlWindow *w, HDC wdc);
void pl_scroll_click(PlWindow *w, int bar, POINT screen);
void pl_clipboard_shutdown(void);
// Forgets the error mode, the last help request and the last message box.
void pl_module_shutdown(void);
// Keeps the text and caption of a message box for PlatformLastMessageBox.
void pl_record_message_box(const char *text, const char *caption);
int pl_modal_loop(HWND dlg, int *ended);

// Console log
void pl_console_log_open(const char *path);
void pl_console_log_close(void);
extern int g_pl_console_stdout;

// Bitmap readers and writers on packed DIBs (header, colour table, rows).
struct PlDib {
  BITMAPINFOHEADER h;
  RGBQUAD pal[256];
  int ncolors;
  uint8_t *rows;  // bottom-up, stride pl_dib_stride
  size_t size;
};
size_t pl_dib_stride(int w, int bpp);
int pl_dib_alloc(PlDib *d, int w, int h, int bpp, int ncolors);
void pl_dib_free(PlDib *d);
int pl_read_bmp(const uint8_t *p, size_t n, PlDib *out);
int pl_read_tga(const uint8_t *p, size_t n, PlDib *out);
int pl_read_pcx(const uint8_t *p, size_t n, PlDib *out);
int pl_read_png(const uint8_t *p, size_t n, PlDib *out);
int pl_read_jpeg(const uint8_t *p, size_t n, PlDib *out);
int pl_write_bmp(const PlDib *d, FILE *f);
int pl_write_tga(const PlDib *d, FILE *f);
int pl_write_pcx(const PlDib *d, FILE *f);
int pl_write_png(const PlDib *d, FILE *f);
int pl_write_jpeg(const PlDib *d, FILE *f);
// Checks a picture's size against the caps; IMAGE_SUCCESS or an IMAGE_ERR_ code.
int pl_image_check_size(int64_t w, int64_t h);

// INI parsing from memory (the settings file reader).  Every line keeps
// its bytes and its own line end, so that a rewrite changes only the lines
// it means to.
struct PlIniKey {
  char *name;
  char *value;
  int line;
};
struct PlIniSection {
  char *name;
  PlIniKey *keys;
  int nkeys, capkeys;
  int line;
};
struct PlIniLine {
  char *text;    // len bytes and a NUL; NULL for a deleted line
  size_t len;
  uint8_t eol;   // PL_INI_EOL_NONE, PL_INI_EOL_LF or PL_INI_EOL_CRLF
};
enum { PL_INI_EOL_NONE, PL_INI_EOL_LF, PL_INI_EOL_CRLF };
struct PlIni {
  PlIniLine *lines;
  int nlines, caplines;
  PlIniSection *secs;
  int nsecs, capsecs;
  int crlf;  // line end of new lines: that of the first line (CRLF for a new file)
  // Hash tables (open addressing, sizes powers of two) of section names
  // and of (section, key) pairs, so that a file parses in linear time.
  int *sechash;
  size_t sechashcap;
  int64_t *keyhash;  // section index << 32 | key index, -1 empty
  size_t keyhashcap;
  size_t nkeysall;
};
int pl_ini_parse(const char *data, size_t n, PlIni *ini);
// Drops the kept parse of the last settings file read.
void pl_ini_cache_clear(void);
void pl_ini_free(PlIni *ini);
PlIniSection *pl_ini_find_section(PlIni *ini, const char *name);
PlIniKey *pl_ini_find_key(PlIniSection *s, const char *name);

#endif
