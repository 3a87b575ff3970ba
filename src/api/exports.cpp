/*
 * Carries the host's C calls to the contexts behind their handles. with_context looks a context
 * up, keeps it alive while the operation runs, and turns a standard exception into a failure
 * result. Calls that feed a stream, open it or change most of its settings go through in_turn, one
 * at a time under input_lock. The finishing and stopping calls go through in_next_turn, which
 * breaks off the wait of the call in progress and then goes ahead of the calls in the queue. Calls
 * that take output need no turn, so one thread can drain a stream while another is still feeding
 * it.
 */
#include <cstdio>
#include <exception>
#include <limits>

#include "api/context_registry.h"
#include "api/floating_point_guard.h"
#include "context/feeding.h"
#include "context/finishing.h"
#include "context/opening.h"
#include "context/routing.h"
#include "mivu/mivu.h"

using namespace mivu;

namespace {

// Whether a call from within another on the same context and thread may run, as a message box's
// loop runs the host's timers and the AC-3 library its own code. One that takes a lock which the
// outer call holds is refused, since it would wait for its own thread.
enum class Nesting { served, refused };

// A match on either holder counts, so a call from within a mux step gets no input turn, nor the
// reverse. Only the calling thread can match its own id, so other threads cannot change the answer
// between this test and the taking of the lock.
bool is_within_a_locking_call(const MPEGContext& context) {
  const std::thread::id self = std::this_thread::get_id();
  return context.input_holder == self || context.mux_holder == self;
}

// Runs `operation` on the handle's context. An exception leaves the stream in no state to go on.
int32_t with_context(MivuHandle handle, auto operation, int32_t failure = MIVU_FAILURE,
                     Nesting nesting = Nesting::served) noexcept {
  // Declared ahead of the reference to the context and so destroyed after it. If this call drops
  // the last reference to a removed context, the destruction still runs with the library's
  // floating-point settings.
  const FloatingPointGuard guard;
  const auto context = registry_find(handle);
  if (!context) return failure;
  if (nesting == Nesting::refused && is_within_a_locking_call(*context)) return failure;
  try {
    // An operation that returns bool yields 1 or 0 here. It may throw only what derives from
    // std::exception, since anything else would leave a noexcept function and end the process.
    return operation(*context);
  } catch (const std::exception&) {
    // The exchange succeeds only from ready, so a context in any other state keeps that state.
    Readiness expected = Readiness::ready;
    context->readiness.compare_exchange_strong(expected, Readiness::failed);
    return failure;
  }
}

// The same for the calls that take turns. A turn that comes after the deletion has nothing to do:
// an open that was under way may have made a stream that nobody ends.
int32_t in_turn(MivuHandle handle, auto operation) noexcept {
  const auto take_turn = [&](MPEGContext& context) -> int32_t {
    std::unique_lock lock(context.input_lock);
    // The wait gives up input_lock while an ending is announced, which lets the ending in ahead of
    // calls that came before it. The deletion is tested only afterwards, since it may happen
    // during the wait.
    context.ending_served.wait(lock, [&] { return context.endings_waiting == 0; });
    if (context.deleted) return MIVU_FAILURE;
    // Declared after the lock and so destroyed before it, which keeps both ends of the holder's
    // life under input_lock.
    const LockHolder holder(context.input_holder);
    return operation(context);
  };
  return with_context(handle, take_turn, MIVU_FAILURE, Nesting::refused);
}

// A stop or finish ends the wait of the call whose turn it is, and has the next turn. An open may
// have come in between with a new stream, whose wait it ends as well.
int32_t in_next_turn(MivuHandle handle, void (*end_wait)(FrameDelivery&),
                     bool (*ending)(MPEGContext&)) noexcept {
  const auto take_next_turn = [&](MPEGContext& context) {
    // Announced before the wait is broken, so that a call which gets the lock in between stands
    // back. With two endings under way the count runs 2, 1, 0, and ordinary calls go on only at 0.
    ++context.endings_waiting;
    interrupt_feeding(context, end_wait);
    const std::lock_guard lock(context.input_lock);
    const LockHolder holder(context.input_holder);
    // Lowered under input_lock, so that a waiting call cannot miss the change between testing the
    // count and going to sleep. It also comes before the test for deletion: an early return that
    // left the count raised would keep the waiting calls asleep for good.
    --context.endings_waiting;
    context.ending_served.notify_all();
    if (context.deleted) return false;
    interrupt_feeding(context, end_wait);
    return ending(context);
  };
  // A nested call is refused before take_next_turn starts, so it neither raises the count nor
  // disturbs the outer call's wait.
  return with_context(handle, take_next_turn, MIVU_FAILURE, Nesting::refused);
}

// The pointer to member picks the setting. Field and Value are deduced separately, so the value
// may be converted on assignment. The turn keeps a mode from changing in the middle of an open or
// of a frame.
template <class Field, class Value>
int32_t set_mode(MivuHandle handle, Field HostModes::*field, Value value) {
  return in_turn(handle, [&](MPEGContext& context) {
    context.modes.*field = value;
    return true;
  });
}

// The high half carries the sign and the low half is added without one. A high of 1 with a low of
// 5 gives 4294967301, and a high of -1 with a low of 4294967295 gives -1.
int32_t set_stamp(MivuHandle handle, bool (*setter)(MPEGContext&, int64_t), uint32_t low,
                  int32_t high) {
  return in_turn(handle,
                 [&](MPEGContext& context) { return setter(context, int64_t{high} << 32 | low); });
}

// A null count fails before the handle is looked up. A context without a delivery is no failure:
// it succeeds with a count of 0. No turn is taken, so a host can poll while a feeding call waits.
int32_t get_count(MivuHandle handle, uint32_t (*getter)(const FrameDelivery&), uint32_t* count) {
  return count && with_context(handle, [&](MPEGContext& context) {
           const auto delivery = share_delivery(context);
           *count = delivery ? getter(*delivery) : 0;
           return true;
         });
}

// The reference is dropped at once, so the answer holds only for the moment of the lookup.
int32_t is_registered(MivuHandle handle) { return registry_find(handle) != nullptr; }

// The try covers the whole body, so a failed allocation gives 0. So does registry_add when the
// next handle would be 0, and the new context is then destroyed.
MivuHandle create_context() noexcept try {
  return registry_add(std::make_unique<MPEGContext>());
} catch (const std::exception&) {
  return 0;
}

}  // namespace

