/*
 * Gives the Win32 code UTF-16 text, environment variables and joined paths.
 */
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/path.h"

namespace mivu {

inline std::wstring to_wide(std::string_view utf8) {
  const int length = static_cast<int>(utf8.size());
  std::wstring wide(utf8.size(), L'\0');
  // UTF-16 never needs more units than UTF-8 has bytes, so the buffer suffices and is cut to the
  // length written.
  wide.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), length));
  return wide;
}

// Empty when it is not set.
inline std::wstring environment_variable(const wchar_t* name) {
  const DWORD room = GetEnvironmentVariableW(name, nullptr, 0);
  std::wstring value(room, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), room);
  // Only the first call counts the terminator; a value that has grown since gives a length not
  // below `room`, and so an empty result.
  value.resize(length < room ? length : 0);
  return value;
}

inline NativePath join_path(NativePath directory, std::wstring_view name) {
  if (!directory.ends_with(L'\\') && !directory.ends_with(L'/')) directory += L'\\';
  directory += name;
  return directory;
}

}  // namespace mivu
