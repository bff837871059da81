// model_write.cpp: SaveScene, the model file's writer: the file start, the
// current layer, the layers, named planes and views, the viewports and
// every object, into a temporary file beside the target that replaces it
// only once every write, the flush and the close have succeeded.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "af_ag/af_ag.h"
#include "display/ag_object.h"
#include "display/named_views.h"
#include "display/objects.h"
#include "display/view.h"
#include "display/viewport.h"
#include "document/layer.h"
#include "modelfile_internal.h"
#include "shell/console.h"

// ---- Records ----

static int WriteViewRecord(gooheader *h, const ViewRecord *v) {
  // The fields carry no tags, so order and widths must match ReadViewRecord: two words, then eight
  // doubles, 72 bytes in all.
  int rc = MfPutU32(h, (uint32_t)v->projection);
  if (!rc) rc = MfPutU32(h, (uint32_t)v->used);
  if (!rc) rc = MfPutDoubles(h, v->target, 3);
  // ReadViewRecord takes these as d[3] to d[7], directly after the three target values.
  const double angles[5] = {v->twist, v->tilt, v->turn, v->lens, v->distance};
  if (!rc) rc = MfPutDoubles(h, angles, 5);
  return rc;
}

static int WriteFrame(gooheader *h, const PlaneFrame *f) {
  // ReadFrame takes these nine doubles as one run and splits it at 3 and 6, so the order here is
  // part of the format.
  int rc = MfPutDoubles(h, f->origin, 3);
  if (!rc) rc = MfPutDoubles(h, f->xaxis, 3);
  if (!rc) rc = MfPutDoubles(h, f->yaxis, 3);
  return rc;
}

static int WriteCplaneRecord(gooheader *h, const PlaneFrame *f, double spacing, int32_t sections,
                             int32_t thick) {
  // The record is 88 bytes: 72 for the frame, 8 for the spacing and 4 for each of the two counts.
  int rc = WriteFrame(h, f);
  if (!rc) rc = MfPutDoubles(h, &spacing, 1);
  if (!rc) rc = MfPutU32(h, (uint32_t)sections);
  if (!rc) rc = MfPutU32(h, (uint32_t)thick);
  return rc;
}

static int BeginData(uint32_t typecode, gooheader *h, FILE *f) {
  // The length of 0 is a placeholder until AF_EndWriteChunk patches it, so a chunk begun here must
  // be ended once its body is written.
  return AF_BeginWriteChunk(typecode, 0, h, f);
}

static int ViewChunk(const ViewRecord *v, FILE *f) {
  gooheader h;
  int rc = BeginData(MDL_VIEW, &h, f);
  if (!rc) rc = WriteViewRecord(&h, v);
  if (!rc) rc = AF_EndWriteChunk(&h);
  return rc;
}

static int CplaneChunk(const PlaneFrame *p, double spacing, int32_t sections, int32_t thick, FILE *f) {
  gooheader h;
  int rc = BeginData(MDL_CPLANE, &h, f);
  if (!rc) rc = WriteCplaneRecord(&h, p, spacing, sections, thick);
  if (!rc) rc = AF_EndWriteChunk(&h);
  return rc;
}

static int DoublesChunk(uint32_t typecode, const double *v, int32_t n, FILE *f) {
  gooheader h;
  int rc = BeginData(typecode, &h, f);
  // The count n is not stored. The reader knows it from the typecode, four for MDL_EDGES and one
  // for MDL_SNAP, so both sides must change together.
  if (!rc) rc = MfPutDoubles(&h, v, n);
  if (!rc) rc = AF_EndWriteChunk(&h);
  return rc;
}

static int SwitchChunks(int32_t grid, int32_t axes, int32_t icon, FILE *f) {
  // Named views and viewports share these three value chunks. Their readers pick them by typecode,
  // so the order among them is free.
  int rc = MfShort(MDL_SHOW_GRID, (uint32_t)grid, f);
  if (!rc) rc = MfShort(MDL_SHOW_AXES, (uint32_t)axes, f);
  if (!rc) rc = MfShort(MDL_SHOW_ICON, (uint32_t)icon, f);
  return rc;
}