// ---- Contexts

MivuHandle MIVU_CALL MivuCreateMPEGContext() {
  const FloatingPointGuard guard;
  const MivuHandle handle = create_context();
  if (handle == 0) std::fputs("create MPEG context failure", stdout);
  return handle;
}

// Takes no turn, since it must get through while a feeding call waits. registry_remove marks the
// context as deleted, and calls still queued for a turn then fail on that mark. Deleting the same
// handle twice gives 0 the second time, unless a new context has received the number: with 1, 2
// and 3 in use, deleting 3 makes 3 the next handle again.
uint8_t MIVU_CALL MivuDeleteMPEGContext(MivuHandle handle) {
  const FloatingPointGuard guard;  // for the AC-3 library, which goes with the context
  return registry_remove(handle);
}

// ---- Modes

int32_t MIVU_CALL MivuSetOutputMode(MivuHandle handle, uint32_t mode) {
  return set_mode(handle, &HostModes::output_mode, mode);
}

int32_t MIVU_CALL MivuSetEncoderMode(MivuHandle handle, uint32_t mode) {
  return set_mode(handle, &HostModes::encoder_mode, mode);
}

// Kept apart from encoder_mode, so neither call overwrites the other's value.
int32_t MIVU_CALL MivuSetEncoderModeEx(MivuHandle handle, uint32_t flags) {
  return set_mode(handle, &HostModes::extended_mode, flags);
}

// Unlike the other modes this one is stored without a turn, so the call returns even while a
// feeding call holds the turn, and also works from within one.
int32_t MIVU_CALL MivuSetInputMode(MivuHandle handle, uint32_t mode) {
  return with_context(handle, [&](MPEGContext& context) {
    context.modes.input_mode = mode;
    return true;
  });
}

int32_t MIVU_CALL MivuSetAudioFormat(MivuHandle handle, uint32_t format) {
  return set_mode(handle, &HostModes::audio_format, format);
}

// Both dimensions are stored in a single turn, so an open cannot meet a new width with an old
// height.
int32_t MIVU_CALL MivuSetFrameSize(MivuHandle handle, uint32_t width, uint32_t height) {
  return set_mode(handle, &HostModes::frame_size, FrameSize{width, height});
}

