// document_layer.cpp: what the document layer does when the application
// starts, reads its settings, registers its commands, brackets a command
// and shuts down.
#include "document/document.h"
#include "document_internal.h"
#include "shell/command.h"

// The class table comes before any class registers; the chooser's dialog
// template is registered once.
static int32_t DocumentStart(void) {
  if (!AllocObjectClassTable()) return 0;
  return RegisterLayerDialog();
}

// The document's built-in defaults: an empty model, empty undo stacks with
// their limits, and one layer "Default".
static void DocumentLoadSettings(void) {
  FirstHeader = NULL;
  InitUndoStacks();
  InitLayerTable();
  ValidateLayers();
}

static void DocumentStop(void) {
  FreeAllHeaders();
  FreeUndoRedo();
  FreeObjectClasses();
  FreeLayerTable();
  FreeCurrentLayerPen();
}

// In the order of the command set's listing.
void RegisterDocumentCommands(void) {
  AddCommand("FreezeAll", FreezeAllCommand);
  AddCommand("ThawAll", ThawAllCommand);
  AddCommand("HideAll", HideAllCommand);
  AddCommand("ShowAll", ShowAllCommand);
  AddCommand("Hide", HideCommand);
  AddCommand("Show", ShowCommand);
  AddCommand("Freeze", FreezeCommand);
  AddCommand("Thaw", ThawCommand);
  AddCommand("ChangeLayer", ChangeLayerCommand);
  AddCommand("PrintUndo", PrintUndoCommand);
  AddCommand("Undo", UndoCommand);
  AddCommand("U", UndoCommand);
  AddCommand("Redo", RedoCommand);
  AddCommand("ClearUndo", ClearUndoCommand);
  AddCommand("NumUndo", NumUndoCommand);
  AddCommand("SetLayer", SetLayerCommand);
  AddCommand("SortLayers", SortLayersCommand);
}

// A filed record leaves g_CurrentUndo empty; what is left in it was
// recorded outside any command (nothing to undo it by), and only its lists
// need to go.
void DocumentBeginCommand(void) {
  ListFree(&g_CurrentUndo.created);
  ListFree(&g_CurrentUndo.deleted);
  InitUndoRecord(&g_CurrentUndo);
}

// The model counts as changed before the commit, so that an object both
// created and deleted by the command still marks it.
void DocumentEndCommand(void) {
  if (g_CurrentUndo.created.count + g_CurrentUndo.deleted.count > 0) g_ModelChanged = 1;
  CommitUndoRecord(&g_CurrentUndo, 1);
  ValidateLayersAfterCommand();
  if (g_DocumentViewports.activate_any) g_DocumentViewports.activate_any();
}

const APP_LAYER g_DocumentLayer = {DocumentStart,           DocumentLoadSettings,
                                   NULL,                    DocumentStop,
                                   RegisterDocumentCommands, DocumentBeginCommand,
                                   DocumentEndCommand,      NULL,
                                   NULL,                    NULL,
                                   NULL,                    NULL,
                                   NULL,                    NULL,
                                   NULL,                    NULL,
                                   NULL,                    NULL,
                                   NULL,                    NULL};
