#pragma once

#include "video/video_params.h"

namespace mivu {

// Overrides what the stream kind prescribes, in its PAL or NTSC form, and adds the format's name to
// the user data.
void select_preset(VideoParams& params);

}  // namespace mivu