// Takes 1 to 65535 records; 0 and 65536 fail before the lookup. The output mode must already be
// the one for records. The limit is kept in the modes even without a delivery, and an existing
// delivery gets it at once.
int32_t MIVU_CALL MivuSetEncoderBufferSize(MivuHandle handle, uint32_t records) {
  if (records < 1 || records > std::numeric_limits<uint16_t>::max()) return MIVU_FAILURE;
  return in_turn(handle, [&](MPEGContext& context) {
    if (context.modes.output_mode != MIVU_OUTPUT_RECORDS) return false;
    context.modes.record_limit = records;
    if (context.delivery) set_encoder_buffer_size(*context.delivery, records);
    return true;
  });
}

int32_t MIVU_CALL MivuSetMinQuant(MivuHandle handle, uint32_t quantiser) {
  return set_mode(handle, &HostModes::min_quant, quantiser);
}

// The values are ignored, and the result tells only whether the handle is known.
int32_t MIVU_CALL MivuSetFirstColorTransferFlag(MivuHandle handle, uint32_t, uint32_t) {
  return is_registered(handle);
}

int32_t MIVU_CALL MivuImageFormat(uint32_t, uint32_t, uint32_t) { return MIVU_SUCCESS; }

int32_t MIVU_CALL MivuStopLock(MivuHandle handle) { return is_registered(handle); }

// ---- Opening

int32_t MIVU_CALL MivuOpenEncoder(MivuHandle handle, const StreamSelection* streams,
                                  const OpenSettings* settings) {
  if (!streams || !settings) return MIVU_FAILURE;
  return in_turn(handle,
                 [&](MPEGContext& context) { return open_encoder(context, streams, settings); });
}

// Needs an open video stream. The length is only written, never read, so the buffer must have room
// for the whole header.
int32_t MIVU_CALL MivuGetSeqHdr(MivuHandle handle, uint8_t* buffer, uint32_t* length) {
  return in_turn(handle, [&](MPEGContext& context) {
    if (!buffer || !length || !context.video) return false;
    *length = build_sequence_header(context.video->params, buffer);
    return true;
  });
}

// Works without an open audio stream too, by giving the format kept in last_audio_format.
int32_t MIVU_CALL MivuGetAudioFormat(MivuHandle handle, PcmFormatRecord* format, uint32_t* length) {
  return in_turn(handle, [&](MPEGContext& context) {
    if (!format || !length) return false;
    *format = context.audio ? get_audio_format(*context.audio) : context.last_audio_format;
    *length = sizeof *format;
    return true;
  });
}

void MIVU_CALL MivuGetStatus(MivuHandle handle, char* text) {
  if (text && is_registered(handle)) text[0] = '\0';
}

// ---- Feeding

int32_t MIVU_CALL MivuSetVideoPTS(MivuHandle handle, uint32_t low, int32_t high) {
  return set_stamp(handle, set_video_pts, low, high);
}

int32_t MIVU_CALL MivuSetAudioPTS(MivuHandle handle, uint32_t low, int32_t high) {
  return set_stamp(handle, set_audio_pts, low, high);
}

int32_t MIVU_CALL MivuSetLPCMPTS(MivuHandle handle, uint32_t low, int32_t high) {
  return set_stamp(handle, set_lpcm_pts, low, high);
}

int32_t MIVU_CALL MivuCompressVideoFrame(MivuHandle handle, const void* frame, uint32_t, uint32_t) {
  return in_turn(handle, [&](MPEGContext& context) {
    return compress_video_frame(context, static_cast<const uint8_t*>(frame));
  });
}

int32_t MIVU_CALL MivuCompressAudioFrame(MivuHandle handle, const AudioInput* input, uint32_t) {
  if (!input) return MIVU_FAILURE;
  return in_turn(handle, [&](MPEGContext& context) { return push_audio_frame(context, *input); });
}

// A negative length is refused before the cast, which would make it an enormous size. Zero passes
// as an empty packet.
int32_t MIVU_CALL MivuCompressAudioLPCM(MivuHandle handle, uint32_t, const void* samples,
                                        int32_t length) {
  if (!samples || length < 0) return MIVU_FAILURE;
  const std::span pcm(static_cast<const uint8_t*>(samples), static_cast<size_t>(length));
  return in_turn(handle, [&](MPEGContext& context) { return push_lpcm_packet(context, pcm); });
}

