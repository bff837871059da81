// iges_export.cpp: IGES export of the model or the selection.  The user
// picks a named IGES type in "IGESWRITE" (or defines one in
// "IGESNEWTYPE"); a type is a settings section "IGES_name" of write
// options.  The file itself comes from the in-house IGES writer and the
// bridge's kernel-object writer; this file fills the writer record, walks
// the model and keeps the target safe when a write fails.
#include "exchange/iges.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "af/af.h"
#include "display/ag_object.h"
#include "display/named_views.h"
#include "display/objects.h"
#include "document/layer.h"
#include "exchange/exchange_output.h"
#include "shell/app.h"
#include "shell/console.h"
#include "shell/mainwnd.h"
#include "shell/settings.h"
#include "shell/token.h"

static const char k_IgesSection[] = "IGES";
// The value kept under this key is a whole section name, prefix included, such as "IGES_Mold", so
// it can go to LoadIgesWriteOptions as it stands.
static const char k_IgesCurrentKey[] = "Current";
static const char k_IgesTypePrefix[] = "IGES_";
// The sizeof of the prefix counts its terminator (6), so one is taken off to compare and skip just
// the 5 characters of "IGES_".
static const size_t IGES_TYPE_PREFIX_LENGTH = sizeof k_IgesTypePrefix - 1;
// [IGES] Current when absent: names no section, so every default holds.
static const char k_IgesNoCurrent[] = "None";
// The type list's own "nothing chosen yet".
static const char k_IgesListNoCurrent[] = "xNone";
static const char k_IgesNoTypes[] = "No Defined Types";
static const char k_IgesBuildDate[] = "Mar 18 1997";
static const char k_IgesNotSpecified[] = "Not specified";
// A settings value or section name read here.
static const size_t IGES_SETTING_SIZE = 300;
// A section name "IGES_" and such a value.
static const size_t IGES_SECTION_SIZE = IGES_SETTING_SIZE + sizeof k_IgesTypePrefix;
// A summary of five lines.
static const size_t IGES_SUMMARY_SIZE = 512;

// ---- Names and options ----

struct IgesUnit {
  // This number is what IgesWriteOptions carries in units and what IgesFillWriter hands to the
  // writer as unit_system.
  int32_t code;
  // The plural is also the text stored under "Units" in a type's section. Changing a spelling here
  // makes types already saved with the old one fall back to the default unit.
  const char *plural;
  const char *singular;
};
// In the new-type dialog's list order.
static const IgesUnit k_IgesUnits[] = {
    {9, "microns", "micron"},         {2, "millimeters", "millimeter"}, {10, "centimeters", "centimeter"},
    {6, "meters", "meter"},           {7, "kilometers", "kilometer"},   {11, "microinches", "microinch"},
    {8, "mils", "mil"},               {1, "inches", "inch"},            {4, "feet", "foot"},
    {5, "miles", "mile"},
};
static const int32_t IGES_UNIT_COUNT = (int32_t)(sizeof k_IgesUnits / sizeof k_IgesUnits[0]);
// The new-type dialog's unit when nothing sensible is chosen: centimetres.
static const int32_t IGES_DEFAULT_UNIT_POSITION = 2;

// The index is the eol value: "LF" is 0, "CRLF" is 1 and "CR" is 2. IgesEolLine and the writer's
// line_end take the same numbers, so the order must stay.
static const char *const k_IgesEolNames[] = {"LF", "CRLF", "CR"};

// Looks the code up in k_IgesUnits. An unknown code returns 0 and leaves the text empty but
// terminated, so a caller may print it without testing the result. A null or zero-sized buffer is
// refused before anything is written.
int32_t IgesUnitName(int32_t unit, int32_t plural, char *text, size_t size) {
  if (!text || size == 0) return 0;
  text[0] = 0;
  for (int32_t i = 0; i < IGES_UNIT_COUNT; i++)
    if (k_IgesUnits[i].code == unit) {
      snprintf(text, size, "%s", plural ? k_IgesUnits[i].plural : k_IgesUnits[i].singular);
      return 1;
    }
  return 0;
}

// A text value of the section; empty when absent.
static void IgesReadText(const char *section, const char *key, char *value, size_t size) {
  GetPrivateProfileStringA(section, key, "", value, (DWORD)size, g_IniPath);
}

