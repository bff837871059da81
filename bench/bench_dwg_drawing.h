// bench_dwg_drawing.h: the generated drawings of the drawing benchmarks, in
// a scratch folder of the process: the mixed one of 10^6 records (lines,
// arcs, circles, polylines with their vertices, texts and inserts of a
// one-line block, ten records a group) and a simple one of 10^6 lines,
// arcs and points.  Written by the tests' drawing writer.
#ifndef ZT_BENCH_DWG_DRAWING_H
#define ZT_BENCH_DWG_DRAWING_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "dwg/dwg.h"
#include "dwg_test_writer.h"

// Groups of ten records.
const int kDwgBenchGroups = 100000;

struct BenchDrawing {
  std::string dir, path;
  int32_t entities_start = 0, entities_end = 0;
  // kind "mixed" or "simple"; font: also the font the texts ask for.
  BenchDrawing(const char *kind, bool simple) {
    dir = "/tmp/zt_bench_dwg_" + std::string(kind) + "_" + std::to_string((int)getpid());
    path = dir + "/bench.dwg";
    if (system(("mkdir -p '" + dir + "'").c_str()) != 0) return;
    // A font for the texts, so that the flattening strokes them.
    const std::vector<dwgtw::FontShape> shapes = {{0, {'b', 0, 8, 2, 0, 0}},
                                                  {'A', {1, 0x4A, 0x46, 2, 0x20, 0}},
                                                  {'?', {1, 0x34, 0x30, 0}}};
    dwgtw::WriteFile(dir + "/bench_font.shx", dwgtw::BuildShapeFont(" 1.0", 0, 'A', shapes));
    dwgtw::DrawingIn d;
    DwgLayerRecord layer = dwgtw::LayerRecord("0", 7);
    d.tables[DWG_TABLE_LAYER].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_LAYER, &layer, 3));
    DwgStyleRecord style = dwgtw::StyleRecord("S", "bench_font");
    d.tables[DWG_TABLE_STYLE].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_STYLE, &style, 3));
    dwgtw::EntityIn line = dwgtw::Entity(DWG_LINE, 0x04);
    line.e.u.line.end[0] = 1;
    d.blocks = dwgtw::EncodeEntity(dwgtw::Entity(DWG_BLOCK), 3, true);
    for (const dwgtw::Bytes &r : {dwgtw::EncodeEntity(line, 3, true), dwgtw::EncodeEntity(dwgtw::Entity(DWG_ENDBLK), 3, true)})
      d.blocks.insert(d.blocks.end(), r.begin(), r.end());
    DwgBlockRecord block = dwgtw::BlockRecord("B", 0);
    d.tables[DWG_TABLE_BLOCK].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_BLOCK, &block, 3));
    dwgtw::EntityIn arc = dwgtw::Entity(DWG_ARC);
    arc.e.u.arc.radius = 1, arc.e.u.arc.end_angle = 1.5;
    dwgtw::EntityIn circle = dwgtw::Entity(DWG_CIRCLE);
    circle.e.u.circle.radius = 0.5;
    dwgtw::EntityIn text = dwgtw::Entity(DWG_TEXT);
    text.e.u.text.height = 1;
    DwgSetString(&text.e.u.text.text, "AA");
    dwgtw::EntityIn insert = dwgtw::Entity(DWG_INSERT, 0, 0x1);
    insert.e.u.insert.x_scale = 2;
    dwgtw::EntityIn pline = dwgtw::Entity(DWG_POLYLINE, 0, 0x1);
    dwgtw::EntityIn vertex = dwgtw::Entity(DWG_VERTEX), next = dwgtw::Entity(DWG_VERTEX);
    next.e.u.vertex.point[0] = next.e.u.vertex.point[1] = 1;
    dwgtw::EntityIn point = dwgtw::Entity(DWG_POINT);
    point.e.u.point.point[0] = 3;
    dwgtw::Bytes group;
    if (simple) {
      for (const dwgtw::EntityIn *in : {&line, &line, &arc, &point, &line, &arc, &point, &line, &arc, &point})
        for (uint8_t b : dwgtw::EncodeEntity(*in, 3, false)) group.push_back(b);
    } else {
      for (const dwgtw::EntityIn *in : {&line, &line, &arc, &circle, &text, &insert, &pline, &vertex, &next})
        for (uint8_t b : dwgtw::EncodeEntity(*in, 3, false)) group.push_back(b);
      const dwgtw::Bytes seqend = dwgtw::EncodeEntity(dwgtw::Entity(DWG_SEQEND), 3, false);
      group.insert(group.end(), seqend.begin(), seqend.end());
    }
    d.entities.reserve(group.size() * kDwgBenchGroups);
    for (int g = 0; g < kDwgBenchGroups; g++) d.entities.insert(d.entities.end(), group.begin(), group.end());
    DwgFreeEntityData(&text.e);
    dwgtw::Layout layout;
    dwgtw::WriteFile(path, dwgtw::BuildDrawing(d, &layout));
    entities_start = layout.entities_start;
    entities_end = layout.entities_end;
    setenv("ACAD", dir.c_str(), 1);
  }
  ~BenchDrawing() {
    unlink(path.c_str());
    unlink((dir + "/bench_font.shx").c_str());
    rmdir(dir.c_str());
  }
  BenchDrawing(const BenchDrawing &) = delete;
  BenchDrawing &operator=(const BenchDrawing &) = delete;
};

#endif
