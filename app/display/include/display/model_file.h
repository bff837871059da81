// model_file.h: the model file (.3dm): its chunk typecodes, the writer and
// the reader of a whole document (layers, named planes and views,
// viewports, kernel objects, meshes, spotlights and points), the
// attribute hooks of the kernel-object storage and the quantised mesh
// chunk; and the file commands over it and the other formats (New, Open,
// Save, SaveAs, Merge, Import, Export), the save question, the title and
// the recent-file list.
#ifndef ZT_DISPLAY_MODEL_FILE_H
#define ZT_DISPLAY_MODEL_FILE_H

#include <stdint.h>
#include <stdio.h>

#include "af/af.h"
#include "ag/ag.h"
#include "document/object.h"
#include "platform/platform.h"
#include "shell/list.h"

// ---- Typecodes ----

constexpr uint32_t MDL_CURRENT_LAYER = 0x80400025u;
constexpr uint32_t MDL_LAYER = 0x00400010u;
constexpr uint32_t MDL_LAYER_NAME = 0x00400011u;
constexpr uint32_t MDL_COLOR = 0x80400001u;
constexpr uint32_t MDL_LAYER_VISIBLE = 0x80400012u;
constexpr uint32_t MDL_LAYER_THAWED = 0x80400030u;
constexpr uint32_t MDL_LAYER_FLAG3 = 0x80400031u;
constexpr uint32_t MDL_LAYER_FLAG4 = 0x80400032u;
constexpr uint32_t MDL_LAYER_ONE_A = 0x80400016u;
constexpr uint32_t MDL_LAYER_ONE_B = 0x80400017u;
constexpr uint32_t MDL_LAYER_ZERO = 0x80400018u;
constexpr uint32_t MDL_LAYER_IGNORED_FIRST = 0x80400013u;
constexpr uint32_t MDL_NAMED_CPLANE = 0x02000004u;
constexpr uint32_t MDL_NAME = 0x02000001u;
constexpr uint32_t MDL_VIEW = 0x02000002u;
constexpr uint32_t MDL_CPLANE = 0x02000003u;
constexpr uint32_t MDL_NAMED_VIEW = 0x02000005u;
constexpr uint32_t MDL_VIEWPORT = 0x02000006u;
constexpr uint32_t MDL_SHOW_GRID = 0x82000007u;
constexpr uint32_t MDL_SHOW_AXES = 0x82000008u;
constexpr uint32_t MDL_SHOW_ICON = 0x82000009u;
constexpr uint32_t MDL_EDGES = 0x0200000Au;
constexpr uint32_t MDL_TRACE_BITMAP = 0x0200000Bu;
constexpr uint32_t MDL_SNAP = 0x0200000Cu;
constexpr uint32_t MDL_NEAR = 0x0200000Du;
// Bit 31 clear, yet written and read as a value in the length word.
constexpr uint32_t MDL_TRACE_HIDDEN = 0x0200000Eu;
constexpr uint32_t MDL_SPOTLIGHT = 0x00800001u;
constexpr uint32_t MDL_POINT = 0x00100001u;
constexpr uint32_t MDL_MESH_OBJECT = 0x00100015u;
constexpr uint32_t MDL_MESH_DATA = 0x00100017u;
constexpr uint32_t MDL_OLD_MESH = 0x00100011u;
constexpr uint32_t MDL_OLD_MESH_NORMALS = 0x00100012u;
constexpr uint32_t MDL_OLD_MESH_UV = 0x00100013u;
constexpr uint32_t MDL_OLD_MESH_CACHE = 0x00100014u;
constexpr uint32_t MDL_OBJECT_LAYER = 0xA0000001u;
constexpr uint32_t MDL_TRANSPARENCY = 0x80400004u;
constexpr uint32_t MDL_TEXTURE = 0x00400002u;
constexpr uint32_t MDL_BUMP = 0x00400003u;
constexpr uint32_t MDL_USER_DATA = 0x40000001u;
constexpr uint32_t MDL_END = 0xFFFFFFFFu;
// Kernel objects: (typecode & MDL_KERNEL_MASK) == MDL_KERNEL_RANGE.
constexpr uint32_t MDL_KERNEL_MASK = 0x7FFF0000u;
constexpr uint32_t MDL_KERNEL_RANGE = 0x00010000u;

