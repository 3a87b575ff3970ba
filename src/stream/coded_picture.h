#pragma once

#include <cstdint>

#include "stream/access_unit.h"

namespace mivu {

// What the video encoder tells of the picture that now lies in its writer.
struct CodedPicture {
  PictureType type = PictureType::none;
  int temporal_reference = 0;
  int pictures_in_gop = 0;  // coded since the GOP header, this one included
  double frame_period = 0;  // seconds
};

}  // namespace mivu
