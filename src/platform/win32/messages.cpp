/*
 * Shows each message in a modal box without an owner window, after converting its UTF-8 text to
 * UTF-16.
 */
#include "platform/messages.h"

#include <windows.h>

#include "platform/win32/text.h"

namespace mivu {

void message_box(const char* text, const char* caption) {
  MessageBoxW(nullptr, to_wide(text).c_str(), caption ? to_wide(caption).c_str() : nullptr, MB_OK);
}

void error_box(const char* text) {
  MessageBoxW(nullptr, to_wide(text).c_str(), nullptr, MB_OKCANCEL);
}

}  // namespace mivu
