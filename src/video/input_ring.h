#pragma once

#include <cstdint>
#include <vector>

#include "picture/picture.h"

namespace mivu {

// A converted frame on its way to the picture coder.
struct InputFrame {
  Picture picture;
  int64_t number = 0;  // in display order
  int64_t stamp = 0;   // the host's
};

// The frames that wait for the anchor behind them. They are converted straight into their slots,
// and a popped frame's planes stay as they are until the next push.
struct InputRing {
  InputRing(PictureGeometry geometry, int slot_count);

  std::vector<FrameStore> stores;
  std::vector<InputFrame> slots;
  int head = 0;
  int count = 0;
};

// Takes a free slot, and returns the planes for the caller to fill.
const Picture& push_input_frame(InputRing& ring, int64_t number, int64_t stamp);

// The ring must not be empty.
InputFrame pop_oldest_input(InputRing& ring);
InputFrame pop_newest_input(InputRing& ring);

}  // namespace mivu
