// prompt.h: prompts for numbers, integers and text that wait in a nested
// message loop for the next queued token, and the interrupt checks that
// long drawing and computing work polls.
#ifndef ZT_SHELL_PROMPT_H
#define ZT_SHELL_PROMPT_H

#include <stddef.h>
#include <stdint.h>

// 1 while a prompt or a pick waits for input.
extern int32_t g_WaitingForInput;
// 1 while an interactive view drag runs (switches ViewportInterrupt to
// mouse messages).
extern int32_t g_ViewDragActive;
// The start time of the running redraw.
extern uint32_t g_InterruptStartTime;

// Stores value and returns the previous one.
int32_t SetWaitingForInput(int32_t value);

// Shows "%s <%g>: " (with a default) or "%s: " ("Choose a Number" for a
// null prompt) and waits.  Returns 0 when value was set from the token or
// (with a default) the Enter token kept it; -1 when cancelled (Escape,
// "!", WM_QUIT) or the token is not a number.
int32_t GetNumber(const char *prompt, int32_t hasDefault, double *value);
// As GetNumber for a 32-bit integer ("%s <%d>: ").
int32_t GetInteger(const char *prompt, int32_t hasDefault, int32_t *value);
// Shows "%s <%s>: " or "%s: " ("Enter text" for a null prompt) and waits.
// Returns 0 with the token in text (cut to size - 1), or on the Enter token
// the text kept (with a default) or emptied (without); -1 when cancelled.
int32_t GetString(const char *prompt, int32_t hasDefault, char *text, size_t size);

// The wait at the top of every nested input loop: returns at once when a
// message is pending (or, with tokens set, a typed token is queued), else
// waits for the next message.  A loop entered with input already queued
// (a nested wait started by a press whose release is queued, a prompt
// whose answer was typed ahead) must not sleep on it: the platform's wait
// returns for new input only.
void WaitUnlessPending(int32_t tokens);

// The nested loop: waits for the next token (cut to size - 1).  Returns 1
// with it; 0 when Escape is pressed, the token is "!" or WM_QUIT arrives
// (WM_QUIT is posted again for the outer loop).
int32_t WaitForCommandInput(char *token, size_t size);
// WaitForCommandInput, then ParseDouble.  1 with value set, else 0.
int32_t WaitForDouble(double *value);
// WaitForCommandInput, then ParseInteger.  1 with value set, else 0.
int32_t WaitForInteger(int32_t *value);
// As WaitForDouble; the Enter token returns 1 with value unchanged.
int32_t WaitForDoubleOrDefault(double *value);
// As WaitForInteger; the Enter token returns 1 with value unchanged.
int32_t WaitForIntegerOrDefault(int32_t *value);

// 1 when a mouse move or click, or a key other than Shift and Ctrl, is
// queued (it is posted again), or WM_QUIT (posted again for the main
// loop); 0 otherwise.  Paint is dispatched, other messages dropped.
int32_t MouseInterrupt(void);
// 1 when an interrupt key (Escape, Page Up, Page Down, arrows) is queued,
// or during a view drag a mouse move or button release (posted again), or
// WM_QUIT (posted again); 0 otherwise.
int32_t ViewportInterrupt(void);
// 1 when Escape was pressed (the key is consumed) or WM_QUIT came (posted
// again); 0 otherwise.
int32_t EscapePressed(void);
// Removes and dispatches one message when there is one.
void PumpOneMessage(void);
// 1 for Escape, Page Up, Page Down and the four arrow keys.
int32_t IsInterruptKey(uint32_t vk);
// Removes the pending mouse-button messages, printing
// "Cleared a mouse button event...\n" for each left press.
void ClearMouseButtonMessages(void);
// Keeps the start time of a redraw.
void SetInterruptStartTime(uint32_t time);

#endif
