// document_const.h: the document layer's named constants: the size of the
// class table, the header flags, the layer and user-data limits and the
// texts that several files of the layer share.
#ifndef ZT_DOCUMENT_DOCUMENT_CONST_H
#define ZT_DOCUMENT_DOCUMENT_CONST_H

// Records in the object class table; a registration beyond it is refused.
#define OBJECT_CLASS_TABLE_SIZE 25
// The owned buffer that holds a class name (characters, zero included).
#define OBJECT_CLASS_NAME_SIZE 64

// Header flag bits.
#define HEADER_SELECTED 1u  // the object is selected
#define HEADER_IN_UNDO 2u   // the header is on the UndoHeader list

// Colour and shine of a new header.
#define HEADER_NEW_COLOR 255
#define HEADER_NEW_SHINE 0

// Growth step of the created and deleted lists of an undo record, and of
// the undo and redo stacks.
#define UNDO_RECORD_GROWTH 3
#define UNDO_STACK_GROWTH 10
// Entries added at a time to the list of the model FreeAllHeaders indexes.
#define FREE_ALL_HEADERS_GROWTH 1024
// Records the undo and redo stacks keep at start-up.
#define UNDO_DEFAULT_LIMIT 5

// A layer name holds at most LAYER_NAME_SIZE - 1 characters.
#define LAYER_NAME_SIZE 256
#define LAYER_TABLE_GROWTH 20
// The grey of the layer "Frozen".
#define LAYER_FROZEN_GREY 124
#define DEFAULT_LAYER_NAME "Default"
#define HIDDEN_LAYER_NAME "Hidden"
#define FROZEN_LAYER_NAME "Frozen"
// User-data keys that remember an object's layer while it is hidden or
// frozen.
#define HIDE_PREV_LAYER_KEY "ZtHidePrevLayer"
#define FREEZE_PREV_LAYER_KEY "ZtFreezePrevLayer"

// The quick layer chooser: dialog name, its list box and default title.
#define QUICKLAYER_DIALOG "QUICKLAYER"
#define QUICKLAYER_LIST_ID 101
#define QUICKLAYER_DEFAULT_TITLE "Choose a layer"

// Absolute file names are written into buffers of this many characters.
#define FILE_NAME_BUFFER_SIZE 500

#endif