// No sample count is passed on, so the samples must cover all that push_ac3_frame reads.
int32_t MIVU_CALL MivuCompressAudioAC3(MivuHandle handle, uint32_t, const int16_t* samples,
                                       uint32_t) {
  if (!samples) return MIVU_FAILURE;
  return in_turn(handle, [&](MPEGContext& context) { return push_ac3_frame(context, samples); });
}

// Borrows the converter of the open video stream, and the turn keeps a frame being compressed from
// using it at the same time.
int32_t MIVU_CALL MivuConvertFrame(MivuHandle handle, uint8_t* const planes[3], const void* frame) {
  if (!planes || !planes[0] || !planes[1] || !planes[2] || !frame) return MIVU_FAILURE;
  return in_turn(handle, [&](MPEGContext& context) {
    if (!context.video) return false;
    convert_frame(context.video->converter, {planes[0], planes[1], planes[2]},
                  static_cast<const uint8_t*>(frame));
    return true;
  });
}

// ---- Ending

int32_t MIVU_CALL MivuFinishEncoder(MivuHandle handle) {
  // The first function ends the wait of the call in progress and the second does the work once the
  // turn is won. Only this ending lets the delivery finish; the other three abort it or one side
  // of it.
  return in_next_turn(handle, finish_delivery, finish_encoder);
}

int32_t MIVU_CALL MivuFinishVideo(MivuHandle handle) {
  return in_next_turn(handle, abort_video_delivery, finish_video);
}

int32_t MIVU_CALL MivuFinishAudio(MivuHandle handle) {
  return in_next_turn(handle, abort_audio_delivery, finish_audio);
}

int32_t MIVU_CALL MivuStopTranscode(MivuHandle handle) {
  return in_next_turn(handle, abort_delivery, stop_transcode);
}

// ---- Taking the output

int32_t MIVU_CALL MivuDoMplex(MivuHandle handle, MplexBuffer* buffer) {
  // Takes no turn and so can run beside a feeding call on another thread, but is refused inside a
  // call on the same thread that holds either lock.
  if (!buffer) return MIVU_FAILURE;
  const auto step = [&](MPEGContext& context) { return mux_step_locked(context, buffer); };
  return with_context(handle, step, MIVU_FAILURE, Nesting::refused);
}

int32_t MIVU_CALL MivuSourceRequirement(MivuHandle handle) {
  return with_context(handle, source_requirement_is_video, MIVU_FAILURE, Nesting::refused);
}

// Has its own result codes: an unusable record, an unknown handle or an exception gives
// MIVU_FRAME_ERROR, while a context without a delivery gives MIVU_FRAME_NONE. Being served when
// nested, it can be called from within a feeding call.
int32_t MIVU_CALL MivuGetFrameData(MivuHandle handle, FrameRecord* record) {
  if (!record || !record->payload || record->type > MIVU_WANT_AUDIO) return MIVU_FRAME_ERROR;
  const auto take = [&](MPEGContext& context) -> int32_t {
    const auto delivery = share_delivery(context);
    return delivery ? get_frame_data(*delivery, *record) : MIVU_FRAME_NONE;
  };
  return with_context(handle, take, MIVU_FRAME_ERROR);
}

// A flag of 0 gives 0 and leaves the count untouched.
int32_t MIVU_CALL MivuGetVideoNum(MivuHandle handle, uint32_t* count, uint32_t flag) {
  return flag && get_count(handle, get_video_num, count);
}

int32_t MIVU_CALL MivuGetAudioNum(MivuHandle handle, uint32_t* count, uint32_t flag) {
  return flag && get_count(handle, get_audio_num, count);
}

int32_t MIVU_CALL MivuGetVideoLeftNum(MivuHandle handle, uint32_t* count) {
  return get_count(handle, get_video_left_num, count);
}

int32_t MIVU_CALL MivuGetAudioLeftNum(MivuHandle handle, uint32_t* count) {
  return get_count(handle, get_audio_left_num, count);
}

// Fails outside the output mode for records. Both results are cleared first, so a context without
// a delivery reports that neither buffer is full.
int32_t MIVU_CALL MivuIsBufferFull(MivuHandle handle, uint32_t* audio_full, uint32_t* video_full) {
  return with_context(handle, [&](MPEGContext& context) {
    if (!audio_full || !video_full || context.modes.output_mode != MIVU_OUTPUT_RECORDS)
      return false;
    *audio_full = *video_full = 0;
    if (const auto delivery = share_delivery(context)) {
      is_buffer_full(*delivery, *audio_full, *video_full);
    }
    return true;
  });
}