// ---- Containers ----

static int WriteLayer(const LayerRecord *l, FILE *f) {
  gooheader c;
  int rc = BeginData(MDL_LAYER, &c, f);
  if (!rc) rc = MfStringChunk(MDL_LAYER_NAME, l->name, f);
  // The top byte stays 0 because a layer has no shine: 200, 100, 50 gives 0x003264C8.
  const uint32_t color = (uint32_t)l->color[0] | (uint32_t)l->color[1] << 8 | (uint32_t)l->color[2] << 16;
  // ReadLayer looks at the colour and the four flags and passes over the last three, whose values
  // are constants. It reads a flag as 0 or 1, and takes a missing one as 1.
  const uint32_t shorts[][2] = {{MDL_COLOR, color},
                                {MDL_LAYER_VISIBLE, (uint32_t)l->visible},
                                {MDL_LAYER_THAWED, (uint32_t)l->thawed},
                                {MDL_LAYER_FLAG3, (uint32_t)l->flag3},
                                {MDL_LAYER_FLAG4, (uint32_t)l->flag4},
                                {MDL_LAYER_ONE_A, 1},
                                {MDL_LAYER_ONE_B, 1},
                                {MDL_LAYER_ZERO, 0}};
  for (const auto &s : shorts)
    if (!rc) rc = MfShort(s[0], s[1], f);
  // ReadContainer stops at this marker, so a chunk added to the layer has to go before it.
  if (!rc) rc = MfEndMarker(f);
  if (!rc) rc = AF_EndWriteChunk(&c);
  return rc;
}

static int WriteNamedCplane(const NamedCplaneRecord *r, FILE *f) {
  gooheader c;
  int rc = BeginData(MDL_NAMED_CPLANE, &c, f);
  // A null name is stored as an empty string, and ReadNamedCplane also settles on an empty name
  // when the chunk is absent.
  if (!rc) rc = MfStringChunk(MDL_NAME, r->name, f);
  if (!rc) rc = CplaneChunk(&r->cplane, r->gridSpacing, r->gridSections, r->gridThickEvery, f);
  if (!rc) rc = MfEndMarker(f);
  if (!rc) rc = AF_EndWriteChunk(&c);
  return rc;
}

static int WriteNamedView(const NamedViewRecord *r, FILE *f) {
  gooheader c;
  int rc = BeginData(MDL_NAMED_VIEW, &c, f);
  if (!rc) rc = MfStringChunk(MDL_NAME, r->name, f);
  if (!rc) rc = ViewChunk(&r->view, f);
  if (!rc) rc = CplaneChunk(&r->cplane, r->gridSpacing, r->gridSections, r->gridThickEvery, f);
  // A named view holds the same view, plane and switch chunks as a viewport, but no edges, snap
  // size or near distance.
  if (!rc) rc = SwitchChunks(r->showGrid, r->showAxes, r->showAxesIcon, f);
  if (!rc) rc = MfEndMarker(f);
  if (!rc) rc = AF_EndWriteChunk(&c);
  return rc;
}

