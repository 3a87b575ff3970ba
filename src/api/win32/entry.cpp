#include <windows.h>

#include "api/context_registry.h"
#include "api/floating_point_guard.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE /*library*/, DWORD reason, void* process_is_ending) {
  if (reason == DLL_THREAD_ATTACH) {
    // Control word 0x037F: no exceptions, extended precision, rounding to nearest.
    asm volatile("fninit");
  } else if (reason == DLL_PROCESS_DETACH && !process_is_ending) {
    // An ending process has already killed its other threads, perhaps inside a lock, so no context
    // may be touched then. The system releases everything, the temporary files included.
    const mivu::FloatingPointGuard guard;
    mivu::registry_clear();
  }
  return TRUE;
}
