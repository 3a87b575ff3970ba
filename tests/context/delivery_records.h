/*
 * Takes records straight out of a FrameDelivery, without the library's exported calls, by asking
 * get_frame_data until it answers MIVU_FRAME_DATA often enough.
 */
#pragma once

#include "context/frame_delivery.h"
#include "support/records.h"

namespace mivu {

// Polls until that many records have come.
inline std::vector<Record> take_records(FrameDelivery& delivery, uint32_t stream, size_t count) {
  return collect_records(stream, count, [&](FrameRecord& record) {
    return get_frame_data(delivery, record) == MIVU_FRAME_DATA;
  });
}

inline Record take_record(FrameDelivery& delivery, uint32_t stream) {
  return take_records(delivery, stream, 1)[0];
}

}  // namespace mivu
