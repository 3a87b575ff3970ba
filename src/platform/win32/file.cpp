/*
 * Implements files on Win32 handles. A TemporaryFile holds the first handle to a file that is
 * deleted with its last handle, and gives the writer and readers duplicates of it. So the file
 * outlives the writer's close, and since duplicates share one file position, reading starts with a
 * seek and must wait until writing is done.
 */
#include "platform/file.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

#include "platform/win32/text.h"

namespace mivu {
namespace {

constexpr size_t kMaxTransferBytes = 1 << 30;

HANDLE as_handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Repeats a read or write until all bytes have moved.
template <class Byte, class Transfer>
bool transfer_all(Transfer transfer, intptr_t handle, Byte* bytes, size_t count) {
  while (count > 0) {
    // WriteFile and ReadFile take a 32-bit count, so 2.5 GiB goes as 1, 1 and 0.5 GiB.
    const auto asked = static_cast<DWORD>(std::min(count, kMaxTransferBytes));
    DWORD moved = 0;
    // A read at the end of the file succeeds with no bytes moved, and without the second test
    // would repeat for ever.
    if (!transfer(as_handle(handle), bytes, asked, &moved, nullptr) || moved == 0) return false;
    bytes += moved;
    count -= moved;
  }
  return true;
}

// Fails rather than put a look-alike in place of a character, which would name another file.
bool to_ansi(const NativePath& name, char (&ansi)[MAX_PATH]) {
  BOOL replaced = FALSE;
  // The call gives zero, and so failure, also when the name with its terminator does not fit into
  // MAX_PATH bytes.
  return WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.c_str(), -1, ansi, MAX_PATH,
                             nullptr, &replaced) &&
         !replaced;
}

// Tries the wide call, then the ANSI call.
intptr_t create_file(const NativePath& name, DWORD access, DWORD sharing, DWORD disposition,
                     DWORD flags) {
  HANDLE file = CreateFileW(name.c_str(), access, sharing, nullptr, disposition, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (char ansi[MAX_PATH]; to_ansi(name, ansi)) {
      file = CreateFileA(ansi, access, sharing, nullptr, disposition, flags, nullptr);
    }
    // The ANSI attempt may have overwritten the error; callers judge a failure by that of the wide
    // call.
    SetLastError(error);
  }
  return reinterpret_cast<intptr_t>(file);
}

// The system deletes such a file with its last handle, however the process ends, and until then
// lets nobody else open it.
intptr_t create_numbered_file(const NativePath& stem) {
  static std::atomic<uint32_t> last_number;
  for (;;) {
    const NativePath name = stem + std::to_wstring(++last_number);
    const intptr_t file = create_file(name, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE);
    if (as_handle(file) != INVALID_HANDLE_VALUE) return file;
    // The error is read first, since the second call may change it. That call catches names whose
    // creation fails with a different error, as a directory's may.
    const bool name_taken = GetLastError() == ERROR_FILE_EXISTS ||
                            GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!name_taken) return file;
  }
}

intptr_t duplicate(intptr_t handle) {
  const HANDLE process = GetCurrentProcess();
  HANDLE copy;
  const bool done =
      DuplicateHandle(process, as_handle(handle), process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
  return reinterpret_cast<intptr_t>(done ? copy : INVALID_HANDLE_VALUE);
}

}  // namespace

File File::create(const Path& name) {
  return File(create_file(NativePath(name.begin(), name.end()), GENERIC_WRITE, FILE_SHARE_READ,
                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
}

bool File::write(const void* bytes, size_t count) {
  return *this && transfer_all(WriteFile, handle_, static_cast<const char*>(bytes), count);
}

bool File::read(void* bytes, size_t count) {
  return *this && transfer_all(ReadFile, handle_, static_cast<char*>(bytes), count);
}

bool File::seek(uint64_t offset) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  return *this && SetFilePointerEx(as_handle(handle_), position, nullptr, FILE_BEGIN);
}

// The handle is forgotten before the call, so the destructor cannot close it twice.
bool File::close() { return *this && CloseHandle(as_handle(std::exchange(handle_, kClosed))); }

TemporaryFile::~TemporaryFile() = default;

File TemporaryFile::create(std::string_view prefix) {
  const NativePath directories[] = {environment_variable(L"TMP"), L"c:\\tmp", L"\\", L"."};
  for (const NativePath& directory : directories) {
    // Joined to a name, an empty directory would mean the root of the current drive.
    if (directory.empty()) continue;
    claim_ = File(create_numbered_file(join_path(directory, to_wide(prefix))));
    if (claim_) return File(duplicate(claim_.handle_));
  }
  return {};
}

File TemporaryFile::open_for_reading() const {
  File file(claim_ ? duplicate(claim_.handle_) : File::kClosed);
  // Writing left the shared position behind its last byte. If the seek fails, the duplicate is
  // closed on return.
  return file.seek(0) ? std::move(file) : File();
}

bool open_failure_may_pass() {
  const DWORD error = GetLastError();
  return error == ERROR_TOO_MANY_OPEN_FILES || error == ERROR_NO_SYSTEM_RESOURCES ||
         error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY;
}

}  // namespace mivu
