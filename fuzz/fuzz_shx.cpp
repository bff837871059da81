// Fuzz target of the shape-font loader and the text stroker: the input's
// first byte gives the length of a text, which follows; the rest is a
// compiled font, written to a scratch file, loaded and used to stroke the
// text plainly, mirrored and vertical.
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <initializer_list>

#include "dwg/dwg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static char path[64];
  if (!path[0]) snprintf(path, sizeof path, "/tmp/fuzz_shx_%d.shx", (int)getpid());
  if (size < 1) return 0;
  const size_t text_length = data[0] < size - 1 ? data[0] : size - 1;
  FILE *f = fopen(path, "wb");
  if (!f) return 0;
  fwrite(data + 1 + text_length, 1, size - 1 - text_length, f);
  fclose(f);
  DwgShapeFont *font = nullptr;
  if (DwgLoadShapeFont(path, &font) != 0) return 0;
  DwgFile *store = static_cast<DwgFile *>(DwgCalloc(1, sizeof(DwgFile)));
  if (store) {
    DwgString text = {};
    char buffer[256];
    memcpy(buffer, data + 1, text_length);
    buffer[text_length] = 0;
    DwgSetString(&text, buffer);
    DwgResetTransform();
    for (uint16_t generation : {0, 0x06, 0x10}) {
      DwgTextStroke s = {};
      s.unit = 1.0 / font->above;
      s.scale = 2.5;
      s.cos_rotation = 1.0;
      s.width_factor = 1.0;
      s.oblique_tan = 0.25;
      s.generation = generation;
      s.pen_down = 1;
      s.color = 7;
      s.file = store;
      s.font = font;
      DwgDrawText(&s, &text);
    }
    DwgFreeString(&text);
    DwgFreeSegments(store);
    DwgFree(store);
  }
  DwgFreeShapeFont(&font);
  return 0;
}
