// dwg_import.cpp: drawing import into the model: the program's reader, the
// Open and Merge reader of ".dwg" files and the sink of the converter's
// records (points, meshes and kernel curves, surfaces, faces and shells),
// with the AME solids kept by name for the booleans that use them.  The
// drawing itself is read by the reader library and turned into in-house
// geometry by the converter; this file only makes objects of it.
#include <stdlib.h>
#include <string.h>

#include "af_ag/af_ag.h"
#include "ag/ag_box.h"
#include "ag/ag_brep_pieces.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_planar.h"
#include "ag/ag_sh_bool.h"
#include "ag/ag_tefx.h"
#include "ag/ag_topo_ops.h"
#include "display/ag_object.h"
#include "display/model_file.h"
#include "display/objects.h"
#include "display/viewport.h"
#include "document/object.h"
#include "exchange/dwg_import.h"
#include "shell/console.h"

DwgReader *g_DwgReader;
NamedAmeSolid *g_NamedAmeSolids;

// ------------------------------------------------------------ the reader

static void DwgConsoleLine(const char *text) { ConsolePrint("%s", text); }

DwgReader *InitDwgLibrary(void) {
  if (!g_DwgReader) g_DwgReader = DwgCreateReader();
  DwgSetPrintHook(DwgConsoleLine);
  return g_DwgReader;
}

void CloseDwgLibrary(void) {
  DwgDestroyReader(&g_DwgReader);
  DwgSetPrintHook(nullptr);
}

// ------------------------------------------------------- the named solids

int32_t PushNamedAmeSolid(const DwgExportRecord *record, AG_OB **object) {
  NamedAmeSolid *node = static_cast<NamedAmeSolid *>(calloc(1, sizeof(NamedAmeSolid)));
  if (!node) {
    if (object) ag_ob_delete(object);
    return 0;
  }
  memcpy(node->name, record->handle, DWG_AME_NAME_SIZE);
  if (object) {
    node->object = *object;
    *object = nullptr;
  }
  node->next = g_NamedAmeSolids;
  g_NamedAmeSolids = node;
  return 1;
}

void TakeNamedAmeSolid(const char *name, NamedAmeSolid **node) {
  *node = nullptr;
  for (NamedAmeSolid **at = &g_NamedAmeSolids; *at; at = &(*at)->next)
    if (strncmp((*at)->name, name, DWG_AME_NAME_SIZE) == 0) {
      *node = *at;
      *at = (*at)->next;
      (*node)->next = nullptr;
      return;
    }
}

static void FreeNamedAmeSolid(NamedAmeSolid **node) {
  if (!*node) return;
  if ((*node)->object) ag_ob_delete(&(*node)->object);
  free(*node);
  *node = nullptr;
}

void FreeNamedAmeSolids(void) {
  while (g_NamedAmeSolids) {
    NamedAmeSolid *node = g_NamedAmeSolids;
    g_NamedAmeSolids = node->next;
    FreeNamedAmeSolid(&node);
  }
}

// --------------------------------------------------------------- the sink

// Links a header into the model (recorded for Undo while merging), draws
// it and counts it.
static void AddHeader(ObjectHeader *h, int32_t *counter) {
  if (!h) return;
  if (g_ReadIntoUndo) CreateHeader(h);
  else HookupHeader(h);
  DrawObjectInViewports(h);
  DrawObjectOverlays(h);
  (*counter)++;
}