// Defaults go in first and each setting found replaces its own, so a section that does not exist,
// such as "None", yields a complete set of defaults. The result is 1 in every case.
int32_t LoadIgesWriteOptions(const char *section, IgesWriteOptions *o) {
  memset(o, 0, sizeof *o);
  o->eol = IGES_DEFAULT_EOL;
  o->units = IGES_DEFAULT_UNITS;
  o->scale = IGES_DEFAULT_SCALE;
  o->tolerance = IGES_DEFAULT_TOLERANCE;
  char text[IGES_SETTING_SIZE];
  IgesReadText(section, "EOL", text, sizeof text);
  // The comparison ignores case, and a text that matches no name leaves the default in place. The
  // same holds for the units below.
  for (int32_t i = 0; i < 3; i++)
    if (strcasecmp(text, k_IgesEolNames[i]) == 0) o->eol = i;
  IgesReadText(section, "Units", text, sizeof text);
  for (int32_t i = 0; i < IGES_UNIT_COUNT; i++)
    if (strcasecmp(text, k_IgesUnits[i].plural) == 0) o->units = k_IgesUnits[i].code;
  IniReadDouble(section, "scale", &o->scale);
  IniReadDouble(section, "tolerance", &o->tolerance);
  IniReadBool(section, "FitRationals", &o->fitRationals);
  IniReadBool(section, "FitHighDegree", &o->fitHighDegree);
  IniReadBool(section, "ClampEndKnots", &o->clampEndKnots);
  IniReadInt(section, "Solid", &o->solidMode);
  IniReadInt(section, "Surface", &o->surfaceMode);
  return 1;
}

// A valid name can stand inside an ini section header: brackets would break the header, while =
// and ; have their own meaning in such a file. The length must be from 1 to IGES_TYPE_NAME_MAX
// bytes.
int32_t IgesTypeNameIsValid(const char *name) {
  if (!name) return 0;
  const size_t n = strlen(name);
  if (n == 0 || n > IGES_TYPE_NAME_MAX) return 0;
  for (size_t i = 0; i < n; i++) {
    // Without the unsigned cast, a byte of 0x80 or above could be negative where char is signed,
    // and the test for control characters would then reject accented letters.
    const unsigned char c = (unsigned char)name[i];
    if (c < 0x20 || c == 0x7F || c == '[' || c == ']' || c == '=' || c == ';') return 0;
  }
  return 1;
}

// The type name of a section name "IGES_name" (any case), else null.
static const char *IgesTypeOfSection(const char *section) {
  // The result points into the argument and lives only as long as it does. "iges_Mold" gives
  // "Mold", while the plain "IGES" section has no underscore and gives null.
  return strncasecmp(section, k_IgesTypePrefix, IGES_TYPE_PREFIX_LENGTH) == 0 ? section + IGES_TYPE_PREFIX_LENGTH
                                                                              : NULL;
}

// Case is ignored because the profile functions treat section names that way: "mold" and "Mold"
// would share one section, so they have to count as the same type.
int32_t IgesTypeExists(const char *name) {
  if (!name) return 0;
  char **names = NULL;
  int32_t count = 0;
  IniSectionNames(&names, &count);
  int32_t found = 0;
  for (int32_t i = 0; i < count && !found; i++) {
    const char *type = IgesTypeOfSection(names[i]);
    found = type && strcasecmp(type, name) == 0;
  }
  // The type pointers point into these names, so the comparison must be finished before they are
  // freed. Only the integer result outlives this call.
  FreeIniSectionNames(&names, count);
  return found;
}

static void IgesSectionOf(const char *type, char *section, size_t size) {
  snprintf(section, size, "%s%s", k_IgesTypePrefix, type);
}

static void IgesSetCurrent(const char *type) {
  char section[IGES_SECTION_SIZE];
  // The section buffer has room for the longest type text read here: 5 prefix characters, up to
  // 299 of the name and the terminator make 305, within the 306 of IGES_SECTION_SIZE.
  IgesSectionOf(type, section, sizeof section);
  WritePrivateProfileStringA(k_IgesSection, k_IgesCurrentKey, section, g_IniPath);
}

// ---- The type list and its summary ----

