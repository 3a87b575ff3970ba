#pragma once

#include "context/mpeg_context.h"

namespace mivu {

// Finishes a stream that is still open and starts a new one. On failure the context has none.
[[nodiscard]] bool open_encoder(MPEGContext& context, const StreamSelection* streams,
                                const OpenSettings* settings);

}  // namespace mivu
