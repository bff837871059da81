// gi_services.h: the geometry-interface services the modeling commands
// share: kernel objects added to, deleted from and highlighted in the
// model inside the running undo record, a kernel object's planarity, the
// prompts (numbers, distances, words, yes/no, points, points on objects,
// directions), the file dialogs, the construction plane and view frame,
// and the delete-inputs policy.  Results follow the set's convention
// (gi/gi_frame.h): 0 done, -1 failure, -2 cancelled, 1 Enter, 3 option.
#ifndef ZT_GI_GI_SERVICES_H
#define ZT_GI_GI_SERVICES_H

#include <stdint.h>
#include <stdio.h>

#include "ag/ag.h"

// Bound modes of GI_GetDistance.
constexpr int32_t GI_BOUND_NONE = 0;
constexpr int32_t GI_BOUND_INCLUSIVE = 1;  // at least / at most
constexpr int32_t GI_BOUND_STRICT = 2;     // greater than / less than

// Adds the kernel object to the model, recorded in the running undo
// record and drawn (no viewport update): a list member by member (then
// the list is deleted), the face of a shell of one face, a 3-D point as a
// point object.  The document owns the object afterwards.  Returns 0; -1
// for null, a failed member of a list (the rest stays in the list), a
// point that is not three-dimensional (deleted) or when no header can be
// made.
int32_t AddObjectToModel(AG_OB *ob);
// The word of GI_AddObject that adds the object with the sides it has:
// a closed shell facing inward stays inward (NewAgObjectAsGiven).
#define GI_ADD_AS_GIVEN 1
// AddObjectToModel of *ob with *ob nulled first, then every viewport
// brought up to date.  word is 0, or GI_ADD_AS_GIVEN.  Returns
// AddObjectToModel's result; -1 for a null address.
int32_t GI_AddObject(AG_OB **ob, int32_t word);
// Removes the top-level object (a face alone in its shell stands for the
// shell) into the running undo record, nulls *ob and redraws.  Returns 0;
// -1 for a null address or object, or an object that is not top level
// (it stays in the model).
int32_t GI_DeleteObject(AG_OB **ob);

// Non-zero when the curve, face or shell lies in one plane within tol (0:
// the kernel's distance tolerance); a straight curve counts as planar.  0
// for other objects and for null.
int32_t IsAGObjectPlanar(AG_OB *ob, double tol);

// A distance, typed or measured by picks (from base when given): prompt
// (null: "Choose a distance"), lower and upper bound modes with their
// bounds, a no-zero flag, the default mode (1 shows "<%g> " and Enter
// keeps *value; any other non-zero mode accepts Enter), option words
// (null for none; on a choice the word is copied over the caller's text,
// which must have room for the whole list) and the value.  A value
// breaking a bound or a refused zero prints why and asks again.  Returns
// 0 with *value stored (or kept on Enter in default mode 1); 1 for Enter
// in another default mode; 3 for an option word; -2 when cancelled.
int32_t GI_GetDistanceEx(const char *prompt, const double *base, int32_t lowMode, double low,
                         int32_t highMode, double high, int32_t noZero, int32_t defaultMode,
                         char *options, double *value);
// GI_GetDistanceEx without option words.
int32_t GI_GetDistance(const char *prompt, const double *base, int32_t lowMode, double low,
                       int32_t highMode, double high, int32_t noZero, int32_t defaultMode,
                       double *value);

// The delete-inputs policy: 0 keep the inputs (at start), 1 delete them,
// 2 ask.  With the policy 2 and ask non-zero asks "Delete input objects?"
// (Yes and No, No the default button) and returns 1 for Yes, 0 for No;
// otherwise returns the policy.
int32_t GI_AskDeleteInputs(int32_t ask);
// Stores the policy when it is 0, 1 or 2 (other values are ignored);
// returns the policy held before.
int32_t GI_SetDeleteInputsMode(int32_t mode);

// ---- More document services ----