// The selected entry's text; 0 when none is selected or it does not fit.
static int32_t IgesSelectedType(HWND dialog, char *type, size_t size) {
  const LRESULT i = SendDlgItemMessageA(dialog, IGES_WRITE_TYPE_LIST, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL answers with a negative value when nothing is selected.
  if (i < 0) return 0;
  const LRESULT n = SendDlgItemMessageA(dialog, IGES_WRITE_TYPE_LIST, CB_GETLBTEXTLEN, (WPARAM)i, 0);
  // CB_GETLBTEXT takes no buffer size, so the length has to be checked first. The length leaves
  // out the terminator, hence >=: a 300-byte buffer accepts at most 299 characters.
  if (n < 0 || (size_t)n >= size) return 0;
  return SendDlgItemMessageA(dialog, IGES_WRITE_TYPE_LIST, CB_GETLBTEXT, (WPARAM)i, (LPARAM)type) >= 0;
}

// Rebuilds the list from the settings sections and then selects the type named by Current. If
// Current is absent or names a type that is not in the list, nothing is selected and
// ShowIgesTypeSummary falls back to the stored value.
void ListIgesTypes(HWND dialog, int comboId) {
  SendDlgItemMessageA(dialog, comboId, CB_RESETCONTENT, 0, 0);
  char **names = NULL;
  int32_t count = 0;
  IniSectionNames(&names, &count);
  if (count == 0) SendDlgItemMessageA(dialog, comboId, CB_ADDSTRING, 0, (LPARAM)k_IgesNoTypes);
  for (int32_t i = 0; i < count; i++) {
    const char *type = IgesTypeOfSection(names[i]);
    if (type) SendDlgItemMessageA(dialog, comboId, CB_ADDSTRING, 0, (LPARAM)type);
  }
  // The combo box keeps its own copies of the added strings, so the names can go now.
  FreeIniSectionNames(&names, count);
  char current[IGES_SETTING_SIZE];
  GetPrivateProfileStringA(k_IgesSection, k_IgesCurrentKey, k_IgesListNoCurrent, current, sizeof current, g_IniPath);
  if (strcmp(current, k_IgesListNoCurrent) == 0) return;
  // The list shows names without the prefix while Current is stored with it, so "IGES_Mold" is
  // searched as "Mold". The entry is found by text because the list is sorted and its positions do
  // not follow the section order.
  const char *type = IgesTypeOfSection(current);
  const LRESULT at =
      SendDlgItemMessageA(dialog, comboId, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)(type ? type : current));
  if (at >= 0) SendDlgItemMessageA(dialog, comboId, CB_SETCURSEL, (WPARAM)at, 0);
}

// Each line carries its own newline and an unknown mode gives an empty string, so the summary
// drops that line without leaving a gap.
static const char *IgesSolidLine(int32_t mode) {
  switch (mode) {
    case 0: return "Write solids as separate surfaces\n";
    case 184: return "Write solids as IGES entity 184\n";
    case 186: return "Write solids as IGES entity 186\n";
    case 402: return "Write solids as IGES entity 402\n";
    default: return "";
  }
}

static const char *IgesSurfaceLine(int32_t mode) {
  switch (mode) {
    // LoadIgesWriteOptions starts the mode at 0, so a section without a "Surface" value is
    // described as type 143.
    case 0:
    case 143: return "Write surfaces as type 143\n";
    case 128: return "Write surfaces as type 128 - ignoring all trim curves\n";
    case 144: return "Write surfaces as type 144\n";
    default: return "";
  }
}

static const char *IgesEolLine(int32_t eol) {
  switch (eol) {
    case 0: return "Create a UNIX style text file\n";
    case 1: return "Create an MS-DOS style text file\n";
    case 2: return "Create a Macintosh style text file\n";
    default: return "";
  }
}

// The selected entry is turned back into a section name, while Current already is one, so the two
// branches fill the same buffer differently. The list must be filled before this is called, since
// its selection comes first.
void ShowIgesTypeSummary(HWND dialog) {
  char section[IGES_SECTION_SIZE], type[IGES_SETTING_SIZE];
  if (IgesSelectedType(dialog, type, sizeof type))
    IgesSectionOf(type, section, sizeof section);
  else
    GetPrivateProfileStringA(k_IgesSection, k_IgesCurrentKey, k_IgesNoCurrent, section, sizeof section, g_IniPath);
  IgesWriteOptions o;
  LoadIgesWriteOptions(section, &o);
  char unit[32];
  // The plural is used for any scale other than exactly 1: 25.4 with unit 2 reads "1 Zento unit =
  // 25.4 millimeters", and 1 reads "1 Zento unit = 1 millimeter".
  IgesUnitName(o.units, o.scale != 1.0, unit, sizeof unit);
  char text[IGES_SUMMARY_SIZE];
  snprintf(text, sizeof text, "%s%s%s1 Zento unit = %g %s\nIGES tolerance = %g\n", IgesSolidLine(o.solidMode),
           IgesSurfaceLine(o.surfaceMode), IgesEolLine(o.eol), o.scale, unit, o.tolerance);
  SetDlgItemTextA(dialog, IGES_WRITE_SUMMARY, text);
}

