#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "mivu/mivu.h"

namespace mivu {

inline constexpr size_t kMaxPayloadBytes = MIVU_MAX_PAYLOAD_SIZE;

// The part of a FrameRecord that is stored in front of its payload.
inline constexpr size_t kRecordHeaderBytes = offsetof(FrameRecord, payload);

inline void copy_record_to_host(const FrameRecord& record, const uint8_t* payload,
                                FrameRecord& host) {
  FrameRecord answer = record;
  answer.reserved2 = host.reserved2;
  answer.payload = host.payload;
  host = answer;
  std::memcpy(answer.payload, payload, record.size);
}

}  // namespace mivu