static int WriteViewport(const Viewport *vp, FILE *f) {
  char title[MDL_TITLE_MAX + 1] = "";
  // The reader's title buffer has this same size, so a title cut to fit here is not cut again.
  GetWindowTextA(vp->window, title, sizeof title);
  ViewRecord view;
  SaveViewToRecord(vp, &view);
  // The stored field is 0 whatever SaveViewToRecord put there.
  view.used = 0;
  // The order is left, top, right, bottom. The reader keeps its default place unless left < right
  // and top < bottom, all within 0 to 1.
  const double edges[4] = {vp->leftFraction, vp->topFraction, vp->rightFraction, vp->bottomFraction};
  gooheader c;
  int rc = BeginData(MDL_VIEWPORT, &c, f);
  if (!rc) rc = MfStringChunk(MDL_NAME, title, f);
  if (!rc) rc = ViewChunk(&view, f);
  if (!rc) rc = CplaneChunk(&vp->cplane, vp->gridSpacing, vp->gridSections, vp->gridThickEvery, f);
  if (!rc) rc = DoublesChunk(MDL_EDGES, edges, 4, f);
  // A stored 0 does not survive a read: ReadViewportContainer replaces it with the grid spacing.
  if (!rc) rc = DoublesChunk(MDL_SNAP, &vp->snapSize, 1, f);
  if (!rc) rc = DoublesChunk(MDL_NEAR, &vp->nearDistance, 1, f);
  // The picture itself is not stored, just its frame, extent and file name. Reading the model
  // loads it again by that name.
  if (!rc && vp->traceBitmap) {
    gooheader t;
    rc = BeginData(MDL_TRACE_BITMAP, &t, f);
    if (!rc) rc = WriteFrame(&t, &vp->traceFrame);
    if (!rc) rc = MfPutDoubles(&t, vp->traceExtent, 2);
    if (!rc) rc = MfPutString(&t, vp->traceFileName);
    if (!rc) rc = AF_EndWriteChunk(&t);
    // This comes after the bitmap chunk is closed, so it is a sibling in the viewport container
    // and not part of the bitmap's data.
    if (!rc && vp->traceHidden) rc = MfShort(MDL_TRACE_HIDDEN, (uint32_t)vp->traceHidden, f);
  }
  if (!rc) rc = SwitchChunks(vp->showGrid, vp->showAxes, vp->showAxesIcon, f);
  if (!rc) rc = MfEndMarker(f);
  if (!rc) rc = AF_EndWriteChunk(&c);
  return rc;
}

static int WriteSpotlight(const SpotlightObject *s, FILE *f) {
  gooheader c;
  int rc = BeginData(MDL_SPOTLIGHT, &c, f);
  // These twelve doubles, 96 bytes, lie bare at the start of the container. ReadSpotlight takes
  // them before it looks for chunks, so nothing may be written ahead of them.
  if (!rc) rc = WriteFrame(&c, &s->cone.frame);
  const double tail[3] = {s->cone.radius, s->cone.height, s->hotspot};
  if (!rc) rc = MfPutDoubles(&c, tail, 3);
  if (!rc) rc = MfShort(MDL_OBJECT_LAYER, (uint32_t)s->header.layer, f);
  if (!rc) rc = MfShort(MDL_COLOR, MfObjectColorWord(&s->header), f);
  if (!rc) rc = MfEndMarker(f);
  if (!rc) rc = AF_EndWriteChunk(&c);
  return rc;
}

int32_t WriteUserData(ObjectHeader *h, FILE *f) {
  for (const ObjectUserData *u = h->userData; u; u = u->next) {
    const size_t k = u->key ? strlen(u->key) : 0;
    gooheader c;
    int rc = BeginData(MDL_USER_DATA, &c, f);
    // Both lengths go before both bodies so that ReadUserData can check their sum before
    // allocating. A key "id" with a 5-byte value makes 4 + 4 + 2 + 5 = 15 bytes.
    if (!rc) rc = MfPutU32(&c, (uint32_t)k);
    if (!rc) rc = MfPutU32(&c, u->size);
    if (!rc) rc = AF_Write(k, u->key, &c);
    if (!rc) rc = AF_Write(u->value ? u->size : 0, u->value, &c);
    if (!rc) rc = AF_EndWriteChunk(&c);
    // The result is 1 for success and 0 for failure, the reverse of the rc codes; WritePoint turns
    // it back into a code.
    if (rc) return 0;
  }
  return 1;
}

