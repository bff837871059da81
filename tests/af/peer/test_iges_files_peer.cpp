// IGES files nobody here wrote, read completely by this reader and by
// OCCT's independent IGES reader: the same entities by type, and the same
// points of every B-spline curve and surface at sampled parameters.  B-rep
// entities come from OCCT's writer in B-rep mode, and trimmed faces bounded
// by model-space curves alone from its writer in face mode, run on OCCT's
// sample solids during the test.
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "af/af.h"
#include "iges_test_util.h"

#if ZT_HAVE_OCCT
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESControl_Writer.hxx>
#include <IGESData_IGESEntity.hxx>
#include <IGESData_IGESModel.hxx>
#include <IGESGeom_BSplineCurve.hxx>
#include <IGESGeom_BSplineSurface.hxx>
#include <IGESGeom_CurveOnSurface.hxx>
#include <IGESSolid_VertexList.hxx>
#include <Interface_Static.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS_Shape.hxx>
#endif


namespace {

// Its callers are compiled only with OCCT, so a build without OCCT would warn about an unused
// function but for maybe_unused. A directory counts as existing too, since any successful stat
// will do.
[[maybe_unused]] bool Exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

/* Our reader over a file, every entity read. */
struct OurFile {
  AF_IGESR_FILE r;
  // Stays -1 when the file cannot be opened, so OcctModelOf, which expects 0, reports that case as
  // well as a failing AF_IGESR_Begin.
  int begin_rc = -1;
  std::map<int, int> types;       // entities by type
  std::vector<std::string> failed;  // entities that did not read
  explicit OurFile(const std::string &path) {
    // Cleared before anything can fail: the constructor may return early, and the destructor still
    // hands r to AF_IGESR_End and tests r.pFile.
    memset(&r, 0, sizeof r);
    snprintf(r.current_file_name, sizeof r.current_file_name, "%s", path.c_str());
    r.pFile = fopen(path.c_str(), "rb");
    if (!r.pFile) return;
    begin_rc = AF_IGESR_Begin(&r);
    // The test of begin_rc keeps the loop from touching the directory table when AF_IGESR_Begin
    // failed. Each entry is counted by type before it is read, so an entity that fails to read
    // still takes part in the comparison of type counts.
    for (int i = 0; begin_rc == 0 && i < r.DE_count; i++) {
      AF_IGES_DE *de = &r.DE_table[i];
      types[de->type]++;
      void *rec = nullptr;
      const int rc = AF_IGESR_GetEntity(&r, de, &rec);
      // A positive code with a record passes; a negative code or a missing record counts as a
      // failure. Reading goes on afterwards, so failed lists every bad entry of the file.
      if (rc < 0 || !rec)
        failed.push_back("DE " + std::to_string(de->sequence_number) + " type " +
                         std::to_string(de->type) + " rc " + AF_ReturnCodeName(rc));
    }
  }
  ~OurFile() {
    // The reader is ended while its file is still open, and the file is closed last. Entity
    // records reached through r must not be used after this.
    AF_IGESR_End(&r);
    if (r.pFile) fclose(r.pFile);
  }
};

#if ZT_HAVE_OCCT
// Relative rather than absolute: the comparisons multiply it by 1 + |x| + |y| + |z| of OCCT's
// point. At (100, 0, 0) the allowance is 1.01e-7, at the origin 1e-9.
const double kPointTolerance = 1e-9;

/* Distinct values and multiplicities of a flat knot vector. */
void Multiplicities(const std::vector<double> &flat, TColStd_Array1OfReal **knots,
                    TColStd_Array1OfInteger **mults) {
  // One pass that merges equal neighbours, so the input must be in ascending order.
  // {0,0,0,0,0.5,1,1,1,1} gives the values {0,0.5,1} and the multiplicities {4,1,4}. Equality is
  // exact: two knots a rounding step apart stay separate.
  std::vector<double> k;
  std::vector<int> m;
  for (double v : flat) {
    if (!k.empty() && v == k.back()) {
      m.back()++;
    } else {
      k.push_back(v);
      m.push_back(1);
    }
  }
  *knots = new TColStd_Array1OfReal(1, (int)k.size());
  *mults = new TColStd_Array1OfInteger(1, (int)k.size());
  for (size_t i = 0; i < k.size(); i++) {
    (*knots)->SetValue((int)i + 1, k[i]);
    (*mults)->SetValue((int)i + 1, m[i]);
  }
}

/* OCCT's curve from OCCT's parse of the entity. */
Handle(Geom_BSplineCurve) OcctCurve(const Handle(IGESGeom_BSplineCurve) &c) {
  const int n = c->UpperIndex() + 1, deg = c->Degree();
  std::vector<double> flat;
  // IGES numbers the knots from -degree to upper index + 1, which makes poles + degree + 1 values.
  // With degree 3 and upper index 3 that is -3 to 4: 8 knots for 4 poles.
  for (int i = -deg; i <= c->UpperIndex() + 1; i++) flat.push_back(c->Knot(i));
  TColgp_Array1OfPnt poles(1, n);
  TColStd_Array1OfReal weights(1, n);
  // The IGES entity counts poles and weights from 0, the OCCT arrays from 1.
  for (int i = 0; i < n; i++) {
    poles.SetValue(i + 1, c->Pole(i));
    weights.SetValue(i + 1, c->Weight(i));
  }
  TColStd_Array1OfReal *knots;
  TColStd_Array1OfInteger *mults;
  Multiplicities(flat, &knots, &mults);
  // The constructor copies the arrays, so the knots and multiplicities can be deleted straight
  // after. It throws if the multiplicities do not add up to poles + degree + 1.
  Handle(Geom_BSplineCurve) g = new Geom_BSplineCurve(poles, weights, *knots, *mults, deg);
  delete knots;
  delete mults;
  return g;
}

// Surface counterpart of OcctCurve: each direction gets its own flat knot list and multiplicities,
// and the poles and weights keep u as the first index and v as the second.
Handle(Geom_BSplineSurface) OcctSurface(const Handle(IGESGeom_BSplineSurface) &s) {
  const int nu = s->UpperIndexU() + 1, nv = s->UpperIndexV() + 1;
  std::vector<double> fu, fv;
  for (int i = -s->DegreeU(); i <= s->UpperIndexU() + 1; i++) fu.push_back(s->KnotU(i));
  for (int i = -s->DegreeV(); i <= s->UpperIndexV() + 1; i++) fv.push_back(s->KnotV(i));
  TColgp_Array2OfPnt poles(1, nu, 1, nv);
  TColStd_Array2OfReal weights(1, nu, 1, nv);
  for (int i = 0; i < nu; i++)
    for (int j = 0; j < nv; j++) {
      poles.SetValue(i + 1, j + 1, s->Pole(i, j));
      weights.SetValue(i + 1, j + 1, s->Weight(i, j));
    }
  TColStd_Array1OfReal *ku, *kv;
  TColStd_Array1OfInteger *mu, *mv;
  Multiplicities(fu, &ku, &mu);
  Multiplicities(fv, &kv, &mv);
  Handle(Geom_BSplineSurface) g =
      new Geom_BSplineSurface(poles, weights, *ku, *kv, *mu, *mv, s->DegreeU(), s->DegreeV());
  delete ku;
  delete kv;
  delete mu;
  delete mv;
  return g;
}

/* Compares every 126 and 128 of the file; returns the entities checked. */
int CompareSplines(OurFile &ours, const Handle(IGESData_IGESModel) &model) {
  int checked = 0;
  for (int i = 0; i < ours.r.DE_count; i++) {
    AF_IGES_DE *de = &ours.r.DE_table[i];
    // Entities that did not read have no record to compare; OcctModelOf has already reported them
    // through the failed list.
    if ((de->type != 126 && de->type != 128) || !de->pEntity) continue;
    // Entries are paired by position: DE_table[i] is OCCT's entity i + 1. The callers therefore
    // make sure that both counts agree before they call this, or the index could run past OCCT's
    // model.
    Handle(IGESData_IGESEntity) ent = model->Entity(i + 1);
    EXPECT_EQ(de->type, ent->TypeNumber()) << "entry " << de->sequence_number;
    if (de->type == 126) {
      Handle(IGESGeom_BSplineCurve) c = Handle(IGESGeom_BSplineCurve)::DownCast(ent);
      if (c.IsNull()) continue;
      Handle(Geom_BSplineCurve) g = OcctCurve(c);
      const AF_NURB *n = static_cast<const AF_IGES_ENTITY_126 *>(de->pEntity)->nurb;
      double t0, t1;
      AF_GetNurbDomain(n, &t0, &t1);
      // 17 parameters, both ends of the domain included. OCCT's curve is evaluated at the same t,
      // so the two must agree in parametrization and not just in shape.
      for (int s = 0; s <= 16; s++) {
        const double t = t0 + (t1 - t0) * s / 16.0;
        double P[3] = {0, 0, 0};
        AF_EvNurbPoint(n, 0, t, P);
        const gp_Pnt q = g->Value(t);
        const double tol = kPointTolerance * (1.0 + fabs(q.X()) + fabs(q.Y()) + fabs(q.Z()));
        EXPECT_NEAR(q.X(), P[0], tol) << "entry " << de->sequence_number << " t " << t;
        EXPECT_NEAR(q.Y(), P[1], tol) << "entry " << de->sequence_number << " t " << t;
        // A curve of dimension 2 has no z of its own to check, so only x and y are compared for
        // it.
        if (n->dim == 3) {
          EXPECT_NEAR(q.Z(), P[2], tol) << "entry " << de->sequence_number;
        }
      }
    } else {
      Handle(IGESGeom_BSplineSurface) s = Handle(IGESGeom_BSplineSurface)::DownCast(ent);
      if (s.IsNull()) continue;
      Handle(Geom_BSplineSurface) g = OcctSurface(s);
      const AF_NURB_SRF *f = static_cast<const AF_IGES_ENTITY_128 *>(de->pEntity)->srf;
      double u0, u1, v0, v1;
      AF_GetKnotDomain(f->order[0], f->cv_count[0], f->knot[0], &u0, &u1);
      AF_GetKnotDomain(f->order[1], f->cv_count[1], f->knot[1], &v0, &v1);
      // A 7 by 7 grid including the domain's edges and corners. SurfacePoint evaluates in
      // homogeneous coordinates and divides by the weight at the end, so rational surfaces are
      // compared as 3D points.
      for (int a = 0; a <= 6; a++)
        for (int b = 0; b <= 6; b++) {
          const double u = u0 + (u1 - u0) * a / 6.0, v = v0 + (v1 - v0) * b / 6.0;
          double P[3];
          SurfacePoint(*f, u, v, P);
          const gp_Pnt q = g->Value(u, v);
          const double tol = kPointTolerance * (1.0 + fabs(q.X()) + fabs(q.Y()) + fabs(q.Z()));
          EXPECT_NEAR(q.X(), P[0], tol) << "entry " << de->sequence_number;
          EXPECT_NEAR(q.Y(), P[1], tol) << "entry " << de->sequence_number;
          EXPECT_NEAR(q.Z(), P[2], tol) << "entry " << de->sequence_number;
        }
    }
    // Reached only when both sides supplied a spline; the skipped cases above leave the count
    // alone. The sample file test relies on this to know that something was compared.
    checked++;
  }
  return checked;
}

/* Spline entities read with a knot span shorter than AF_SPAN_TOLERANCE of
 * their domain: range ends a rounding step off a knot must not make one. */
int SliverSpans(const OurFile &ours) {
  int slivers = 0;
  // Returns 1 or 0 for a whole knot vector, however many short spans it has. The domain runs from
  // k[order - 2] to k[cv_count - 1]: with order 4, 5 control points and knots {0,0,0,0.5,1,1,1}
  // that is k[2] = 0 to k[4] = 1, and the spans at i = 2 and 3 are tested. Repeated knots have
  // length zero and are not slivers.
  auto check = [&](int order, int cv_count, const double *k) {
    const double tol = AF_SPAN_TOLERANCE * (k[cv_count - 1] - k[order - 2]);
    for (int i = order - 2; i < cv_count - 1; i++)
      if (k[i + 1] > k[i] && k[i + 1] - k[i] <= tol) return 1;
    return 0;
  };
  for (int i = 0; i < ours.r.DE_count; i++) {
    const AF_IGES_DE *de = &ours.r.DE_table[i];
    if (!de->pEntity) continue;
    if (de->type == 126) {
      const AF_NURB *n = static_cast<const AF_IGES_ENTITY_126 *>(de->pEntity)->nurb;
      slivers += check(n->order, n->cv_count, n->knot);
    } else if (de->type == 128) {
      const AF_NURB_SRF *f = static_cast<const AF_IGES_ENTITY_128 *>(de->pEntity)->srf;
      // The bitwise or counts a surface once even when both directions have a short span, so the
      // result is a number of entities.
      slivers += check(f->order[0], f->cv_count[0], f->knot[0]) | check(f->order[1], f->cv_count[1], f->knot[1]);
    }
  }
  return slivers;
}

/* Entities of OCCT's model by type. */
std::map<int, int> OcctTypes(const Handle(IGESData_IGESModel) &model) {
  std::map<int, int> types;
  // OCCT numbers its entities from 1 to NbEntities inclusive.
  for (int i = 1; i <= model->NbEntities(); i++) types[model->Entity(i)->TypeNumber()]++;
  return types;
}

/* Writes OCCT's sample solid name (in /usr/share/opencascade/data/occ) as
 * IGES with OCCT's writer, brep_mode 1 giving B-rep entities and 0 trimmed
 * faces, into *out.  False when the sample is missing. */
bool WriteSampleSolid(const char *name, int brep_mode, std::string *out) {
  const std::string src = std::string("/usr/share/opencascade/data/occ/") + name;
  if (!Exists(src)) return false;
  *out = std::string(ZT_TEST_TMP_DIR) + (brep_mode ? "/brep_" : "/faces_") + name + ".igs";
  // Placed ahead of the first OCCT object, as it covers only allocations made while it is in
  // scope.
  ZT_PEER_ALLOCATIONS_NOT_CHECKED;
  TopoDS_Shape shape;
  BRep_Builder builder;
  EXPECT_TRUE(BRepTools::Read(shape, src.c_str(), builder));
  IGESControl_Writer writer("MM", brep_mode);
  EXPECT_TRUE(writer.AddShape(shape));
  writer.ComputeModel();
  // A failed write is recorded but true is still returned, so the caller goes on to read the file
  // and reports what it finds there.
  EXPECT_TRUE(writer.Write(out->c_str()));
  return true;
}

/* OCCT's model of the file that ours read, through reader (which owns
 * it): every entity read by us, the same entities by type in both.  Null
 * when OCCT cannot read the file. */
Handle(IGESData_IGESModel) OcctModelOf(const OurFile &ours, const std::string &path,
                                       IGESControl_Reader &reader) {
  EXPECT_EQ(0, ours.begin_rc);
  // The streamed text is evaluated only when the expectation fails, so failed[0] is never read
  // from an empty list.
  EXPECT_TRUE(ours.failed.empty()) << ours.failed.size() << " entities failed, first "
                                   << ours.failed[0];
  if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) {
    ADD_FAILURE() << "OCCT cannot read " << path;
    return Handle(IGESData_IGESModel)();
  }
  Handle(IGESData_IGESModel) model = reader.IGESModel();
  // This does not stop the function, and the model is returned even when the counts differ.
  // Callers must compare the counts again before they index one side by the other's position.
  EXPECT_EQ(model->NbEntities(), ours.r.DE_count);
  EXPECT_EQ(OcctTypes(model), ours.types);
  return model;
}

