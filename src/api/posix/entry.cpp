#include "api/context_registry.h"

namespace mivu {
namespace {

// Runs both at dlclose and when the process exits. The workers are still alive in either case.
[[gnu::destructor]] void on_unload() { registry_clear(); }

}  // namespace
}  // namespace mivu