// The polyface as a mesh object: faces whose second or third index is
// unused, or that name a vertex the mesh lacks, are left out.
static ObjectHeader *MeshHeader(const DwgExportMesh &m) {
  if (m.vertex_count <= 0 || m.face_count <= 0 || !m.vertices || !m.faces) return nullptr;
  auto usable = [&](const int32_t *f) {
    for (int k = 0; k < 4; k++)
      if (f[k] >= m.vertex_count || (k < 3 && f[k] < 0)) return false;
    return true;
  };
  int32_t count = 0;
  for (int32_t i = 0; i < m.face_count; i++) count += usable(m.faces + 4 * (size_t)i);
  if (count == 0) return nullptr;
  double *points = static_cast<double *>(malloc((size_t)m.vertex_count * 3 * sizeof(double)));
  int32_t *faces = static_cast<int32_t *>(malloc((size_t)count * 4 * sizeof(int32_t)));
  if (!points || !faces) {
    free(points);
    free(faces);
    return nullptr;
  }
  memcpy(points, m.vertices, (size_t)m.vertex_count * 3 * sizeof(double));
  int32_t *out = faces;
  for (int32_t i = 0; i < m.face_count; i++) {
    const int32_t *f = m.faces + 4 * (size_t)i;
    if (!usable(f)) continue;
    out[0] = f[0], out[1] = f[1], out[2] = f[2];
    out[3] = f[3] < 0 ? f[2] : f[3];
    out += 4;
  }
  return NewMeshObject(m.vertex_count, count, points, faces);
}

// A surface of revolution open along its profile becomes a shell with
// planar caps on its open ends; a closed one stays a surface.
static AG_OB *RevolutionObject(const AF_NURB_SRF &s) {
  AG_SURFACE *srf = nullptr;
  if (AF_ConvertNurbSrfToAG_SURFACE(&s, &srf) != 0 || !srf) return nullptr;
  if (srf->formv != 0) return srf;
  AG_SHELL *sh = ag_srf_to_sh(&srf);
  if (!sh) return srf;
  ag_sh_cap_planar(sh, DWG_IMPORT_TOLERANCE, DWG_IMPORT_TOLERANCE);
  return sh;
}

// The kernel object of a geometric record (null when none could be made).
static AG_OB *KernelObject(const DwgExportRecord *r) {
  switch (r->kind) {
    case DWG_EXPORT_LINE: return ag_bld_line_bs(r->u.line[0], r->u.line[1], 3);
    case DWG_EXPORT_TRIANGLE: return ag_face_tri(r->u.corner[0], r->u.corner[1], r->u.corner[2]);
    case DWG_EXPORT_QUADRANGLE: return ag_srf_4pt(r->u.corner[0], r->u.corner[1], r->u.corner[2], r->u.corner[3]);
    case DWG_EXPORT_NURB: {
      AG_SPLINE *bs = nullptr;
      return AF_ConvertNurbToAG_SPLINE(&r->u.nurb, &bs) == 0 ? bs : nullptr;
    }
    case DWG_EXPORT_NURBSRF: {
      AG_SURFACE *srf = nullptr;
      if (AF_ConvertNurbSrfToAG_SURFACE(&r->u.nurb_srf, &srf) != 0 || !srf) return nullptr;
      if (r->u.nurb_srf.order[0] != 2 || r->u.nurb_srf.order[1] != 2) return srf;
      AG_FACE *face = ag_face_from_srf(srf);
      if (face) return face;
      return srf;
    }
    case DWG_EXPORT_WEDGE: {
      AG_SHELL *sh = nullptr;
      AF_ConvertWedgeToAG_SHELL(&r->u.wedge, &sh);
      return sh;
    }
    case DWG_EXPORT_BLOCK: {
      AG_SHELL *sh = nullptr;
      AF_ConvertBlockToAG_SHELL(&r->u.block, &sh);
      return sh;
    }
    case DWG_EXPORT_SPHERE: {
      AG_SHELL *sh = nullptr;
      AF_ConvertSphereToAG_SHELL(&r->u.sphere, &sh);
      return sh;
    }
    case DWG_EXPORT_FRUSTRUM: {
      AG_SHELL *sh = nullptr;
      AF_ConvertFrustrumToAG_SHELL(&r->u.frustrum, &sh);
      return sh;
    }
    case DWG_EXPORT_TORUS: {
      AG_SURFACE *srf = nullptr;
      AF_ConvertTorusToAG_SURFACE(&r->u.torus, &srf);
      return srf;
    }
    case DWG_EXPORT_SLAB: {
      AG_SHELL *sh = nullptr;
      AF_ConvertSlabToAG_SHELL(&r->u.slab, &sh);
      return sh;
    }
    case DWG_EXPORT_FILLET: {
      AG_SURFACE *srf = nullptr;
      AF_ConvertFilletToAG_SURFACE(&r->u.fillet, &srf);
      return srf;
    }
    case DWG_EXPORT_CHAMFER: {
      AG_SURFACE *srf = nullptr;
      AF_ConvertChamferToAG_SURFACE(&r->u.chamfer, &srf);
      return srf;
    }
    case DWG_EXPORT_REVOLUTION: return RevolutionObject(r->u.nurb_srf);
  }
  return nullptr;
}