/* Writes each of OCCT's sample solids that is installed with OCCT's writer
 * (brep_mode as for WriteSampleSolid), reads the file with both readers,
 * hands both to check, and compares their splines.  Returns the solids
 * done. */
template <typename Check>
int ForEachSolidWrittenByOcct(std::initializer_list<const char *> names, int brep_mode, Check check) {
  int done = 0;
  for (const char *name : names) {
    SCOPED_TRACE(name);
    std::string out;
    if (!WriteSampleSolid(name, brep_mode, &out)) continue;
    OurFile ours(out);
    // Declared after ours on purpose: what our reader allocates in its constructor stays under the
    // leak checker, and only the OCCT work from here on is exempt.
    ZT_PEER_ALLOCATIONS_NOT_CHECKED;
    IGESControl_Reader reader;
    Handle(IGESData_IGESModel) model = OcctModelOf(ours, out, reader);
    // A mismatch has already been recorded as a failure by OcctModelOf; this only keeps the
    // position-based checks from running on unlike lists.
    if (!model.IsNull() && model->NbEntities() == ours.r.DE_count) {
      // An ASSERT inside check returns from that callable alone, so the spline comparison and the
      // removal of the file still follow.
      check(ours, model);
      CompareSplines(ours, model);
    }
    remove(out.c_str());
    done++;
  }
  return done;
}
#endif


}  // namespace

