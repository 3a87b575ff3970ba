// Linked into every test on Windows. There a message box becomes the line on standard error that it
// is elsewhere, so tests see the texts and never wait for a click.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/path.h"

namespace mivu {
namespace {

std::string narrow(std::wstring_view text) { return to_utf8(Path(text.begin(), text.end())); }

int WINAPI print_box(HWND /*owner*/, const wchar_t* text, const wchar_t* caption, UINT /*type*/) {
  const std::string first_line = narrow({text, std::wcscspn(text, L"\n")});
  std::fprintf(stderr, "%s: %s\n", caption && *caption ? narrow(caption).c_str() : "Mivu",
               first_line.c_str());
  return IDOK;
}

// The system's function itself is overwritten, which catches the calls of mivu.dll too.
[[gnu::constructor]] void divert_message_boxes() {
#ifdef _WIN64
  uint8_t jump[] = {0x48, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xE0};  // mov rax, target; jmp rax
#else
  uint8_t jump[] = {0xB8, 0, 0, 0, 0, 0xFF, 0xE0};  // mov eax, target; jmp eax
#endif
  const auto target = &print_box;
  std::memcpy(std::end(jump) - 2 - sizeof target, &target, sizeof target);
  auto* const entry = reinterpret_cast<void*>(&MessageBoxW);
  DWORD protection;
  VirtualProtect(entry, sizeof jump, PAGE_EXECUTE_READWRITE, &protection);
  std::memcpy(entry, jump, sizeof jump);
  VirtualProtect(entry, sizeof jump, protection, &protection);
}

}  // namespace
}  // namespace mivu
