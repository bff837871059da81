// msgwnd.h: the tip window, a small captionless pale-yellow popup that
// shows a message beside the pointer without taking focus or activation.
#ifndef ZT_SHELL_MSGWND_H
#define ZT_SHELL_MSGWND_H

#include <stdint.h>

#include "platform/platform.h"

extern HWND g_MessageWindow;
extern HFONT g_MessageFont;

// Creates the tip font and registers "Zento message class %d".  Returns
// the atom; 0 when the registration fails.
int32_t CreateMessageWindowClass(void);
// Destroys the tip window, deletes the font and unregisters the class.
void DestroyMessageWindowClass(void);
// Shows the text with the tip's top-left corner at the screen point; a
// null or empty text does nothing.
void ShowMessageWindow(const char *text, int32_t x, int32_t y);
// Destroys the tip window when there is one.
void DestroyMessageWindow(void);
// The child of the frame window under the tip's client point, the frame
// when no child is there, null outside the frame.
HWND WindowUnderMessageWindow(HWND tip, int32_t x, int32_t y);
// The window procedure of the tip class.
LRESULT CALLBACK MessageWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);

#endif
