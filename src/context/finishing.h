#pragma once

#include "context/mpeg_context.h"

namespace mivu {

// These fail when there is no stream or it has failed, and the first two also when their side is
// not open.
[[nodiscard]] bool finish_video(MPEGContext& context);
[[nodiscard]] bool finish_audio(MPEGContext& context);
[[nodiscard]] bool finish_encoder(MPEGContext& context);

// Ends a feeding call's wait for the host, so it comes before the input lock is taken.
void interrupt_feeding(MPEGContext& context, void (*end_wait)(FrameDelivery&));

[[nodiscard]] bool stop_transcode(MPEGContext& context);

}  // namespace mivu
