#include "platform/module.h"

#include <windows.h>

#include <algorithm>
#include <vector>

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

// The places where LoadLibrary looks for a bare name, less the current directory. No flag of
// LoadLibraryEx gives that search.
std::vector<NativePath> search_directories() {
  std::vector<NativePath> directories = {directory_of(nullptr), ask_for_path(GetSystemDirectoryW),
                                         ask_for_path(GetWindowsDirectoryW)};
  const NativePath path = environment_variable(L"PATH");
  for (size_t begin = 0; begin < path.size();) {
    const size_t end = std::min(path.find(L';', begin), path.size());
    directories.push_back(path.substr(begin, end - begin));
    begin = end + 1;
  }
  return directories;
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
  return Module(LoadLibraryW(join_path(directory, file_name(stem)).c_str()));
}

Module Module::load_by_search(std::string_view stem) {
  if (HMODULE loaded; GetModuleHandleExW(0, file_name(stem).c_str(), &loaded)) {
    return Module(loaded);
  }
  for (const NativePath& directory : search_directories()) {
    if (Module module = load_from(directory, stem)) return module;
  }
  return {};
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
