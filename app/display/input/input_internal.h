// input_internal.h: what the interactive input's files share inside the
// display layer.
#ifndef ZT_DISPLAY_INPUT_INTERNAL_H
#define ZT_DISPLAY_INPUT_INTERNAL_H

#include <stdint.h>

// Every input loop waits through the shell's WaitUnlessPending
// (shell/prompt.h).
#include "shell/prompt.h"

// The token buffer of a pick: hook_token points into it after the pick
// returns, until PICK_TOKEN_BUFFERS more picks have started (nested picks
// take buffers of their own).
enum { PICK_TOKEN_BUFFERS = 8 };
char *NextPickTokenBuffer(void);
// Confines the cursor to the viewport window's client area.
void ClipCursorToViewport(struct Viewport *vp);
// Shows BuildOptionPrompt of prompt and options as the command prompt.
void ShowOptionPrompt(const char *prompt, const char *options);
// The tokens every pick reads alike, in this order: "!" (-1), the Enter
// token with GP_ENTER (1), "undo"/"u" with GP_UNDO (2), a number with
// GP_NUMBER (7, into *number), the token hook (4, hook(record, token)
// nonzero), an option word (3, into *optionIndex).  -2 for any other token.
typedef int32_t (*PickTokenHook)(void *record, char *token);
int32_t CommonPickToken(char *token, int32_t flags, double *number, const char *options,
                        int32_t *optionIndex, PickTokenHook hook, void *record);

#endif
