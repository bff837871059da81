// mscribe.h: the digitizer arm: its library's four entry points, the arm
// state (active, paused, the arm and model frames, the last arm point and
// pedal), the calibration that maps arm points onto the model, the update
// messages the library sends, and the commands Mscribe, MscribeOff,
// PauseMscribe, MscribeClick and MscribeSketch.
#ifndef ZT_DISPLAY_MSCRIBE_H
#define ZT_DISPLAY_MSCRIBE_H

#include <stddef.h>
#include <stdint.h>

#include "display/input.h"
#include "display/vec_math.h"
#include "platform/platform.h"
#include "shell/list.h"

#define MSCRIBE_LIBRARY_NAME "armdll32.dll"
#define MSCRIBE_UPDATE_MESSAGE "MscribeUpdate"
#define MSCRIBE_WAKE_MESSAGE "ZentoMscribeMessage"
// The update record the library owns: the tip's x, y, z as floats at bytes
// 0, 4 and 8 and the pedal word (0 released) at byte 927; nothing else is
// read.
#define MSCRIBE_RECORD_X 0
#define MSCRIBE_RECORD_Y 4
#define MSCRIBE_RECORD_Z 8
#define MSCRIBE_RECORD_BUTTON 927
#define MSCRIBE_RECORD_SIZE (MSCRIBE_RECORD_BUTTON + 4)
// A point pick snaps the arm point to a curve end this near; a sketch
// keeps a sample this far from the last one; the sketch's point list grows
// by this many points.
#define MSCRIBE_END_SNAP_DISTANCE 0.3
#define MSCRIBE_SKETCH_STEP 0.1
#define MSCRIBE_SKETCH_GROWTH 1000

// The library's entry points, bound by name: 0 from the first three is
// success; ArmConnect is called with 0, 0 and ArmSetUpdate with 2.
typedef struct MscribeArmFunctions {
  int (*ArmStart)(HWND main_window);
  int (*ArmConnect)(int a, int b);
  int (*ArmSetUpdate)(int rate);
  void (*ArmEnd)(void);
} MscribeArmFunctions;

// The arm frame and the model frame: an arm point's coordinates in the
// first are its coordinates in the second.  Both the world frame after
// activation.
extern PlaneFrame g_MscribeArmFrame;
extern PlaneFrame g_MscribeModelFrame;

// Loads the library from the program's folder (never a search path) with
// the system's open-failure box off, binds its entry points and connects.
// 1 active; 0 when already active, after "Unable to locate armdll32.dll -
// MicroScribe not activated.\n" when the library is not there, or as
// ConnectMicroScribe.
int32_t ActivateMicroScribe(void);
// The part after the load: registers the two messages and starts the arm
// (ArmStart on the main window, ArmConnect, ArmSetUpdate, each only after
// the last succeeded).  1 after "MicroScribe Activated.\n"; 0 after
// "Unable to use armdll32.dll - MicroScribe not activated.\n" when an
// entry point is missing or a call fails (the module is freed).  Frames
// become the world frame first.
int32_t ConnectMicroScribe(HMODULE module, const MscribeArmFunctions *functions);
// ArmEnd (when there is one) and the library freed.  Returns 1.
int32_t ReleaseMicroScribe(void);
// 1 while the arm is active.
int32_t MscribeActive(void);
// Three pedal presses take the arm's origin, x and y points; a point pick
// ("Choose a point in Zento to map origin to (enter for world origin)")
// then places the model frame: Enter the world frame, a point its origin.
// Returns 1; 0 after "Couldn't find the MicroScribe.\n" when not active,
// on Escape during a press, or when the three points make no frame (the
// frames are then unchanged).
int32_t CalibrateMicroScribe(void);
// Active, not paused and not calibrating.
int32_t MscribeHasPoint(void);
// Clears the armed and clicked flags (every point pick starts with it).
void ResetMscribeClick(void);
// 1 when a pedal press (after a release) or MscribeClick marked a click.
int32_t MscribeClicked(void);
// The last arm point mapped into the model.
void MscribeToModelPoint(double out[3]);
// The registered message ids (0 before activation).
UINT MscribeUpdateMessageId(void);
UINT MscribeWakeMessageId(void);
// The update message: the record feeds the sketch sample while a sketch or
// a pedal wait runs, else the point.  A null record is ignored.
void OnMscribeMessage(WPARAM wp, const void *record);
// A new arm point (unchanged within 1e-4 in every coordinate: nothing);
// a released pedal arms the click, a press while armed clicks; the
// wake-up message goes to the main window.
void StoreMscribePoint(WPARAM wp, const void *record);
void StoreMscribeSketchSample(const void *record);
// The main window's hook for the update message: taken (1) only while the
// arm has a point, a point pick or a sampling loop runs and the record is
// not null.
int32_t MscribeMainMessage(UINT msg, WPARAM wp, LPARAM lp);
// Waits for a pedal press (first for a release when it is held); any key
// but Escape counts as a press.  0 with the raw arm point; -1 on Escape or
// when the program is closing.
int32_t WaitForMscribePedal(double out[3]);
// A digitizer point forced onto the pick's constraint (by its mode).
void ConstrainDigitizerPoint(GETPOINT *gp);
// The sketch's samples while the pedal is held (each at least
// MSCRIBE_SKETCH_STEP from the last kept), into points (3 doubles each,
// freed and set up here).  Returns 1; 0 when a key ended it.
int32_t SketchFromMscribe(List *points);

// Commands (1 unless stated): Mscribe activates when needed, then
// calibrates; MscribeOff ("MicroScribe Deactivated.\n", or "MicroScribe
// wasn't activated.\n"); PauseMscribe ("MicroScribe Paused.\n" or
// "MicroScribe Resumed.\n"); MscribeClick (a click for the running point
// pick); MscribeSketch (0 after "Mscribe isn't activated yet.\n").
int32_t MscribeCommand(void);
int32_t MscribeOffCommand(void);
int32_t PauseMscribeCommand(void);
int32_t MscribeClickCommand(void);
int32_t MscribeSketchCommand(void);

#endif