// GI_AddObject on every slot of the array (each nulled), one viewport
// update at the end.  Returns 0 (also when an element is refused).
int32_t GI_AddObjects(const int32_t *count, AG_OB **objects);
// The same, stopping at the first element that cannot be added (its slot
// is nulled too; the later slots stay).  Returns 0.
int32_t GI_AddObjectsUntilError(int32_t count, AG_OB **objects);
// The minimum length of a line GI_AddLine adds, in distance tolerances.
constexpr double GI_LINE_MIN_TOLERANCES = 5.0;
// Adds the straight line from p0 to p1.  Returns 0; -1 for a null point,
// points no farther apart than GI_LINE_MIN_TOLERANCES distance
// tolerances, or when the line cannot be made or added.
int32_t GI_AddLine(const double p0[3], const double p1[3]);
// GI_DeleteObject on every slot (nulling it).  Returns 0; -1 for a count
// below 1 or a null array.
int32_t GI_DeleteObjects(int32_t count, AG_OB **objects);
// Asks the delete-inputs policy (GI_AskDeleteInputs(1)) and, when it
// answers non-zero, deletes every object.  Returns 0; -1 for a count below
// 1 or a null array.
int32_t GI_DeleteInputObjects(int32_t count, AG_OB **objects);
// The same for one object.  Returns 0; -1 when there is none.
int32_t GI_DeleteInputObject(AG_OB **ob);
// Unhighlights (highlights) every object of the array, the last first.
// GI_UnhighlightObjects returns 0; -1 for a count below 1 or a null array.
int32_t GI_UnhighlightObjects(int32_t count, AG_OB **objects);
void GI_HighlightObjects(int32_t count, AG_OB **objects);
// The hook that would carry attributes from an input object to its
// replacement; it copies nothing.  Returns 0.
int32_t GI_CopyAttributes(AG_OB *old, void *work);

// ---- Prompts ----

// A number: prompt (null: "Choose a Number"), the bounds as for
// GI_GetDistance, a no-zero flag, an integer flag (a value within 1e-6 of
// an integer is taken as that integer, others are refused), the default
// mode (1 shows the value, Enter keeps it) and the value.  A refused value
// prints why and asks again.  Returns 0 with *value stored; -2 cancelled
// (or a null value).
int32_t GI_GetNumber(const char *prompt, int32_t lowMode, double low, int32_t highMode, double high,
                     int32_t noZero, int32_t integer, int32_t defaultMode, double *value);
// One of n words (shown after the prompt in parentheses): a typed word,
// or a prefix only one word begins with, ignoring case.  Another text is
// ignored and the prompt waits again.  Enter with enterMode 1 keeps
// *index; with enterMode -1 sets it to -1.  Returns 0 with *index stored
// (or kept on Enter, mode 1); 1 Enter with mode -1; -2 cancelled, n below
// 1 or null arguments.
int32_t GI_ChooseWord(const char *prompt, int32_t n, const char *const *words, int32_t enterMode,
                      int32_t *index);
// A yes/no question in a message box: mode -1 adds Cancel; otherwise No is
// the default button when mode is 1 and *answer is 0, else Yes.  Returns 0
// with *answer 1 for Yes, 0 for No; -2 Cancel (answer kept) or a null
// answer.
int32_t GI_AskYesNo(const char *question, int32_t mode, int32_t *answer);
// A point, with a rubber band from base when given.  enterMode -1 allows
// Enter.  With object, the kernel object the pick snapped to (null when
// none) and its parameter in param: t of a curve (param[0]), (u, v) of a
// face.  Returns 0 with the point; 1 Enter; -1 an enter mode outside -1..1
// or no out point; -2 cancelled.
int32_t GI_GetPoint(const char *prompt, const double *base, int32_t enterMode, double out[3],
                    AG_OB **object, double *param);