// The file start's interface text.
#define MODEL_FILE_INTERFACE_TEXT "Zentrovale 1.0"
// The organisation block the start text carries.
#define MODEL_FILE_ORGANISATION_FLAG 1
// Fixed records of the file, in bytes.
constexpr int32_t MDL_VIEW_RECORD_BYTES = 72;
constexpr int32_t MDL_CPLANE_RECORD_BYTES = 88;
constexpr int32_t MDL_FRAME_BYTES = 72;
constexpr int32_t MDL_TRACE_FRAME_BYTES = 88;
constexpr int32_t MDL_SPOTLIGHT_BYTES = 96;
constexpr int32_t MDL_POINT_BYTES = 24;
constexpr int32_t MDL_MESH_HEADER_BYTES = 64;
// Viewport titles are written up to this many characters.
constexpr int32_t MDL_TITLE_MAX = 199;
// Quantisation: 16 bits per coordinate, 7 bits and sign per normal part.
constexpr double MDL_QUANT_STEPS = 65535.0;
constexpr double MDL_NORMAL_STEPS = 127.0;
// Faces of meshes with at least this many points are stored with 32-bit
// indices.
constexpr int32_t MDL_WIDE_FACE_POINTS = 65536;

// ---- Globals ----

// 1 while a Merge reads: objects are linked through CreateHeader, so that
// the running command records them and one Undo removes them; 0 for Open
// (HookupHeader).
extern int32_t g_ReadIntoUndo;

// Where and why a read stopped (ReadModelFile's last argument).
struct ModelReadStatus {
  int32_t objects;     // objects linked into the model
  int32_t damaged;     // 1 when the read stopped before the end
  uint32_t typecode;   // the chunk being read when it stopped
  long offset;         // its byte offset in the file
  char reason[160];    // what check failed
};

// ---- Writing and reading ----

// Writes the document to name through a temporary file in the same folder,
// renamed over name only when every chunk, the flush and the close
// succeeded.  With selectedOnly only the selected objects whose points are
// not shown are written (layers, named lists and viewports always).
// Returns 1; 0 with "File Error - Invalid filename in SaveScene - Aborting
// Save\n" when the temporary file cannot be made, or with "Error - could
// not write %s; the file was not changed.\n" when a write failed (the
// temporary file is removed, an existing file stays as it was).
int32_t SaveScene(const char *name, int32_t selectedOnly);
// Reads the file into the document (see the source for the chunk rules).
// Returns 1 when the end of the file was reached; 0 when the file cannot be
// opened, its start is not a model file's, or a chunk fails a check (what
// was read before stays; status says where and why); AF_CANCEL when the
// cancel check asked to stop.  With merge set, viewports are skipped, the
// current layer stays and every object read is moved onto the layers this
// read appended.
int32_t ReadModelFile(const char *name, int32_t merge, ModelReadStatus *status = NULL);

// The kernel-object storage hooks (installed by SaveScene and ReadModelFile).
// Write: the attributes of a top-level kernel object; 0, AF_CANCEL, or the
// chunk layer's write code.
int WriteObjectAttributes(AG_OB *object, uint32_t typecode, FILE *file);
// Read: a header for a top-level object (user_data null) and its
// attribute chunks up to the body's header; 0 or the chunk layer's code
// (AF_UNEXPECTED_VALUE for a chunk past its object).
int ReadObjectAttributes(uint32_t typecode, uint32_t bodyTypecode, void *userData, void **appData,
                         FILE *file);
// Done: a hanger record for the drawable classes, linked to the header
// when one was given.  0; AF_OUT_OF_MEMORY.
int AttachDisplayNode(AG_OB *object, void *userData, void *appData);

// One 0x40000001 chunk per user-data entry.  Returns 1; 0 when a write
// failed.
int32_t WriteUserData(ObjectHeader *h, FILE *file);
// The entry of a user-data chunk whose header was read (at most its length
// is read): a new node with a terminated key copy; null when the chunk's
// counts do not fit its length, a read fails or memory runs out.
ObjectUserData *ReadUserData(gooheader *chunk);

// The 0x00100017 chunk of a mesh.  Returns 1; 0 when either count is 0
// (nothing written); -1 when a write failed.
int32_t WriteMeshChunk(FILE *file, int32_t pointCount, int32_t faceCount, const double *points,
                       const double *vertexNormals, const double *textureCoords,
                       const int32_t *faces);
// The arrays of a 0x00100017 chunk whose header was read.  Returns 1 with
// new arrays (normals and texture coordinates null when absent); 0 when a
// stored count is 0 (outputs unchanged); -1 when the counts do not fit the
// chunk's length or the 32-bit range, a read fails or memory runs out
// (nothing allocated).  Face indices are the caller's to check.
int32_t ReadMeshChunk(gooheader *chunk, int32_t *pointCount, int32_t *faceCount, double **points,
                      double **vertexNormals, double **textureCoords, int32_t **faces);
