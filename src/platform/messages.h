#pragma once

namespace mivu {

// On Windows these are modal boxes. Elsewhere each is one line on standard error. Texts are UTF-8.

// A box with an OK button. A null caption stands for the system's default.
void message_box(const char* text, const char* caption = nullptr);

// A box with OK and Cancel, whose answer is ignored.
void error_box(const char* text);

// The sink for diagnostics that no host gets to see.
inline void log_message(const char* /*text*/) {}

}  // namespace mivu