// ---- The dialogs ----

static void IgesFillList(HWND dialog, int id, const char *const *entries, int32_t n, int32_t selected) {
  // Entries are appended in array order and these lists are unsorted, so a list position equals
  // the array index. IgesWriteNewType depends on that.
  for (int32_t i = 0; i < n; i++) SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, (LPARAM)entries[i]);
  SendDlgItemMessageA(dialog, id, CB_SETCURSEL, (WPARAM)selected, 0);
}

static int32_t IgesListPosition(HWND dialog, int id) {
  // This is negative when nothing is selected, so callers must check the range before using it as
  // an index.
  return (int32_t)SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
}

// The edit's number; fallback when it does not read.
static double IgesEditNumber(HWND dialog, int id, double fallback) {
  char text[IGES_SETTING_SIZE];
  GetDlgItemTextA(dialog, id, text, (int)sizeof text);
  double v = fallback;
  // The fallback is returned explicitly on failure, so the result does not depend on what
  // ParseDouble may have left in v.
  return ParseDouble(text, &v) ? v : fallback;
}

// Writes the new type's section from the controls.
static void IgesWriteNewType(HWND dialog, const char *name) {
  char section[IGES_SECTION_SIZE];
  IgesSectionOf(name, section, sizeof section);
  // The positions must match the solid list filled in NewIgesTypeDialogProc: position 2 shows
  // "186" there and is stored as "186" here.
  static const char *const k_Solids[] = {"0", "184", "186", "402"};
  const int32_t solid = IgesListPosition(dialog, IGES_NEW_SOLID_LIST);
  const int32_t surface = IgesListPosition(dialog, IGES_NEW_SURFACE_LIST);
  const int32_t eol = IgesListPosition(dialog, IGES_NEW_EOL_LIST);
  int32_t unit = IgesListPosition(dialog, IGES_NEW_UNIT_LIST);
  // With no usable selection the index is replaced before it reaches k_IgesUnits, giving
  // centimeters.
  if (unit < 0 || unit >= IGES_UNIT_COUNT) unit = IGES_DEFAULT_UNIT_POSITION;
  char number[64];
  // Position 0, no selection and anything out of range all store "0", separate surfaces.
  WritePrivateProfileStringA(section, "Solid", solid >= 1 && solid <= 3 ? k_Solids[solid] : "0", g_IniPath);
  WritePrivateProfileStringA(section, "Surface", surface == 1 ? "144" : surface == 2 ? "128" : "143", g_IniPath);
  // The dialog lists MS-DOS, UNIX, Mac, which is not the order of k_IgesEolNames, so the position
  // is mapped to a name and not stored as a number. UNIX is position 1, is stored as "LF" and is
  // loaded again as eol 0.
  WritePrivateProfileStringA(section, "EOL", eol == 1 ? "LF" : eol == 2 ? "CR" : "CRLF", g_IniPath);
  WritePrivateProfileStringA(section, "Units", k_IgesUnits[unit].plural, g_IniPath);
  // %g keeps six significant digits: 25.4 stays "25.4", and the tolerance edit's initial 1.0e-6 is
  // stored below as "1e-06".
  snprintf(number, sizeof number, "%g", IgesEditNumber(dialog, IGES_NEW_SCALE_EDIT, IGES_DEFAULT_SCALE));
  WritePrivateProfileStringA(section, "Scale", number, g_IniPath);
  snprintf(number, sizeof number, "%g", IgesEditNumber(dialog, IGES_NEW_TOLERANCE_EDIT, IGES_DEFAULT_TOLERANCE));
  WritePrivateProfileStringA(section, "Tolerance", number, g_IniPath);
  // A ticked box allows what the fit would remove, so no fit.
  const struct {
    const char *key;
    int id;
  } fits[] = {{"FitRationals", IGES_NEW_FIT_RATIONALS},
              {"FitHighDegree", IGES_NEW_FIT_HIGH_DEGREE},
              {"ClampEndKnots", IGES_NEW_CLAMP_END_KNOTS}};
  for (const auto &f : fits)
    WritePrivateProfileStringA(section, f.key, IsDlgButtonChecked(dialog, f.id) == BST_CHECKED ? "n" : "y", g_IniPath);
}

