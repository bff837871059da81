// kobject_internal.h: what the kernel-object files share among themselves
// and with their tests: the tree build behind AttachAgObject, the record
// walks, and the points modes' seam.
#ifndef ZT_DISPLAY_KOBJECT_INTERNAL_H
#define ZT_DISPLAY_KOBJECT_INTERNAL_H

#include "ag/ag_face_edit.h"
#include "ag/ag_face_rebuild.h"
#include "ag/ag_tefx.h"
#include "ag/ag_xcc.h"
#include "display/ag_object.h"
#include "display/vec_math.h"

// Builds the tree of ob under h (h's object data becomes the top record).
// Returns 1; 0 when a record cannot be opened or the visit fails (the
// records made are freed and h's object data is null again).
int32_t BuildHangerTree(ObjectHeader *h, AG_OB *ob);
// Calls f on every record of the tree from r (r, its children, its next
// siblings).
void ForEachHangerRecord(HangerRecord *r, void (*f)(HangerRecord *, void *), void *context);
// The record of a kernel object (its mbk_hanger), or null.
inline HangerRecord *HangerOf(AG_OB *ob) { return ob ? (HangerRecord *)ob->mbk_hanger : nullptr; }
// The points mode of the object's top record (0 without record).
int32_t AgPointsMode(ObjectHeader *h);
// Carries the cached render mesh through a rigid map (points, normals,
// face turns under a mirror, face normals made again).
void MapAgRenderMesh(AgObjectHeader *a, PointMapFunction map, void *context, int32_t mirror);
// Appends the spline pieces of a spline, curve, curve list or list.
int32_t AppendObjectSplines(BezierList *list, AG_OB *ob);
// The selection mark of selected records: the selection colour's index.
uint32_t AgSelectionMark(void);

#endif
