#pragma once

#include <string>
#include <string_view>

namespace mivu {

// A file name as hosts give it.
using Path = std::u16string;

// A file name as the system takes it, and the characters that may precede its last component.
#ifdef _WIN32
using NativePath = std::wstring;
inline constexpr std::u16string_view kPathSeparators = u"\\/:";
#else
using NativePath = std::string;
inline constexpr std::u16string_view kPathSeparators = u"/";
#endif

// An unpaired surrogate becomes U+FFFD.
std::string to_utf8(std::u16string_view text);

}  // namespace mivu