TEST(IgesFilesPeer, SampleFilesReadAsOcctReadsThem) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT is not installed (libocct-data-exchange-dev): the comparison of sample "
                  "IGES files is skipped";
#else
  int files = 0;
  for (const char *path : kIgesSampleFiles) {
    if (!Exists(path)) continue;
    files++;
    SCOPED_TRACE(path);
    OurFile ours(path);
    ZT_PEER_ALLOCATIONS_NOT_CHECKED;
    IGESControl_Reader reader;
    Handle(IGESData_IGESModel) model = OcctModelOf(ours, path, reader);
    // Fatal, unlike the checks within OcctModelOf, because CompareSplines dereferences the model
    // and indexes it by our entry positions.
    ASSERT_FALSE(model.IsNull());
    ASSERT_EQ(model->NbEntities(), ours.r.DE_count);
    EXPECT_GT(CompareSplines(ours, model), 0);
    EXPECT_EQ(0, SliverSpans(ours));
  }
  // One installed sample is enough to run the test; it is skipped only when none was found.
  if (files == 0)
    GTEST_SKIP() << "no sample IGES files: install occt-misc and freecad-common (scripts/deps.sh test)";
#endif
}

TEST(IgesFilesPeer, BrepEntitiesWrittenByOcct) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT is not installed (libocct-data-exchange-dev): the B-rep entity check is "
                  "skipped";
