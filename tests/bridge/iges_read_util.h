/* iges_read_util.h: IGES files read into kernel objects for the bridge
 * tests: a collecting object function, the application's choice of entries
 * (subordinate 0, entity use geometry or other) and the totals of what
 * came back (faces, their areas, curves). */
#ifndef ZT_TESTS_BRIDGE_IGES_READ_UTIL_H
#define ZT_TESTS_BRIDGE_IGES_READ_UTIL_H

#include <stdio.h>

#include <vector>

#include "af_ag/af_ag.h"
#include "ag_test_util.h"
#include "shell_measure.h"

/* One object handed to the object function. */
struct IgesReadObject {
  ObPtr ob;
  int de = 0;       /* the entry that made it */
  int attr_de = 0;  /* the attribute entry (0 for none) */
  int level = 0;
  float rgb[3] = {0, 0, 0};
};

struct IgesReadCollector {
  std::vector<IgesReadObject> objects;
  int result = 0; /* what the function answers */

  static int Take(AF_IGESR_FILE *, void *user_data, AF_IGES_DE *attr, AF_IGES_DE *de, int level,
                  const float *colour, AG_OB *ob) {
    IgesReadCollector *c = static_cast<IgesReadCollector *>(user_data);
    IgesReadObject o;
    o.ob.reset(ob);
    o.de = de ? de->sequence_number : 0;
    o.attr_de = attr ? attr->sequence_number : 0;
    o.level = level;
    for (int i = 0; i < 3; i++) o.rgb[i] = colour[i];
    c->objects.push_back(std::move(o));
    return c->result;
  }

  /* The objects of one class. */
  std::vector<AG_OB *> OfClass(int rec) const {
    std::vector<AG_OB *> out;
    for (const IgesReadObject &o : objects)
      if (o.ob && o.ob->rec == rec) out.push_back(o.ob.get());
    return out;
  }

  /* Every face made: loose faces, and the faces of shells. */
  std::vector<AG_FACE *> Faces() const {
    std::vector<AG_FACE *> out;
    for (const IgesReadObject &o : objects) {
      if (!o.ob) continue;
      if (o.ob->rec == AG_ID_FACE) out.push_back(static_cast<AG_FACE *>(o.ob.get()));
      if (o.ob->rec == AG_ID_SHELL) {
        AG_SHELL *sh = static_cast<AG_SHELL *>(o.ob.get());
        AG_FACE *f = sh->f;
        if (f) do {
            out.push_back(f);
            f = f->next;
          } while (f && f != sh->f);
      }
    }
    return out;
  }

  double FaceArea() const {
    double a = 0.0;
    for (AG_FACE *f : Faces()) a += MeasureFace(f).area;
    return a;
  }
};

/* True for an entry the application imports on its own. */
inline bool IgesIndependent(const AF_IGES_DE &de) {
  const int sub = (de.status >> 4) & 0xF, use = (de.status >> 8) & 0xF;
  return sub == 0 && (use == 0 || use == 3);
}

/* Calls the entry point for every independent entry; the results in
 * order of the entries. */
inline std::vector<int> IgesReadEntries(AF_IGESR_FILE *r, IgesReadCollector *c) {
  std::vector<int> rcs;
  for (int i = 0; i < r->DE_count; i++)
    if (IgesIndependent(r->DE_table[i]))
      rcs.push_back(AF_ReadIGESToAG_Objects(r, &r->DE_table[i], c, &IgesReadCollector::Take));
  return rcs;
}

#endif