INT_PTR CALLBACK NewIgesTypeDialogProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_INITDIALOG) {
    const char *name = (const char *)lp;
    // Later messages do not carry the name, so the pointer is kept with the window. It still
    // belongs to IgesNewType, which frees it after the modal dialog has returned.
    SetWindowLongPtrA(dialog, GWLP_USERDATA, lp);
    CenterWindow(dialog);
    char title[IGES_SECTION_SIZE];
    snprintf(title, sizeof title, "New IGES Type: %s", name ? name : "");
    SetWindowTextA(dialog, title);
    // The order of these three arrays is a contract with IgesWriteNewType, which decodes the
    // positions. Reordering one here means changing the mapping there.
    static const char *const k_Solids[] = {"separate surfaces", "184", "186", "402"};
    static const char *const k_Surfaces[] = {"143", "144", "type 128 - skip trim curves"};
    static const char *const k_Eols[] = {"MS-DOS", "UNIX", "Mac"};
    const char *units[IGES_UNIT_COUNT];
    // The singular form is shown because the scale edit starts at 1.
    for (int32_t i = 0; i < IGES_UNIT_COUNT; i++) units[i] = k_IgesUnits[i].singular;
    IgesFillList(dialog, IGES_NEW_SOLID_LIST, k_Solids, 4, 0);
    IgesFillList(dialog, IGES_NEW_SURFACE_LIST, k_Surfaces, 3, 0);
    IgesFillList(dialog, IGES_NEW_EOL_LIST, k_Eols, 3, 0);
    IgesFillList(dialog, IGES_NEW_UNIT_LIST, units, IGES_UNIT_COUNT, IGES_DEFAULT_UNIT_POSITION);
    SetDlgItemTextA(dialog, IGES_NEW_SCALE_EDIT, "1");
    SetDlgItemTextA(dialog, IGES_NEW_TOLERANCE_EDIT, "1.0e-6");
    // The boxes are created without WS_VISIBLE, so this initial tick is what IgesWriteNewType
    // finds on OK, and it stores "n" for all three.
    CheckDlgButton(dialog, IGES_NEW_FIT_RATIONALS, BST_CHECKED);
    CheckDlgButton(dialog, IGES_NEW_FIT_HIGH_DEGREE, BST_CHECKED);
    CheckDlgButton(dialog, IGES_NEW_CLAMP_END_KNOTS, BST_CHECKED);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  if (LOWORD(wp) == IDOK) {
    const char *name = (const char *)GetWindowLongPtrA(dialog, GWLP_USERDATA);
    // The section is written before the dialog ends with 1, so by the time IgesNewType makes the
    // type current its options are in place.
    if (name) IgesWriteNewType(dialog, name);
    EndDialog(dialog, 1);
    return TRUE;
  }
  if (LOWORD(wp) == IDCANCEL) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  return FALSE;
}

// New Type: a name, the replace question, then "IGESNEWTYPE".
static void IgesNewType(HWND dialog) {
  // The returned name is owned here, and every way out of this function has to free it.
  char *name = RenameDialog(dialog, NULL, "Choose a name");
  if (!name || !name[0]) {
    free(name);
    return;
  }
  if (!IgesTypeNameIsValid(name)) {
    char text[IGES_SETTING_SIZE];
    snprintf(text, sizeof text,
             "An IGES type name is 1 to %d characters long and holds no [, ], =, ; or control characters.",
             (int)IGES_TYPE_NAME_MAX);
    MessageBoxA(dialog, text, "Invalid IGES Type Name", MB_OK | MB_ICONEXCLAMATION);
    free(name);
    return;
  }
  // Answering yes deletes nothing: IgesWriteNewType later overwrites each key it knows in the
  // existing section. Cancelling the next dialog therefore leaves the old type as it was.
  if (IgesTypeExists(name)) {
    char question[IGES_SETTING_SIZE];
    snprintf(question, sizeof question, "A type named %s already exists.\nDo you want to replace it?", name);
    if (MessageBoxA(dialog, question, "Replace IGES Type?", MB_YESNO | MB_ICONQUESTION) != IDYES) {
      free(name);
      return;
    }
  }
  if (DialogBoxParamA(g_hInstance, IGES_NEW_TYPE_DIALOG_NAME, dialog, NewIgesTypeDialogProc, (LPARAM)name) == 1) {
    // The order matters: ListIgesTypes picks its selection from Current, and the summary then
    // reads that selection. The new type stays current even if the write dialog is cancelled
    // afterwards.
    IgesSetCurrent(name);
    ListIgesTypes(dialog, IGES_WRITE_TYPE_LIST);
    ShowIgesTypeSummary(dialog);
  }
  free(name);
}

