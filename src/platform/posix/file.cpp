/*
 * Implements files on raw descriptors, and temporary files by name. A TemporaryFile creates a
 * numbered file, hands out its descriptor and keeps only the name, by which it later reopens the
 * file and at last unlinks it. A failed open leaves its cause in errno, which
 * open_failure_may_pass reads, so nothing that may change errno should come between.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace mivu {
namespace {

// Repeats a read or write until all bytes have moved.
template <class Byte, class Transfer>
bool transfer_all(Transfer transfer, intptr_t descriptor, Byte* bytes, size_t count) {
  while (count > 0) {
    const ssize_t moved = transfer(static_cast<int>(descriptor), bytes, count);
    if (moved < 0 && errno == EINTR) continue;
    // Zero from a read means the end of the file, so a file that is too short fails the request.
    if (moved <= 0) return false;
    bytes += moved;
    count -= static_cast<size_t>(moved);
  }
  return true;
}

std::string temporary_directory() {
  for (const char* variable : {"TMP", "TMPDIR"}) {
    const char* directory = std::getenv(variable);
    struct stat status;
    if (directory && ::stat(directory, &status) == 0 && S_ISDIR(status.st_mode)) return directory;
  }
  return P_tmpdir;
}

}  // namespace

File File::create(const Path& name) {
  return File(::open(to_utf8(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

bool File::write(const void* bytes, size_t count) {
  return *this && transfer_all(::write, handle_, static_cast<const char*>(bytes), count);
}

bool File::read(void* bytes, size_t count) {
  return *this && transfer_all(::read, handle_, static_cast<char*>(bytes), count);
}

bool File::seek(uint64_t offset) {
  return ::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool File::close() {
  // The handle is given up before the call, so the destructor does not repeat even a failed close.
  return *this && ::close(static_cast<int>(std::exchange(handle_, kClosed))) == 0;
}

TemporaryFile::~TemporaryFile() {
  if (!claim_.empty()) ::unlink(claim_.c_str());
}

File TemporaryFile::create(std::string_view prefix) {
  static std::atomic<uint32_t> last_number;
  const std::string stem = temporary_directory().append("/").append(prefix);
  for (;;) {
    std::string name = stem + std::to_string(++last_number);
    // O_EXCL refuses any existing name, a symbolic link included; EEXIST then leads to the next
    // number, while another error ends the loop.
    File file(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (file) claim_ = std::move(name);
    if (file || errno != EEXIST) return file;
  }
}

File TemporaryFile::open_for_reading() const {
  return File(::open(claim_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
}

bool open_failure_may_pass() {
  return errno == EMFILE || errno == ENFILE || errno == ENOMEM || errno == EINTR;
}

}  // namespace mivu
