// document.h: the public face of the document layer: object headers and
// classes, the model list, user data, undo and redo, layers, and the
// layer's record in the shell's start-up and command bracket.
#ifndef ZT_DOCUMENT_DOCUMENT_H
#define ZT_DOCUMENT_DOCUMENT_H

#include "document/document_const.h"
#include "document/layer.h"
#include "document/object.h"
#include "document/undo.h"
#include "shell/app.h"

// The document's steps in the shell's start-up, settings, command bracket
// and shutdown; zt_main adds it below the display layer.
extern const APP_LAYER g_DocumentLayer;

// Registers the document's commands (the undo and layer commands).
void RegisterDocumentCommands(void);
// The document's part of the command bracket: a fresh g_CurrentUndo; and at
// the end, the model marked changed when the record names anything, the
// record committed, the layers validated and a viewport made active.
void DocumentBeginCommand(void);
void DocumentEndCommand(void);

#endif
