// dwg_seed_drawings.h: the test writer's sample drawings, used as golden
// files, as the base of the mutation corpus and as fuzzing seeds: every
// table, every entity type with its options, blocks (one inserting itself,
// two inserting each other), a polyface, xdata and handles.
#ifndef ZT_TESTS_DWG_SEED_DRAWINGS_H
#define ZT_TESTS_DWG_SEED_DRAWINGS_H

#include <vector>

#include "dwg_test_writer.h"

namespace dwgseed {

// Where things lie in a sample drawing, for the mutations.
struct SeedMap {
  std::vector<int32_t> record_starts;  // table, entity and block records
  std::vector<int32_t> entity_starts;  // entity and block records only
  dwgtw::Layout layout;
  int32_t ltype_record = -1;           // the LTYPE record's file offset
  int32_t xdata_record = -1;           // a record with xdata and a handle
  int32_t face_record = -1;            // a polyface face record
};

// version 3: AC1009 with the full header; 2: AC1006, header_size 160.
dwgtw::Bytes SeedDrawing(int version, SeedMap *map = nullptr);

// The font of the sample drawings' style ("dwg_seed_font.shx"): letters
// that draw with every shape command, subshapes and an arc.
dwgtw::Bytes SeedFont();

}  // namespace dwgseed

#endif