static int WritePoint(PointObject *p, FILE *f) {
  gooheader c;
  int rc = BeginData(MDL_POINT, &c, f);
  // The coordinates are bare data, 24 bytes ahead of the first inner chunk, as ReadPoint expects.
  if (!rc) rc = MfPutDoubles(&c, p->point, 3);
  if (!rc) rc = MfShort(MDL_OBJECT_LAYER, (uint32_t)p->header.layer, f);
  if (!rc && !WriteUserData(&p->header, f)) rc = AF_UNABLE_TO_WRITE;
  if (!rc) rc = MfEndMarker(f);
  if (!rc) rc = AF_EndWriteChunk(&c);
  return rc;
}

static int WriteObject(ObjectHeader *h, FILE *f) {
  if (h->classId == AgObjectClassId) {
    // An object without a kernel body is left out with a warning, and the save goes on.
    HangerRecord *top = AgTopRecord(h);
    if (!top || !top->object) {
      ConsolePrint("Warning - file ob is NULL\n");
      return 0;
    }
    // The layer, colour and render mesh are not written here: they come from
    // WriteObjectAttributes, the hook that SaveScene installs.
    return AF_WriteAG_Object(top->object, f);
  }
  // The kinds are tried in turn, and an object that matches none is passed over with 0, which
  // counts as success.
  if (SpotlightObject *s = SpotlightOf(h)) return WriteSpotlight(s, f);
  if (PointObject *p = PointOf(h)) return WritePoint(p, f);
  if (MeshOf(h)) return WriteMeshObjectChunk(h, f) ? 0 : AF_UNABLE_TO_WRITE;
  return 0;
}

// ---- The kernel objects' write hook ----

int WriteObjectAttributes(AG_OB *object, uint32_t, FILE *file) {
  // Testing in the hook lets a cancel take effect during the object loop, which has no test of its
  // own.
  if (AF_CheckCancel()) return AF_CANCEL;
  // Parts of a shell or face carry no attributes.
  if (!IsTopLevelAgObject(object)) return 0;
  ObjectHeader *h = GetAgObjectHeader(object);
  if (!h) return 0;
  // ReadObjectAttributes gathers chunks until it meets the object's body, so attributes and mesh
  // have to be written ahead of it.
  int rc = MfWriteAttributes(h, file);
  const AgObjectHeader *a = AgHeader(h);
  // The mesh is a cache: an object without points or faces is saved without one.
  if (!rc && a && a->meshPointCount > 0 && a->meshFaceCount > 0 &&
      WriteMeshChunk(file, a->meshPointCount, a->meshFaceCount, a->meshPoints, a->meshVertexNormals,
                     a->meshTextureCoords, a->meshFaces) < 0)
    rc = AF_UNABLE_TO_WRITE;
  return rc;
}

// ---- The file ----

static const size_t MODEL_WRITE_BLOCK = 256 * 1024;

// Everything after the file start.  0 or the first failing code.
static int WriteModel(FILE *f, int32_t selectedOnly) {
  int rc = MfShort(MDL_CURRENT_LAYER, (uint32_t)CurrentLayer, f);
  // Layers must precede the objects. MfLinkReadHeader checks an object's layer against the layers
  // read so far, and would put it on layer 0 if its own came later.
  for (int32_t i = 0; !rc && i < LayerTable.count; i++) rc = WriteLayer(LayerAt(i), f);
  for (int32_t i = 0; !rc && i < g_NamedCplanes.count; i++)
    rc = WriteNamedCplane((const NamedCplaneRecord *)ListItem(&g_NamedCplanes, i), f);
  for (int32_t i = 0; !rc && i < g_NamedViews.count; i++)
    rc = WriteNamedView((const NamedViewRecord *)ListItem(&g_NamedViews, i), f);
  // The list order is what the reader restores, since it moves each viewport it makes to the tail.
  for (Viewport *vp = FirstViewport; !rc && vp; vp = vp->next) rc = WriteViewport(vp, f);
  for (ObjectHeader *h = FirstHeader; !rc && h; h = h->next) {
    // This filter covers objects alone; layers, named planes, named views and viewports are
    // written in full either way. Objects whose points are on are left out even when selected.
    if (selectedOnly && (ObjectPointsAreOn(h) || !(h->flags & HEADER_SELECTED))) continue;
    rc = WriteObject(h, f);
    // Whole objects go on to the file a block at a time, so the image
    // stays small.
    if (!rc) rc = AF_FlushMemoryImage(f, MODEL_WRITE_BLOCK);
  }
  return rc;
}

