// stl.h: STL export of closed NURBS solids: the choice of exportable
// objects (closed shells, faces closed onto themselves) with the warnings
// for the others, the "STL" option dialog ([STL] Default), meshing through
// the mesh dialog and the in-house STL writer.
#ifndef ZT_EXCHANGE_STL_H
#define ZT_EXCHANGE_STL_H

#include <stdint.h>

#include "ag/ag.h"
#include "document/object.h"
#include "platform/platform.h"

// The dialog template and its buttons; its results.
#define STL_DIALOG_NAME "STL"
constexpr int STL_BINARY_BUTTON = 101;
constexpr int STL_ASCII_BUTTON = 102;
constexpr int32_t STL_BINARY = 0;
constexpr int32_t STL_TEXT = 1;

// How an object stands for export.
enum StlExportKind {
  STL_EXPORTABLE,  // a closed shell, or a face closed onto itself
  STL_OPEN,        // a shell that is not closed
  STL_NOT_SOLID,   // anything else
};
StlExportKind StlExportKindOf(ObjectHeader *h);

// Save As (selectedOnly 0) and Export (1).  Returns 1 when the file was
// written; 0 when nothing could be exported, the dialog or the meshing was
// cancelled, or the file could not be written ("Unable to create file
// %s"; no partial file is left and a file it would replace is kept).
int32_t WriteStlFile(const char *path, int32_t selectedOnly);

// The procedure of the "STL" dialog: ends with STL_BINARY, STL_TEXT or -1
// (Cancel), keeping the choice in [STL] Default.
INT_PTR CALLBACK StlOptionsDialogProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp);
// Registers the template.  Returns 1; 0 when the platform refuses it.
int32_t RegisterStlDialog(void);

#endif