INT_PTR CALLBACK IgesWriteDialogProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_INITDIALOG) {
    CenterWindow(dialog);
    char text[IGES_SETTING_SIZE + 1024];
    snprintf(text, sizeof text, "Filename: %s", lp ? (const char *)lp : "");
    SetDlgItemTextA(dialog, IGES_WRITE_FILE_TEXT, text);
    ListIgesTypes(dialog, IGES_WRITE_TYPE_LIST);
    ShowIgesTypeSummary(dialog);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wp)) {
    case IGES_WRITE_TYPE_LIST:
      // By the time CBN_SELCHANGE arrives the combo box already reports the new selection, so the
      // summary can read it directly.
      if (HIWORD(wp) == CBN_SELCHANGE) ShowIgesTypeSummary(dialog);
      return TRUE;
    case IGES_WRITE_NEW_TYPE: IgesNewType(dialog); return TRUE;
    case IDOK: {
      char type[IGES_SETTING_SIZE];
      // The choice reaches the export through the settings: IgesFillWriter reads Current again
      // after the dialog has closed. With nothing selected, the stored value stays.
      if (IgesSelectedType(dialog, type, sizeof type)) IgesSetCurrent(type);
      EndDialog(dialog, 1);
      return TRUE;
    }
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
  }
}

int32_t IgesWriteDialog(const char *path) {
  // Only OK ends the dialog with 1. Cancel gives 0 and a dialog that could not be created gives
  // -1, so both stop the export.
  return DialogBoxParamA(g_hInstance, IGES_WRITE_DIALOG_NAME, g_MainWindow, IgesWriteDialogProc, (LPARAM)path) == 1;
}

#define IGES_CONTROL (WS_CHILD | WS_VISIBLE)
// CBS_SORT is left out on purpose of the shared style, since the new-type lists are read by
// position. The type list adds it for itself because it is looked up by text.
#define IGES_LIST (IGES_CONTROL | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST)
#define IGES_EDIT (IGES_CONTROL | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL)
#define IGES_BUTTON (IGES_CONTROL | WS_TABSTOP)
#define IGES_DIALOG_STYLE (DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU)

