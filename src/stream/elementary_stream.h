#pragma once

#include "stream/access_unit.h"
#include "stream/bit_writer.h"
#include "stream/es_byte_fifo.h"
#include "stream/stream_info.h"

namespace mivu {

// All that an encoder produces. Only a multiplexed stream fills its FIFO and queues access units.
template <class Unit, class Info>
struct ElementaryStream {
  // `name` begins the names of the FIFO's temporary files.
  ElementaryStream(const char* name, bool is_multiplexed)
      : multiplexed(is_multiplexed), fifo(name) {
    if (multiplexed) writer.sink = &fifo;
  }

  // Hands on the last bytes and tells the multiplexer that nothing follows. Fails when any byte of
  // the stream was lost.
  [[nodiscard]] bool finish() {
    const bool complete = bit_writer_close(writer);
    fifo_set_finished(fifo);
    units.end();
    return complete;
  }

  const bool multiplexed;
  EsByteFifo fifo;
  BitWriter writer;
  AccessUnitQueue<Unit> units;
  Info info;
};

using VideoStream = ElementaryStream<VideoAccessUnit, VideoStreamInfo>;
using AudioStream = ElementaryStream<AudioAccessUnit, AudioStreamInfo>;

}  // namespace mivu