// The 0x00100015 container of a mesh object.  Returns 1; 0 on a write
// failure.
int32_t WriteMeshObjectChunk(ObjectHeader *h, FILE *file);

// ---- File types ----

enum FileType {
  FILE_TYPE_NONE = -1,
  FILE_TYPE_3DM = 0,
  FILE_TYPE_IGES = 1,
  FILE_TYPE_DWG = 2,
  FILE_TYPE_DXF = 3,
  FILE_TYPE_3DS = 4,
  FILE_TYPE_RAW = 5,
  FILE_TYPE_SCN = 6,
  FILE_TYPE_3DO = 7,
  FILE_TYPE_AG = 8,
  FILE_TYPE_AI = 9,
  FILE_TYPE_OBJ = 10,
  FILE_TYPE_STL = 11,
  FILE_TYPE_LWO = 12,
};
// The type of a file name's extension (any case); FILE_TYPE_NONE for
// another or none.
int32_t FileTypeFromExtension(const char *name);
// Readers take the file name, writers the name and the selected-only flag;
// both return 1 on success, 0 on failure.
typedef int32_t (*ModelReader)(const char *name);
typedef int32_t (*ModelWriter)(const char *name, int32_t selectedOnly);
// The reader and writer of a type; null where the type has none (yet).
ModelReader FileTypeReader(int32_t type);
ModelWriter FileTypeWriter(int32_t type);
// Fills the row of an exchange type (the layers above install their
// formats at start; null leaves that side empty).  Returns 1; 0 for the
// model file's own types and types outside the table.
int32_t SetFileTypeHandlers(int32_t type, ModelReader reader, ModelWriter writer);
// The scene-file test Open and Merge make before the extension: when
// isScene answers 1 for the name, open reads it instead of the type's
// reader.  Null members (the default) skip the test.
struct SceneFileHooks {
  int32_t (*isScene)(const char *name);
  ModelReader open;
};
extern SceneFileHooks g_SceneFileHooks;

// ---- The model's name and the question ----

#define MAIN_TITLE_FORMAT "Zentrovale Beta 21-Mar-97 - %s"
#define UNTITLED_MODEL_NAME "Untitled.3dm"
// Longest file name a dialog or command hands over.
constexpr int32_t FILE_NAME_MAX = 500;

// 1 when the name begins with "Untitled." in any case.
int32_t ModelNameIsUntitled(const char *name);
// The main window's title from g_ModelName, then AddRecentFile.
void SetMainWindowTitle(void);
// IDNO without asking for an empty model; else the answer (IDYES, IDNO,
// IDCANCEL) to "%s\nThis model has changed.\nSave current changes?".
int32_t AskSaveChanges(void);
// The whole model emptied to one "Default" layer, no views, no viewports,
// the name untitled.
void ClearModel(void);
// Folds the layers a read appended after oldCount into equal names (any
// case) among the first oldCount.
void MergeDuplicateLayers(int32_t oldCount);
// The close sequence's question: 1 when the window may close (the model
// was saved, or the user said No); 0 on Cancel or a failed save.
int32_t AskSaveBeforeClosing(void);

// ---- Commands (1 done, 0 cancelled or failed) ----

int32_t NewCommand(void);
int32_t OpenFile(void);
int32_t SaveModel(void);
int32_t SaveAsFile(void);
int32_t Merge(void);
int32_t ExportSelected(void);
UINT_PTR CALLBACK SaveAsHookProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp);

// ---- Recent files ----

extern List g_RecentFiles;  // char * names, newest first
extern int32_t g_RecentFilesMax;
extern int32_t g_RecentFilesMenuMax;
constexpr int32_t RECENT_FILES_DEFAULT_MAX = 10;
constexpr int32_t RECENT_FILES_READ_LIMIT = 100;
constexpr int32_t RECENT_FILES_KEY_LIMIT = 30;
constexpr int32_t RECENT_FILES_GROWTH = 12;
constexpr int32_t RECENT_NAME_SIZE = 300;
constexpr UINT RECENT_FILE_FIRST_ID = 120;
constexpr UINT RECENT_FILE_LAST_ID = 130;
#define RECENT_FILES_SECTION "RecentFiles"

void LoadRecentFiles(void);
void SaveRecentFiles(void);
void AddRecentFile(const char *name);
void TrimRecentFiles(void);
// Ids 120 to 130: queues Open "<name>" for that entry.  Returns 1 when
// queued; 0 for an id without entry, a name that cannot be quoted ("Error
// - " message, nothing queued) or a full queue.
int32_t OpenRecentFile(UINT id);

#endif