#else
  const int done = ForEachSolidWrittenByOcct(
      {"bottle.brep", "wedge_ok.brep", "Ball.brep", "Pump_Nut.brep"}, 1,
      [](const OurFile &ours, const Handle(IGESData_IGESModel) &model) {
        // The B-rep chain from solid (186) through shell, face and loop to edge and vertex lists
        // (502). The map is const, so at() is used; it throws for a type that never occurred,
        // which also fails the test.
        for (int type : {186, 514, 510, 508, 504, 502}) EXPECT_GT(ours.types.at(type), 0) << type;
        // Vertex lists hold the same points.
        for (int i = 0; i < ours.r.DE_count; i++) {
          const AF_IGES_DE *de = &ours.r.DE_table[i];
          if (de->type != 502 || !de->pEntity) continue;
          Handle(IGESSolid_VertexList) v = Handle(IGESSolid_VertexList)::DownCast(model->Entity(i + 1));
          ASSERT_FALSE(v.IsNull());
          const AF_IGES_ENTITY_502 *e = static_cast<const AF_IGES_ENTITY_502 *>(de->pEntity);
          // Fatal, since the loop below takes its bound from our count and would otherwise ask
          // OCCT for vertices it may not have.
          ASSERT_EQ(v->NbVertices(), e->count);
          for (int k = 0; k < e->count; k++) {
            const gp_Pnt p = v->Vertex(k + 1);
            // Exact equality, without the tolerance used for splines: these coordinates stand in
            // the file as they are, with no curve evaluation in between. Ours are packed as x, y,
            // z triples, so vertex k starts at 3 * k.
            EXPECT_EQ(p.X(), e->points[3 * k]);
            EXPECT_EQ(p.Y(), e->points[3 * k + 1]);
            EXPECT_EQ(p.Z(), e->points[3 * k + 2]);
          }
        }
      });
  if (done == 0) GTEST_SKIP() << "no OCCT sample solids: install occt-misc (scripts/deps.sh test)";
