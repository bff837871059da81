// object_attributes.h: the Texture command and its "Set Object
// Attributes" dialog, which give every selected object the colour, shine,
// texture bitmap, bump map and transparency the full render reads.
#ifndef ZT_RENDER_OBJECT_ATTRIBUTES_H
#define ZT_RENDER_OBJECT_ATTRIBUTES_H

#include <stdint.h>

#include "platform/platform.h"

#define OBJECT_ATTRIBUTES_DIALOG "attributes"
// Controls of the dialog.
enum {
  OA_COLOR = 101,
  OA_SHINE = 102,
  OA_TEXTURE_BUTTON = 103,
  OA_TEXTURE = 104,
  OA_BUMP_BUTTON = 105,
  OA_BUMP = 106,
  OA_TRANSPARENCY = 107,
};
// Each field is read with room for this many characters.
constexpr int32_t OA_FIELD_CHARS = 498;

// The working values the dialog shows and keeps between openings.
extern uint8_t g_AttributeColor[3];
extern int32_t g_AttributeShine;
extern int32_t g_AttributeTransparency;

// Registers the dialog with the platform.  Returns 1; 0 on failure.
int32_t RegisterObjectAttributesDialog(void);
// The dialog's procedure: with nothing selected it ends at once (0); OK
// gives every selected object the fields' values and ends with 1; Cancel
// ends with 0 and changes nothing.
INT_PTR CALLBACK ObjectAttributesDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// Texture: the dialog over the main window.  Returns 1.
int32_t TextureCommand(void);

#endif
