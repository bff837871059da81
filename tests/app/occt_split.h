// occt_split.h: the peer's splitter for the split tables: the volumes
// (solids) or areas (faces) of the pieces it makes, sorted.
#ifndef ZT_TESTS_APP_OCCT_SPLIT_H
#define ZT_TESTS_APP_OCCT_SPLIT_H

#ifdef ZT_HAVE_OCCT
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>

#include <algorithm>
#include <vector>

inline std::vector<double> OcctSplit(const TopoDS_Shape &a, const TopoDS_Shape &tool, TopAbs_ShapeEnum kind) {
  BRepAlgoAPI_Splitter s;
  TopTools_ListOfShape args, tools;
  args.Append(a);
  tools.Append(tool);
  s.SetArguments(args);
  s.SetTools(tools);
  s.Build();
  std::vector<double> v;
  if (!s.IsDone()) return v;
  for (TopExp_Explorer e(s.Shape(), kind); e.More(); e.Next()) {
    GProp_GProps p;
    if (kind == TopAbs_SOLID) BRepGProp::VolumeProperties(e.Current(), p);
    else BRepGProp::SurfaceProperties(e.Current(), p);
    v.push_back(p.Mass());
  }
  std::sort(v.begin(), v.end());
  return v;
}
#endif

#endif