#endif
}

TEST(IgesFilesPeer, FacesBoundedByModelSpaceCurvesWrittenByOcct) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT is not installed (libocct-data-exchange-dev): the face-mode file check is "
                  "skipped";
#else
  // OCCT's writer in face mode gives planar and other analytic faces
  // curves on surfaces without a parameter-space curve (BPTR = 0).
  int without = 0;
  const int done = ForEachSolidWrittenByOcct(
      {"bottle.brep", "Pump_Nut.brep", "CrankArm.brep"}, 0,
      [&without](const OurFile &ours, const Handle(IGESData_IGESModel) &model) {
        for (int i = 0; i < ours.r.DE_count; i++) {
          const AF_IGES_DE *de = &ours.r.DE_table[i];
          if (de->type != 142 || !de->pEntity) continue;
          Handle(IGESGeom_CurveOnSurface) c = Handle(IGESGeom_CurveOnSurface)::DownCast(model->Entity(i + 1));
          ASSERT_FALSE(c.IsNull());
          const AF_IGES_ENTITY_142 *e = static_cast<const AF_IGES_ENTITY_142 *>(de->pEntity);
          const int entry = de->sequence_number;
          EXPECT_EQ(c->CurveUV().IsNull() ? 0 : 1, e->item.count) << "entry " << entry;
          // Our record keeps directory pointers, which are odd because each entity takes two
          // directory lines; OCCT counts entities. Pointer 7 is entity (7 + 1) / 2 = 4.
          EXPECT_EQ(model->Number(c->Curve3D()), (e->item.curve + 1) / 2) << "entry " << entry;
          // With a count of 0 there is no curves[0] to read.
          if (e->item.count) {
            EXPECT_EQ(model->Number(c->CurveUV()), (e->item.curves[0] + 1) / 2) << "entry " << entry;
          }
          without += e->item.count == 0;
        }
      });
  if (done == 0) GTEST_SKIP() << "no OCCT sample solids: install occt-misc (scripts/deps.sh test)";
  // Proves that the case this test is named for really occurred. It comes after the skip, because
  // without sample solids the count would be 0 and the test would fail instead of being skipped.
  EXPECT_GT(without, 0);
#endif
}