int32_t RegisterIgesDialogs(void) {
  // Labels that the dialog code does not address share the id 100. A control that is read or set
  // needs an id of its own.
  static const PL_DIALOG_ITEM k_WriteItems[] = {
      {"STATIC", "Filename:", IGES_WRITE_FILE_TEXT, IGES_CONTROL | SS_LEFT, 7, 7, 216, 10},
      {"STATIC", "IGES type:", 100, IGES_CONTROL | SS_LEFT, 7, 23, 45, 10},
      {"COMBOBOX", "", IGES_WRITE_TYPE_LIST, IGES_LIST | CBS_SORT, 55, 21, 110, 46},
      {"BUTTON", "New Type", IGES_WRITE_NEW_TYPE, IGES_BUTTON | BS_PUSHBUTTON, 173, 21, 50, 14},
      {"STATIC", "", IGES_WRITE_SUMMARY, IGES_CONTROL | SS_LEFT, 7, 72, 216, 44},
      {"BUTTON", "OK", IDOK, IGES_BUTTON | BS_DEFPUSHBUTTON, 60, 120, 50, 14},
      {"BUTTON", "Cancel", IDCANCEL, IGES_BUTTON | BS_PUSHBUTTON, 120, 120, 50, 14},
  };
  static const PL_DIALOG_TEMPLATE k_Write = {IGES_WRITE_DIALOG_NAME,
                                             IGES_DIALOG_STYLE,
                                             0,
                                             0,
                                             230,
                                             141,
                                             "Write IGES File",
                                             "MS Sans Serif",
                                             8,
                                             NULL,
                                             (int)(sizeof k_WriteItems / sizeof k_WriteItems[0]),
                                             k_WriteItems};
  // The check boxes are kept, ticked and hidden: the writer fits nothing.
  static const PL_DIALOG_ITEM k_NewItems[] = {
      {"STATIC", "Write solids as:", 100, IGES_CONTROL | SS_LEFT, 7, 8, 70, 10},
      {"COMBOBOX", "", IGES_NEW_SOLID_LIST, IGES_LIST, 80, 6, 100, 36},
      {"STATIC", "Write surfaces as:", 100, IGES_CONTROL | SS_LEFT, 7, 46, 70, 10},
      {"COMBOBOX", "", IGES_NEW_SURFACE_LIST, IGES_LIST, 80, 44, 100, 28},
      {"STATIC", "Use a ", 100, IGES_CONTROL | SS_LEFT, 7, 78, 25, 10},
      {"COMBOBOX", "", IGES_NEW_EOL_LIST, IGES_LIST, 32, 76, 50, 28},
      {"STATIC", "style text file", 100, IGES_CONTROL | SS_LEFT, 86, 78, 70, 10},
      {"STATIC", "1 Zento unit = ", 100, IGES_CONTROL | SS_LEFT, 7, 110, 52, 10},
      {"EDIT", "1", IGES_NEW_SCALE_EDIT, IGES_EDIT, 60, 108, 40, 12},
      {"COMBOBOX", "", IGES_NEW_UNIT_LIST, IGES_LIST, 106, 108, 74, 44},
      {"STATIC", "IGES tolerance:", 100, IGES_CONTROL | SS_LEFT, 7, 158, 60, 10},
      {"EDIT", "1.0e-6", IGES_NEW_TOLERANCE_EDIT, IGES_EDIT, 70, 156, 60, 12},
      {"BUTTON", "Allow rational curves", IGES_NEW_FIT_RATIONALS, WS_CHILD | BS_AUTOCHECKBOX, 7, 176, 100, 10},
      {"BUTTON", "Allow high degree curves", IGES_NEW_FIT_HIGH_DEGREE, WS_CHILD | BS_AUTOCHECKBOX, 7, 188, 100, 10},
      {"BUTTON", "Allow periodic curves", IGES_NEW_CLAMP_END_KNOTS, WS_CHILD | BS_AUTOCHECKBOX, 7, 200, 100, 10},
      {"BUTTON", "OK", IDOK, IGES_BUTTON | BS_DEFPUSHBUTTON, 190, 6, 50, 14},
      {"BUTTON", "Cancel", IDCANCEL, IGES_BUTTON | BS_PUSHBUTTON, 190, 24, 50, 14},
  };
  // The hidden check boxes start at y 176, which is also the height given here, so showing them
  // would take a taller dialog as well as WS_VISIBLE.
  static const PL_DIALOG_TEMPLATE k_New = {IGES_NEW_TYPE_DIALOG_NAME,
                                           IGES_DIALOG_STYLE,
                                           0,
                                           0,
                                           247,
                                           176,
                                           "New IGES Type",
                                           "MS Sans Serif",
                                           8,
                                           NULL,
                                           (int)(sizeof k_NewItems / sizeof k_NewItems[0]),
                                           k_NewItems};
  // The second dialog is registered only if the first succeeded, and the result is 1 only when
  // both are.
  return PlatformRegisterDialog(&k_Write) && PlatformRegisterDialog(&k_New);
}

// ---- Writing ----

