#pragma once

#include <string_view>

#include "platform/path.h"

namespace mivu {

struct OutputNames {
  Path program;
  Path video;  // of the elementary streams
  Path audio;
};

OutputNames derive_output_names(std::u16string_view base_name);

}  // namespace mivu