// Points until Enter, into a new array (*points, free it; 3 doubles a
// point).  Returns 0 with at least one point; -2 cancelled, no point,
// or memory failure (no array is returned).
int32_t GI_GetPoints(const char *prompt, int32_t *count, double (**points)[3]);
// A point on a curve, trimmed edge or face (one-member assemblies and parts
// and one-face shells unwrapped): param gets t of a curve or edge (a
// reversed edge's negated t) or (u, v) of a face, point the point.  Enter
// and option words are offered on curves and edges only; a chosen word is
// copied over options.  Returns 0; 1 Enter; 3 an option; -1 no object, no
// output asked, an edge without curve, a failed evaluation, a face pick
// that is not a point, or another class (a message box says so); -2
// cancelled.
int32_t GI_GetPointOnObject(const char *prompt, AG_OB *ob, double *param, char *options,
                            double *point);
int32_t GI_GetPointOnObjectDefault(const char *prompt, AG_OB *ob, double *param, double *point);
// A face picked near the cursor with prompt, then a point on it ("Point on
// face").  Returns GI_GetPointOnObjectDefault's result; -1 when no face is
// picked; -2 for a null face address.
int32_t GI_GetPointOnFace(const char *prompt, int32_t word, double *point, AG_FACE **face,
                          double *uv);
// A direction from base to a picked point ("Direction"; picking base
// itself asks again); mode as GI_GetPoint's Enter mode (1: *dir passed in
// must have a length).  Returns 0 with the unit direction; 1 Enter; -1 a
// bad mode, no dir, a zero input direction or no base; -2 cancelled.
int32_t GI_GetDirection(int32_t word1, const double *base, int32_t word2, int32_t mode,
                        double dir[3]);
// The chooser between *count candidates.  Returns 0 with the index in
// *count; -1 cancelled (*count set to -1).
int32_t GI_ChooseOne(int32_t *count, AG_OB **candidates);
// The object pick of 1 to GI_GET_OBJECTS_MAX objects of the kinds and
// conditions into a new array (free it).  Returns 0; -2 when the pick ends
// otherwise or memory fails.
constexpr int32_t GI_GET_OBJECTS_MAX = 1000;
int32_t GI_GetObjects(int32_t kinds, uint32_t conditions, int32_t *count, AG_OB ***objects);

// ---- Files ----

// The size of the dialog's file-name buffer; a path buffer passed to the
// dialogs must hold this many characters.
constexpr size_t GI_FILE_NAME_SIZE = 500;
// The save (open) dialog with title, an initial name (null: none) and an
// extension without the dot (null: all files only), then the file opened
// for writing (reading), binary with the flag.  The path goes to path
// when given.  Returns 0 with *file open; -1 no file address, a name that
// does not fit, or the file cannot be opened ("Unable to open file
// \"%s\".\n"); -2 cancelled.
int32_t GI_GetSaveFile(const char *title, const char *initial, const char *ext, int32_t binary,
                       char *path, FILE **file);
int32_t GI_GetOpenFile(const char *title, const char *initial, const char *ext, int32_t binary,
                       char *path, FILE **file);
// The dialogs' filter list for an extension: ".ext Files", "*.ext" (when
// ext is given), "All Files", "*.*", each ended by a zero byte, and a
// closing zero.  Returns 1; 0 when it does not fit in size.
int32_t GI_FileFilter(const char *ext, char *filter, size_t size);
// Closes *file and nulls it.  Returns 0; -1 when there is none.
int32_t GI_CloseFile(FILE **file);

// ---- View and words ----

// The active viewport's construction plane (the world XY plane without
// one): origin (optional), x and y axes, unit normal x cross y.  Returns 0.
int32_t GI_GetCPlane(double *origin, double x[3], double y[3], double normal[3]);
// The unit normal of that plane.  Returns 0.
int32_t GI_GetCPlaneNormal(double normal[3]);
// The active viewport's target (optional), camera x and y axes and the
// normal x cross y (toward the camera).  Returns 0; -1 without an active
// viewport.
int32_t GI_GetViewFrame(double *target, double x[3], double y[3], double normal[3]);
// The longest word GI_KeepWord keeps.
constexpr size_t GI_WORD_MAX = 63;
// Keeps only word n (from 0, blank-separated) of text, in place, cut to
// GI_WORD_MAX characters; an empty text when there is no word n.
void GI_KeepWord(char *text, int32_t n);
// Empties the text.  Returns 0.
int32_t GI_ClearText(int32_t word, char *text);

#endif
