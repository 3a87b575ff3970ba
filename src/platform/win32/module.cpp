#include "platform/module.h"

#include <windows.h>

#include "platform/win32/text.h"

namespace mivu {
namespace {

constexpr DWORD kMaxCodecPathBytes = 260;

HMODULE get_own_module() {
  MEMORY_BASIC_INFORMATION region{};
  VirtualQuery(reinterpret_cast<const void*>(&get_own_module), &region, sizeof region);
  return static_cast<HMODULE>(region.AllocationBase);
}

// `query` fills a buffer and returns the length, as GetSystemDirectoryW does. A name that does not
// fit counts as none.
template <class Query>
NativePath ask_for_path(Query query) {
  wchar_t name[MAX_PATH];
  const size_t length = query(name, MAX_PATH);
  return NativePath(name, length < MAX_PATH ? length : 0);
}

// Null stands for the host's program.
NativePath directory_of(HMODULE module) {
  const NativePath name = ask_for_path(
      [module](wchar_t* buffer, DWORD room) { return GetModuleFileNameW(module, buffer, room); });
  return name.substr(0, name.rfind(L'\\') + 1);
}

bool is_absolute(std::wstring_view path) {
  return path.starts_with(L"\\\\") || path.find(L":\\") == 1 || path.find(L":/") == 1;
}

// Vista, and 7 without its update KB2533623, know no LOAD_LIBRARY_SEARCH_ flag, and lack this
// function too.
bool has_search_flags() {
  static const bool known =
      GetProcAddress(GetModuleHandleW(L"kernel32"), "AddDllDirectory") != nullptr;
  return known;
}

NativePath file_name(std::string_view stem) { return to_wide(stem) + L".dll"; }

NativePath query_codec_path() {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Korvane\\Talvenor", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return {};
  }
  // One more, since a stored text need not be terminated.
  wchar_t text[kMaxCodecPathBytes / sizeof(wchar_t) + 1] = {};
  DWORD bytes = kMaxCodecPathBytes;
  const LSTATUS status =
      RegQueryValueExW(key, L"Codec Path", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &bytes);
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? text : L"";
}

}  // namespace

Module::~Module() {
  if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
}

Module Module::load_from(const NativePath& directory, std::string_view stem) {
  // Any other name would be taken from the current directory.
  if (!is_absolute(directory)) return {};
  // The library's imports come from beside it and from the system; without the flags they come
  // from there first.
  const DWORD search = has_search_flags()
                           ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS
                           : LOAD_WITH_ALTERED_SEARCH_PATH;
  return Module(LoadLibraryExW(join_path(directory, file_name(stem)).c_str(), nullptr, search));
}

Module Module::load_by_search(std::string_view stem) {
  // Any other search of a bare name takes in the current directory and PATH.
  if (!has_search_flags()) return {};
  return Module(LoadLibraryExW(file_name(stem).c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
}

void* Module::find(const char* name) const {
  if (!handle_) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

NativePath own_module_directory() { return directory_of(get_own_module()); }

const NativePath& read_codec_path() {
  static const NativePath path = query_codec_path();
  return path;
}

}  // namespace mivu