// Two shells that do not touch, joined into the first: its face ring takes
// the second's faces, its box both boxes; the emptied second is deleted.
static void JoinDisjointShells(AG_SHELL *a, AG_SHELL **b) {
  AG_FACE *fa = a->f, *fb = (*b)->f;
  if (fb) {
    for (AG_FACE *f = fb;;) {
      f->owner = a;
      f = f->next;
      if (!f || f == fb) break;
    }
    if (!fa) {
      a->f = fb;
    } else {
      AG_FACE *last_a = fa->prev, *last_b = fb->prev;
      last_a->next = fb;
      fb->prev = last_a;
      last_b->next = fa;
      fa->prev = last_b;
    }
    (*b)->f = nullptr;
  }
  ag_box_union(a->box, (*b)->box, a->box, 3);
  ag_ob_delete_as(b);
}

// The kernel's boolean of the two shells (worked on in place): difference
// (code 1) through the first turned inside out, union (2) plain,
// intersection (3) through both turned.  A union of shells that do not
// touch (no result and no error) is the two joined, unless one's box holds
// the other's.  Null when the kernel gives nothing or the code is unknown.
static AG_SHELL *AmeShellBoolean(int32_t operation, AG_SHELL *a, AG_SHELL **b) {
  int status = 0;
  switch (operation) {
    case DWG_AME_DIFFERENCE: return ag_sh_bool_flip1(a, *b, DWG_AME_BOOLEAN_TOLERANCE, &status);
    case DWG_AME_INTERSECTION: return ag_sh_bool_flip2(a, *b, DWG_AME_BOOLEAN_TOLERANCE, &status);
    case DWG_AME_UNION: {
      AG_SHELL *r = ag_sh_bool(a, *b, DWG_AME_BOOLEAN_TOLERANCE, &status);
      if (r || status != 0) return r;
      // Shells that meet nowhere; one inside the other would lie in its
      // box, and joining those is no union: they are left as they are.
      if (ag_box_in_box(a->box, (*b)->box, 3) || ag_box_in_box((*b)->box, a->box, 3)) return nullptr;
      AG_SHELL *joined = nullptr;
      if (ag_ob_to_sh(a, &joined) != 0 || !joined) return nullptr;
      AG_SHELL *second = nullptr;
      if (ag_ob_to_sh(*b, &second) != 0 || !second) {
        ag_ob_delete_as(&joined);
        return nullptr;
      }
      JoinDisjointShells(joined, &second);
      return joined;
    }
  }
  return nullptr;
}

