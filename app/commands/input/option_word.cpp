// option_word.cpp: GetOptionWord, the prompt that reads one word of a short
// list at the command line and turns it into the word's index.  Points
// and numbers are not taken here; the point picks offer options of their
// own.
#include <stdlib.h>

#include "commands/inputs.h"
#include "shell/console.h"
#include "shell/prompt.h"
#include "shell/shell_const.h"
#include "shell/token.h"

int32_t GetOptionWord(const char *question, const char *options, int32_t enterMode,
                      int32_t *choice) {
  if (!options || !choice) return -1;
  char token[PROMPT_TOKEN_SIZE];
  for (;;) {
    char *prompt = BuildOptionPrompt(question, options);
    if (!prompt) return -1;
    SetCommandPrompt(prompt);
    free(prompt);
    if (!WaitForCommandInput(token, sizeof token)) return -1;
    if (token[0] == ENTER_TOKEN_CHAR && enterMode == 1) return 0;
    if (token[0] == ENTER_TOKEN_CHAR && enterMode == -1) {
      *choice = -1;
      return 1;
    }
    const int32_t index = MatchOption(token, options);
    if (index >= 0) {
      *choice = index;
      return 0;
    }
  }
}
