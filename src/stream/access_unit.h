#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "stream/timecode.h"

namespace mivu {

// picture_coding_type
enum class PictureType { none, i, p, b };

// One coded picture, with the headers before it.
struct VideoAccessUnit {
  uint32_t size = 0;  // bytes
  PictureType picture_type = PictureType::none;
  bool has_sequence_header = false;
  bool has_gop_header = false;
  uint32_t header_length = 0;  // bytes before the picture start code
  Timecode27M dts;
  Timecode27M pts;
};

// One Layer II frame.
struct AudioAccessUnit {
  uint32_t size = 0;  // bytes
  Timecode27M pts;
};

// Carries access units from an encoder to the multiplexer, which may be on another thread.
template <class Unit>
class AccessUnitQueue {
 public:
  // What the queue held at one instant. Once `ended` is set, no unit and no byte will follow.
  struct Status {
    size_t units = 0;
    uint64_t bytes = 0;
    bool ended = false;
  };

  void push(const Unit& unit) {
    const std::lock_guard lock(mutex_);
    units_.push_back(unit);
    bytes_ += unit.size;
  }

  void end() {
    const std::lock_guard lock(mutex_);
    ended_ = true;
  }

  std::optional<Unit> pop() {
    const std::lock_guard lock(mutex_);
    if (units_.empty()) return std::nullopt;
    const Unit unit = units_.front();
    units_.pop_front();
    bytes_ -= unit.size;
    return unit;
  }

  Status status() const {
    const std::lock_guard lock(mutex_);
    return {units_.size(), bytes_, ended_};
  }

 private:
  mutable std::mutex mutex_;
  std::deque<Unit> units_;
  uint64_t bytes_ = 0;
  bool ended_ = false;
};

}  // namespace mivu