// The boolean record: the kept solids it names, combined by the kernel;
// without a result they are exported as they are (either may be missing).
// Placed by the boolean's own placement.
static void AmeBoolean(const DwgExportRecord *r, AG_OB **A, AG_OB **B) {
  const DwgExportBoolean &b = r->u.boolean;
  NamedAmeSolid *first = nullptr, *second = nullptr;
  TakeNamedAmeSolid(b.operand1, &first);
  TakeNamedAmeSolid(b.operand2, &second);
  AG_SHELL *result = nullptr;
  if (first && second && first->object && second->object) {
    AG_SHELL *sa = nullptr, *sb = nullptr;
    if (ag_ob_to_sh(first->object, &sa) == 0 && sa && ag_ob_to_sh(second->object, &sb) == 0 && sb)
      result = AmeShellBoolean(b.operation, sa, &sb);
    ag_ob_delete_as(&sa);
    ag_ob_delete_as(&sb);
  }
  AG_OB *x = first ? first->object : nullptr, *y = second ? second->object : nullptr;
  if (result) {
    *A = result;
    *B = nullptr;
  } else {
    if (first) first->object = nullptr;
    if (second) second->object = nullptr;
    *A = x ? x : y;
    *B = x ? y : nullptr;
  }
  FreeNamedAmeSolid(&first);
  FreeNamedAmeSolid(&second);
  if (!AF_IsIdentityXform(b.placement) && !AF_IsZeroXform(b.placement)) {
    if (*A) ag_xform(*A, &b.placement[0][0]);
    if (*B) ag_xform(*B, &b.placement[0][0]);
  }
}

int32_t AddDwgExportObject(void *counter_address, DwgExportRecord *r) {
  int32_t *counter = static_cast<int32_t *>(counter_address);
  AG_OB *A = nullptr, *B = nullptr;
  switch (r->kind) {
    case DWG_EXPORT_NOTHING:
    case DWG_EXPORT_TEXT:
    case DWG_EXPORT_BEGIN_GROUP:
    case DWG_EXPORT_END_GROUP: return 0;
    case DWG_EXPORT_POINT: AddHeader(NewPointHeader(r->u.point), counter); return 0;
    case DWG_EXPORT_MESH: AddHeader(MeshHeader(r->u.mesh), counter); return 0;
    case DWG_EXPORT_BOOLEAN: AmeBoolean(r, &A, &B); break;
    default: A = KernelObject(r); break;
  }
  if (!A) return 0;
  if (A->rec == AG_ID_SHELL) {
    AG_SHELL *sh = reinterpret_cast<AG_SHELL *>(A);
    sh->outer = 0;
    ag_sh_set_outer(sh);
  }
  // A solid on the AME layer is an operand of a later boolean.
  if (!B && strcmp(r->layer, AF_DWG_AME_LAYER) == 0) {
    PushNamedAmeSolid(r, &A);
    return 0;
  }
  AddHeader(NewAgObject(A), counter);
  if (B) AddHeader(NewAgObject(B), counter);
  return 0;
}

// ------------------------------------------------------------ the reader

int32_t ReadDwg(const char *path) {
  if (!g_DwgReader) {
    ConsolePrint("Unable to open file %s.\n", path);
    return 0;
  }
  // The reader refuses to open while it holds an error.
  g_DwgReader->last_error = 0;
  const int32_t handle = DwgOpenFile(g_DwgReader, path);
  if (handle < 0) {
    g_DwgReader->last_error = 0;
    ConsolePrint("Unable to open file %s.\n", path);
    return 0;
  }
  int32_t counter = 0;
  AF_DwgConverterOptions options;
  memset(&options, 0, sizeof options);
  options.tolerance = DWG_IMPORT_TOLERANCE;
  options.output = AddDwgExportObject;
  options.output_data = &counter;
  AF_DwgConverter *converter = CreateDwgConverter(&options);
  if (converter) ConvertDwgFile(converter, g_DwgReader, handle);
  FreeDwgConverter(&converter);
  FreeNamedAmeSolids();
  g_DwgReader->last_error = 0;
  DwgCloseFile(g_DwgReader, (int16_t)handle);
  g_DwgReader->last_error = 0;
  FlushAllViewports();
  ConsolePrint("Read %d entities from DWG file.\n", counter);
  return 1;
}
