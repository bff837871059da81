// app.h: the program's start-up, main loop and shutdown, the program-wide
// values they set up, and the registration of the shell's own commands.
#ifndef ZT_SHELL_APP_H
#define ZT_SHELL_APP_H

#include <stdint.h>

#include "platform/platform.h"
#include "shell/shell_const.h"

extern HINSTANCE g_hInstance;
// The name of the current model ("Untitled.3dm" at start).
extern char g_ModelName[MODEL_NAME_SIZE];

// A layer above the shell (display, document, ...) joins the shell's
// start-up, settings and shutdown sequences through this record, so that
// the shell never calls upward.  The program adds its layers, lowest first,
// before start-up; a null member is skipped.
typedef struct APP_LAYER {
  // Start-up, after the program's resources and before the command queue.
  // Returns 1; 0 stops start-up.
  int32_t (*start)(void);
  // Inside LoadSettings, after the shell's shared GDI objects.
  void (*load_settings)(void);
  // Inside FreeSettingsObjects, before the shell's own objects go.
  void (*free_settings)(void);
  // Shutdown, where start's resources go (layers in reverse order).
  void (*stop)(void);
  // Inside RegisterCommands, after the shell's own commands: the layer's
  // part of the command set, in the set's listing order.
  void (*register_commands)(void);
  // BeginCommand and EndCommand: the bracket around every command the
  // dispatcher runs (layers in order).
  void (*begin_command)(void);
  void (*end_command)(void);
  // The last start-up step, once the main windows exist and the commands
  // are registered (the layer's windows open here).  Returns 1; 0 stops
  // start-up.
  int32_t (*open_windows)(void);
  // The frame window's WM_SIZE, after the frame has its new size.
  void (*frame_size)(void);
  // The main window's WM_DESTROY, before the quit message is posted (the
  // layer's child windows go here).
  void (*main_destroy)(void);
  // The main window's WM_KEYDOWN (virtual key); returns 1 when the layer
  // took the key (the layers after it are not asked).
  int32_t (*main_key_down)(uint32_t vk);
  // Start-up, after the main windows and before RegisterCommands: the
  // layer's object classes, which may register commands of their own
  // (every later registration hides a like name).
  void (*init_classes)(void);
  // First inside RegisterCommands: the geometry-interface command set,
  // which every name of the program's own set hides.
  void (*register_gi_commands)(void);
  // The main window's WM_COMMAND with the menu id (low word of wParam);
  // returns 1 when the layer took it (the layers after it are not asked).
  int32_t (*menu_command)(uint32_t id);
  // The main window's WM_INITMENUPOPUP with the popup and its index.
  void (*init_menu_popup)(HMENU popup, uint32_t index);
  // Every message of the main window first (registered messages of a
  // layer's devices); returns 1 when the layer took it (result 0).
  int32_t (*main_message)(UINT msg, WPARAM wp, LPARAM lp);
  // The main window's WM_CLOSE, before it is destroyed: 0 keeps the
  // window open (the layer asked to save and the user cancelled).
  int32_t (*close_query)(void);
  // Inside LayoutDockedToolboxes, after the status bar and the console:
  // the layer's docked strips take their room off the client rectangle,
  // and the frame gets what is left.
  void (*layout_strips)(RECT *client);
  // The main window's WM_ENABLE with its new state.
  void (*main_enable)(int32_t enabled);
  // The main window's close, once the model question is answered and
  // before the window's settings are written.
  void (*main_closing)(void);
} APP_LAYER;
enum { APP_LAYER_MAX = 8 };
// Adds a layer (the record must outlive the application).  Returns 1; 0
// when the layer is null, already added, or APP_LAYER_MAX are added.
int32_t AddApplicationLayer(const APP_LAYER *layer);
// The layers added, in order, and their count.
extern const APP_LAYER *g_AppLayers[APP_LAYER_MAX];
extern int32_t g_AppLayerCount;

// The program's entry: adds nothing, starts the application and runs the
// main loop (WinMain of a program is this call after AddApplicationLayer).
// Returns the quit code, 0 when start-up fails.
int32_t RunApplication(HINSTANCE instance, const char *cmdline, int show);

// Brings every subsystem up in order.  Returns 1; 0 at the first failing
// step (unsupported platform, a layer's start, command buffers, window
// creation).
int32_t InitApplication(HINSTANCE instance, const char *cmdline, int show);
// Returns 1 on a supported platform (Windows NT 3.51 or later, Windows 95);
// 0 after the message box "This version of Zento requires Windows NT
// version 3.51 or Windows 95.\n".
int32_t CheckPlatform(void);
// 1 when a file name may go between double quotes into command text: not
// empty, no double quote, no control byte; 0 otherwise (or for null).
int32_t FileNameIsQuotable(const char *name);
// Queues `Open "<command line>"` and echoes it.  Returns 1 when queued; 0
// for an empty (or null) command line, and 0 after an "Error - " message
// when the name holds a double quote or a control byte or the queue cannot
// hold it.
int32_t QueueOpenFromCommandLine(const char *cmdline);
// Runs the main loop until WM_QUIT: every pending message, then one queued
// command and the prompt.  Stops the timer, runs ShutdownApplication and
// returns the quit code.
int32_t RunMainLoop(void);
// Releases everything in order and flushes the settings file.
void ShutdownApplication(void);
// Registers the command set: each layer's geometry-interface set first,
// then the shell's own names, then each layer's names, so that a later
// name hides a like name registered before it.
void RegisterCommands(void);
// Registers the program's icons and cursors with the platform.  Returns 1;
// 0 when memory fails.
int32_t RegisterProgramResources(void);

#endif
