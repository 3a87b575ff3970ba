/*
 * Writes each message to standard error as one line, dropping the text from its first newline on.
 */
#include "platform/messages.h"

#include <cstdio>
#include <cstring>

namespace mivu {

void message_box(const char* text, const char* caption) {
  if (!caption || !*caption) caption = "Mivu";
  const int first_line = static_cast<int>(std::strcspn(text, "\n"));
  std::fprintf(stderr, "%s: %.*s\n", caption, first_line, text);
}

void error_box(const char* text) { message_box(text); }

}  // namespace mivu
