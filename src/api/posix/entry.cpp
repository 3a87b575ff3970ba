#include <unistd.h>

#include "api/context_registry.h"
#include "api/floating_point_guard.h"

namespace mivu {
namespace {

const pid_t g_loading_process = ::getpid();

// Runs both at dlclose and when the process exits. The workers are still alive in either case. A
// forked child has none, and the temporary files that it sees are its parent's.
[[gnu::destructor]] void on_unload() {
  const FloatingPointGuard guard;
  if (::getpid() == g_loading_process) registry_clear();
}

}  // namespace
}  // namespace mivu
