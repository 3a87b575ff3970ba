/*
 * Decides how each macroblock of a P or B picture is predicted, and records its type, vectors,
 * activity and distortion. For each macroblock, the activity is measured first, then a diamond
 * search finds a full-pel vector for each reference, which is refined to half pels if its SAD is
 * still high. The SADs are then weighed against each other and against intra coding. MotionSearch
 * carries vector data between pictures, and b_position selects the set for the current B picture.
 * Pictures must therefore be processed in coding order, with each B picture advancing the position
 * and each P picture resetting it.
 */
#include "motion/motion_estimation.h"

#include <algorithm>
#include <new>

#include "platform/messages.h"

namespace mivu {
namespace {

struct Refinement {
  int worthwhile_sad;     // a full-pel result above this is refined
  int halfpel_threshold;  // a half-pel result below this ends the refinement
};

// In a P picture a full-pel SAD of 256 is kept as it is, while 257 goes on to refinement.
constexpr Refinement kPRefinement = {256, 224};
constexpr Refinement kBRefinement = {512, 256};

// Interpolation is tried when both directions alone are worse than this.
constexpr int kInterpolationSad = 512;

// What an intra macroblock costs beyond its activity.
constexpr int kIntraPenalty = 512;

// A P macroblock takes a vector only when it gains more than this over none.
constexpr int kVectorPenalty = 50;

// A fixed distortion for repeated macroblocks, as nothing is measured for them.
constexpr int kRepeatedDistortion = 50;

// The try block covers the whole function, so a failed allocation is reported to the user and
// still reaches the caller as an exception.
std::vector<mvinfo> alloc_mvinfo(PictureGeometry geometry) try {
  return std::vector<mvinfo>(geometry.macroblocks());
} catch (const std::bad_alloc&) {
  error_box("malloc of mvinfo failed\n");
  throw;
}

// Column and row count macroblocks, while the offset counts samples from the start of the plane.
struct Place {
  int column;
  int row;
  int offset;  // of its first luma sample
};

// Runs the full-pel search and, where worthwhile, the half-pel refinement. The returned vector is
// in half pels and relative to the macroblock, whichever way the function ends.
SearchResult find_vector(MotionSearch& search, const SearchPlanes& planes, Place place,
                         Refinement refinement) {
  SearchResult found =
      search_diamond(search.kernels.sad16[0], planes, place.column, place.row, search.checked_grid);
  if (found.sad <= refinement.worthwhile_sad) return found;

  // The refinement works on positions in the picture, in half pels, so the vector is added to the
  // macroblock's own position. For column 3 the origin is 2 * 16 * 3 = 96, and a vector of -5
  // gives 91.
  const MotionVector origin = {2 * kMacroblockSize * place.column, 2 * kMacroblockSize * place.row};
  MotionVector position = {origin.x + found.vector.x, origin.y + found.vector.y};
  const int width = search.geometry.width();
  found.sad = search.kernels.refine_halfpel(planes.ref, planes.cur + place.offset, width, width,
                                            search.geometry.height(), position, found.sad,
                                            refinement.halfpel_threshold);
  // The refinement has moved `position`; taking the origin off again makes it a vector.
  found.vector = {position.x - origin.x, position.y - origin.y};
  return found;
}

// Leaves the vectors alone. Callers that need them set must do so themselves.
void choose(MacroblockInfo& info, unsigned mb_type, int distortion) {
  info.mb_type = mb_type;
  info.distortion = distortion;
}

void estimate_motion_p_mb(MotionSearch& search, const SearchPlanes& planes, Place place,
                          MacroblockInfo& info) {
  const SearchResult found = find_vector(search, planes, place, kPRefinement);
  // With an activity of 900, a SAD of 901 makes the macroblock intra with a distortion of 1412.
  // The vector keeps its old value then.
  if (found.sad > info.activity) return choose(info, kMbIntra, info.activity + kIntraPenalty);

  int zero_sad = found.zero_sad_cache;
  // The search may have met the zero vector on its way; its SAD is computed here only if it left
  // none.
  if (zero_sad == kNoSad) {
    const int stride = search.geometry.width();
    zero_sad = search.kernels.sad16[0](planes.ref + place.offset, stride, planes.cur + place.offset,
                                       stride, kMacroblockSize);
  }
  // With a zero-vector SAD of 400, a found SAD of 350 still gives no motion, and 349 takes the
  // vector.
  if (zero_sad - kVectorPenalty > found.sad && found.vector != MotionVector{}) {
    info.fwd_mv = found.vector;
    choose(info, kMbForward, found.sad);
  } else {
    info.fwd_mv = {};
    choose(info, kMbNoMotion, zero_sad);
  }
}

void estimate_motion_b_mb(MotionSearch& search, const SearchPlanes& forward,
                          const SearchPlanes& backward, Place place, MacroblockInfo& info) {
  const SearchResult fwd = find_vector(search, forward, place, kBRefinement);
  const SearchResult bwd = find_vector(search, backward, place, kBRefinement);
  // Stands for a mode that wasn't tried. It has to be above any real SAD, or the minimum below
  // would pick it.
  int interpolated_sad = kNoSad;
  if (fwd.sad > kInterpolationSad && bwd.sad > kInterpolationSad) {
    const int stride = search.geometry.width();
    // The kernel is chosen by the half-pel parts of both vectors, and the offsets move each
    // reference pointer to the block its vector points at.
    interpolated_sad = search.kernels.bi_sad16[half_pel_mode(fwd.vector, bwd.vector)](
        forward.ref + place.offset + sample_offset(fwd.vector, stride),
        backward.ref + place.offset + sample_offset(bwd.vector, stride), stride,
        forward.cur + place.offset, stride, kMacroblockSize);
  }

  const int best = std::min({fwd.sad, bwd.sad, interpolated_sad});
  const int intra_cost = info.activity + kIntraPenalty;
  // A tie with the intra cost stays inter.
  if (best > intra_cost) return choose(info, kMbIntra, intra_cost);
  // Both vectors are stored even when the type uses one, so the type must be consulted before
  // using them.
  info.fwd_mv = fwd.vector;
  info.bwd_mv = bwd.vector;
  // On equal SADs forward wins over backward, and either over interpolation.
  choose(info,
         best == fwd.sad   ? kMbForward
         : best == bwd.sad ? kMbBackward
                           : kMbInterpolated,
         best);
}

// Measures each macroblock's activity, and then has `estimate` decide on it.
template <class Estimate>
void for_each_macroblock(const MotionSearch& search, const uint8_t* cur,
                         std::span<MacroblockInfo> info, Estimate estimate) {
  // Records are in raster order, and `info` must hold one for every macroblock, as the iterator
  // isn't checked against its end.
  const int stride = search.geometry.width();
  auto record = info.begin();
  for (int row = 0; row < search.geometry.rows; ++row) {
    for (int column = 0; column < search.geometry.columns; ++column, ++record) {
      // With a stride of 352, row 2 and column 3 give (704 + 3) * 16 = 11312, which is 32 lines
      // and 48 samples.
      const int offset = (row * stride + column) * kMacroblockSize;
      // Must come before `estimate`, which compares its SADs with this activity.
      record->activity = search.kernels.activity16(cur + offset, stride);
      estimate(Place{column, row, offset}, *record);
      search.kernels.prefetch16(cur + offset + kMacroblockSize, stride);
    }
  }
}

}  // namespace

// The B sets are copies of mvinfo_p, which is declared before them and so is initialized first.
// There is one set per direction for each B picture between references: a distance of 3 gives two.
// The distance must be at least 1. The kernels are held by reference and must outlive the search.
MotionSearch::MotionSearch(const MotionKernels& motion_kernels, PictureGeometry picture_geometry,
                           int reference_distance)
    : kernels(motion_kernels),
      geometry(picture_geometry),
      mvinfo_p(alloc_mvinfo(geometry)),
      mvinfo_fwd(reference_distance - 1, mvinfo_p),
      mvinfo_bwd(reference_distance - 1, mvinfo_p) {}

// The attribute asks for the calls in the body to be inlined, so that the loop and the decision
// become one function.
[[gnu::flatten]] void estimate_motion_p_picture(MotionSearch& search,
                                                const MotionRangeEntry& ranges, const uint8_t* cur,
                                                const uint8_t* ref,
                                                std::span<MacroblockInfo> info) {
  const SearchPlanes planes = {cur, ref, search.geometry, ranges.forward.range, search.mvinfo_p};
  for_each_macroblock(search, cur, info, [&](Place place, MacroblockInfo& record) {
    estimate_motion_p_mb(search, planes, place, record);
  });
  // The next B picture is the first after this reference.
  search.b_position = 0;
}

// b_position must be below reference_distance - 1 on entry, since it indexes both vectors without
// a check.
[[gnu::flatten]] void estimate_motion_b_picture(MotionSearch& search,
                                                const MotionRangeEntry& ranges, const uint8_t* cur,
                                                const uint8_t* fwd_ref, const uint8_t* bwd_ref,
                                                std::span<MacroblockInfo> info) {
  const SearchPlanes forward = {cur, fwd_ref, search.geometry, ranges.forward.range,
                                search.mvinfo_fwd[search.b_position]};
  const SearchPlanes backward = {cur, bwd_ref, search.geometry, ranges.backward.range,
                                 search.mvinfo_bwd[search.b_position]};
  for_each_macroblock(search, cur, info, [&](Place place, MacroblockInfo& record) {
    estimate_motion_b_mb(search, forward, backward, place, record);
  });
  ++search.b_position;
}

// The first B picture after a reference repeats the forward one, and later ones the backward. The
// activity isn't written. The position still advances, so that a following B picture uses its own
// set.
void repeat_reference_in_b_picture(MotionSearch& search, std::span<MacroblockInfo> info) {
  for (MacroblockInfo& record : info) {
    record.fwd_mv = record.bwd_mv = {};
    choose(record, search.b_position == 0 ? kMbForward : kMbBackward, kRepeatedDistortion);
  }
  ++search.b_position;
}

}  // namespace mivu