// A temporary file beside name for writing (its name in *tmp, the caller
// frees it); null when it cannot be made.  An existing target's
// permissions carry over.
static FILE *OpenTemporaryBeside(const char *name, char **tmp) {
  // The size of the literal counts its terminator, so a 5-letter name gets 5 + 7 = 12 bytes.
  const size_t n = strlen(name);
  *tmp = (char *)malloc(n + sizeof "XXXXXX");
  if (!*tmp) return NULL;
  snprintf(*tmp, n + sizeof "XXXXXX", "%sXXXXXX", name);
  // mkstemp writes the chosen letters over the X's, so *tmp then holds the real name. Lying beside
  // the target keeps the later rename within one directory.
  const int fd = mkstemp(*tmp);
  if (fd < 0) {
    free(*tmp);
    *tmp = NULL;
    return NULL;
  }
  struct stat st;
  // mkstemp gives the file to its owner alone, so the mode is set here. The mask drops the file
  // type: 0100640 becomes 0640. A new target gets 0644.
  fchmod(fd, stat(name, &st) == 0 ? (st.st_mode & 07777) : 0644);
  FILE *f = fdopen(fd, "w+b");
  if (!f) {
    // fdopen takes over the descriptor only when it succeeds, so here it must still be closed.
    close(fd);
    unlink(*tmp);
    free(*tmp);
    *tmp = NULL;
  }
  return f;
}

int32_t SaveScene(const char *name, int32_t selectedOnly) {
  AF_SetAG_IOHooks(WriteObjectAttributes, ReadObjectAttributes, AttachDisplayNode);
  char *tmp = NULL;
  FILE *f = name && name[0] ? OpenTemporaryBeside(name, &tmp) : NULL;
  if (!f) {
    ConsolePrint("File Error - Invalid filename in SaveScene - Aborting Save\n");
    return 0;
  }
  // The chunks are composed in memory: every data chunk's length is
  // patched after its body, which on the file would be a seek each time.
  int rc = AF_BeginMemoryImage(f);
  if (!rc) rc = AF_WriteFileStart(0, MODEL_FILE_INTERFACE_TEXT, NULL, MODEL_FILE_ORGANISATION_FLAG, f);
  if (!rc) rc = WriteModel(f, selectedOnly);
  // The image is ended after a failure as well, before f is closed. Its own code counts only if
  // nothing failed earlier.
  const int written = AF_EndMemoryImage(f, rc == 0);
  if (!rc) rc = written;
  // Buffered bytes are pushed out now, so that a full disk shows up while the old file is still in
  // place.
  if (!rc && (fflush(f) != 0 || ferror(f))) rc = AF_UNABLE_TO_WRITE;
  // The close runs whatever happened before, and its failure does not hide an earlier code.
  if (fclose(f) != 0 && !rc) rc = AF_UNABLE_TO_WRITE;
  // Until this line the target is untouched. The rename puts the finished file in its place in one
  // step, so it must stay last.
  if (!rc && rename(tmp, name) != 0) rc = AF_UNABLE_TO_WRITE;
  if (rc) {
    // After a failure the temporary file is removed, including when the rename itself failed.
    unlink(tmp);
    ConsolePrint(rc == AF_CANCEL ? "Save of %s cancelled; the file was not changed.\n"
                                 : "Error - could not write %s; the file was not changed.\n",
                 name);
  }
  free(tmp);
  // Callers get 1 for a saved file and 0 otherwise, not an AF code.
  return rc == 0;
}