// The writer record from the current type's options.
static void IgesFillWriter(AF_IGESW_FILE *w, const char *path) {
  char current[IGES_SETTING_SIZE];
  GetPrivateProfileStringA(k_IgesSection, k_IgesCurrentKey, k_IgesNoCurrent, current, sizeof current, g_IniPath);
  IgesWriteOptions o;
  LoadIgesWriteOptions(current, &o);
  // WriteIgesFile has already refused a path that does not fit file_name, so this copy is not cut
  // short.
  snprintf(w->file_name, sizeof w->file_name, "%s", path);
  snprintf(w->sender_product_id, sizeof w->sender_product_id, "%s", k_IgesNotSpecified);
  snprintf(w->receiver_product_id, sizeof w->receiver_product_id, "%s", k_IgesNotSpecified);
  snprintf(w->system_id, sizeof w->system_id, "Zentrovale ( %s )", k_IgesBuildDate);
  snprintf(w->author, sizeof w->author, "%s", k_IgesNotSpecified);
  snprintf(w->organization, sizeof w->organization, "%s", k_IgesNotSpecified);
  w->line_end = o.eol;
  w->unit_system = o.units;
  // The option says how many file units make one model unit, and the record takes the reciprocal:
  // 25.4 becomes about 0.03937. Zero, negative and non-finite scales become 1.0, which also avoids
  // dividing by zero.
  w->scale = o.scale > 0.0 && isfinite(o.scale) ? 1.0 / o.scale : 1.0;
  // The writer refuses a tolerance that is not above 0.
  w->tolerance = o.tolerance > 0.0 && isfinite(o.tolerance) ? o.tolerance : IGES_DEFAULT_TOLERANCE;
  w->solid_setting = o.solidMode;
  w->surface_setting = o.surfaceMode;
}

// The IGES colour number of the object's layer colour.
static int IgesLayerColour(const ObjectHeader *h) {
  const LayerRecord *l = LayerAt(h->layer);
  // An object whose layer is not found takes the colour of layer 0. If that is missing too, the
  // number stays 0.
  if (!l) l = LayerAt(0);
  int number = 0;
  // The components are scaled from 0..255 to 0..1, so 128 becomes about 0.502.
  if (l) AF_IGES_RGBToColorNumber(l->color[0] / 255.0f, l->color[1] / 255.0f, l->color[2] / 255.0f, &number);
  return number;
}

// Returns 1 only when the finished output has been closed successfully. Cancelling the dialog
// returns 0 without a console message, while the later failures each print one.
int32_t WriteIgesFile(const char *path, int32_t selectedOnly) {
  if (!path) return 0;
  if (!IgesWriteDialog(path)) return 0;
  // The record starts zeroed, so fields that are not set below hold 0 or null when the writer
  // starts.
  AF_IGESW_FILE *w = (AF_IGESW_FILE *)calloc(1, sizeof *w);
  ExchangeOutput out;
  memset(&out, 0, sizeof out);
  // The order of the tests matters: the length is checked before the output is opened, so a path
  // too long for the record does not touch the target. The >= leaves room for the terminator.
  if (!w || strlen(path) >= sizeof w->file_name || !OpenExchangeOutput(&out, path)) {
    free(w);
    ConsolePrint("Cannot create file named %s - IGES file not created.\n", path);
    return 0;
  }
  // The record only borrows this stream. CloseExchangeOutput closes it, so it must not get an
  // fclose of its own.
  w->pFile = out.file;
  // An anonymous file, made and opened in one step.
  if (AF_IGESW_CreateTempFile(w) != 0) {
    CloseExchangeOutput(&out, 0);
    free(w);
    ConsolePrint("Cannot create temporary file - IGES file not created.\n");
    return 0;
  }
  IgesFillWriter(w, path);
  // If this fails, the walk and AF_IGESW_End are skipped, but control still passes through the
  // shared cleanup below with rc nonzero.
  int rc = AF_IGESW_Begin(w);
  if (rc == 0) {
    for (ObjectHeader *h = FirstHeader; h; h = h->next) {
      // Objects of other classes are passed over, as are those ExchangeObjectIsExported turns down
      // for this selectedOnly setting.
      if (h->classId != AgObjectClassId || !ExchangeObjectIsExported(h, selectedOnly)) continue;
      AG_OB *ob = GetHeaderAgObject(h);
      // A failed object is the writer's business; the walk goes on.
      if (ob) AF_WriteAG_ObjectToIGES(ob, NULL, 0, h->layer, IgesLayerColour(h), w);
    }
    rc = AF_IGESW_End(w);
  }
  // The temporary file is reachable only through the record, so it has to be closed before the
  // record is freed.
  fclose(w->pTempFile);
  free(w);
  // The failure must be recorded before the close, because the result of that call decides what is
  // reported to the user and returned.
  if (rc != 0) out.failed = 1;
  if (!CloseExchangeOutput(&out, 1)) {
    ConsolePrint("Cannot create file named %s - IGES file not created.\n", path);
    return 0;
  }
  return 1;
}
