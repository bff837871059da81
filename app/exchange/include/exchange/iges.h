// iges.h: the IGES front ends of Open, Merge, Save As and Export.  Import:
// the kept directory entries converted through the bridge, each object
// tidied and linked, the progress on the console and, with [IGES]
// CreateImportLog, the import journal beside the file ("part.igs" gives
// "part.log").  Export: the model or the selection written with the
// options of a named IGES type kept in the settings file as a section
// "IGES_name", chosen in the dialog "IGESWRITE" and defined in
// "IGESNEWTYPE".
#ifndef ZT_EXCHANGE_IGES_H
#define ZT_EXCHANGE_IGES_H

#include <stdint.h>

#include "af_ag/af_ag.h"
#include "platform/platform.h"

// 1 when the file was read (also after Escape interrupted it); 0 when it
// cannot be opened (silently) or its sections cannot be read ("Unable to
// read IGES file %s\n").
int32_t ReadIgesFile(const char *path);
// The same with another object callback (tests count through it); the
// number the callback counted goes to *count when given.
int32_t ReadIgesFileWithCallback(const char *path, AF_AG_IGES_USER_FUNCTION add, int32_t *count);
// The object callback of ReadIgesFile: counts the object in *(int32_t *)
// counter, tidies it and links it (a point as a point object).  Returns 0.
int AddIgesImportObject(AF_IGESR_FILE *file, void *counter, AF_IGES_DE *attributes, AF_IGES_DE *entry,
                        int level, const float *colour, AG_OB *ob);
// The journal's line writer: the text and a line feed into the file.
void PrintIgesJournalLine(void *file, const char *text);

// ---- Export ----

// The write options of an IGES type (the keys of its settings section).
struct IgesWriteOptions {
  int32_t eol;            // EOL: 0 "LF", 1 "CRLF", 2 "CR"
  int32_t units;          // Units: the IGES unit flag (1 inches ... 11 microinches)
  double scale;           // scale: units in one model unit
  double tolerance;       // tolerance
  int32_t fitRationals;   // FitRationals
  int32_t fitHighDegree;  // FitHighDegree
  int32_t clampEndKnots;  // ClampEndKnots
  int32_t solidMode;      // Solid: 0 separate surfaces, 184, 186 or 402
  int32_t surfaceMode;    // Surface: 0 or 143, 144, 128
  int32_t reserved;
};

// Defaults of a type, and when no section names one.
constexpr int32_t IGES_DEFAULT_EOL = 1;
constexpr int32_t IGES_DEFAULT_UNITS = 10;
constexpr double IGES_DEFAULT_SCALE = 1.0;
constexpr double IGES_DEFAULT_TOLERANCE = 1e-6;
// The longest type name: with "IGES_" it stays a short section name.
constexpr size_t IGES_TYPE_NAME_MAX = 64;
// The dialogs and their controls.
#define IGES_WRITE_DIALOG_NAME "IGESWRITE"
#define IGES_NEW_TYPE_DIALOG_NAME "IGESNEWTYPE"
constexpr int IGES_WRITE_FILE_TEXT = 101;
constexpr int IGES_WRITE_TYPE_LIST = 102;
constexpr int IGES_WRITE_NEW_TYPE = 103;
constexpr int IGES_WRITE_SUMMARY = 104;
constexpr int IGES_NEW_SOLID_LIST = 101;
constexpr int IGES_NEW_SURFACE_LIST = 102;
constexpr int IGES_NEW_EOL_LIST = 103;
constexpr int IGES_NEW_SCALE_EDIT = 104;
constexpr int IGES_NEW_UNIT_LIST = 105;
constexpr int IGES_NEW_TOLERANCE_EDIT = 106;
constexpr int IGES_NEW_FIT_RATIONALS = 107;
constexpr int IGES_NEW_FIT_HIGH_DEGREE = 108;
constexpr int IGES_NEW_CLAMP_END_KNOTS = 109;

// Writes the model (with selectedOnly, the selected objects whose control
// points are not shown) as IGES after the "IGESWRITE" dialog.  Returns 1
// when the file was written; 0 when the dialog was cancelled, the file or
// the temporary file could not be created, or a write failed ("Cannot
// create file named %s - IGES file not created.\n"; nothing is left and
// a file it would replace is kept).
int32_t WriteIgesFile(const char *path, int32_t selectedOnly);
// Fills the defaults (CRLF, centimetres, scale 1, tolerance 1e-6, no fit
// switches, separate surfaces, 143), then the keys present in the section
// (texts without regard to case; an unknown text keeps the default).
// Returns 1.
int32_t LoadIgesWriteOptions(const char *section, IgesWriteOptions *options);
// Runs "IGESWRITE" for the path over the main window.  Returns 1 (OK) or
// 0 (Cancel, or the dialog could not be made).
int32_t IgesWriteDialog(const char *path);
INT_PTR CALLBACK IgesWriteDialogProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp);
// lp is the new type's name.  Ends with 1 after writing its section, 0 on
// Cancel.
INT_PTR CALLBACK NewIgesTypeDialogProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp);
// Fills the combo box with the names of the IGES types ("No Defined
// Types" when the settings file has no section at all) and selects the
// current one.
void ListIgesTypes(HWND dialog, int comboId);
// The selected type's options as text in the summary (without a selection,
// the current type's: what OK would keep).
void ShowIgesTypeSummary(HWND dialog);
// 1 when a section "IGES_name" exists (names without regard to case), else 0.
int32_t IgesTypeExists(const char *name);
// The unit's name, plural or singular, into text (size bytes).  Returns 1;
// 0 (text empty) for an unknown unit flag.
int32_t IgesUnitName(int32_t unit, int32_t plural, char *text, size_t size);
// 1 when name may name a type: 1 to 64 characters, none of them "[", "]",
// "=", ";" or a control byte (which would break the settings file), else 0.
int32_t IgesTypeNameIsValid(const char *name);
// Registers the two dialogs.  Returns 1; 0 when one cannot be.
int32_t RegisterIgesDialogs(void);

#endif
