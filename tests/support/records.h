#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "mivu/mivu.h"
#include "support/files.h"

namespace mivu {

// A call that has not returned by then waits for good.
inline constexpr std::chrono::seconds kHangingCall{20};

// A frame record as a host keeps it.
struct Record {
  uint32_t type = 0;
  uint32_t number = 0;
  int64_t pts = 0;
  int64_t dts = 0;
  Bytes payload;

  bool operator==(const Record&) const = default;

  friend std::ostream& operator<<(std::ostream& out, const Record& record) {
    return out << "type " << record.type << " number " << record.number << " pts " << record.pts
               << " dts " << record.dts << " with " << record.payload.size() << " bytes";
  }
};

// Asks once. `get` fills a FrameRecord and tells whether it holds data.
template <class Get>
std::optional<Record> ask_for_record(uint32_t stream, Get get) {
  thread_local uint8_t room[MIVU_MAX_PAYLOAD_SIZE];
  FrameRecord record{.type = stream, .payload = room};
  if (!get(record)) return std::nullopt;
  return Record{record.type, record.number, record.pts, record.dts,
                Bytes(room, room + record.size)};
}

// Polls until that many records have come.
template <class Get>
std::vector<Record> collect_records(uint32_t stream, size_t count, Get get) {
  std::vector<Record> records;
  while (records.size() < count) {
    if (auto record = ask_for_record(stream, get)) records.push_back(std::move(*record));
  }
  return records;
}

// Bytes that differ with the seed and with their place.
inline Bytes patterned_bytes(size_t count, uint32_t seed) {
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(seed + i + i / 251);
  return bytes;
}

}  // namespace mivu
