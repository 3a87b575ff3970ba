#pragma once

#include <memory>

#include "mivu/mivu.h"

// The contexts of the process by their handles. A context that is removed is destroyed after the
// registry's lock is released, or by the last call that is still using it, as that returns.

namespace mivu {

struct MPEGContext;

// The new handle is one above the highest in use.
MivuHandle registry_add(std::unique_ptr<MPEGContext> context);

// Null when the handle names no context.
std::shared_ptr<MPEGContext> registry_find(MivuHandle handle);

// Also ends the wait of the context's producer, and refuses the calls that wait for a turn.
bool registry_remove(MivuHandle handle);

void registry_clear();

}  // namespace mivu
