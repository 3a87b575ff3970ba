/*
 * Finds a full-pel motion vector for a macroblock by measuring the vectors of its neighbours and
 * then walking downhill from the best in diamond-shaped steps. The result overwrites the
 * macroblock's own record, which until then holds the vector of an earlier picture, so macroblocks
 * have to be searched row by row from the left. The grid of checked vectors is shared between
 * searches, and each run hands it back clear.
 */
#include "motion/diamond_search.h"

#include <algorithm>
#include <cstdlib>

namespace mivu {
namespace {

// Less than an average error of one per pel, over the 256 pels of a macroblock.
constexpr int kGoodPredictorSad = 256;
constexpr int kZeroVectorBonus = 128;

// A candidate as good as the best neighbour, within these bounds, spares the descent.
constexpr int kMinStopSad = 512;
constexpr int kMaxStopSad = 1024;

// The large diamond is for fast motion that the neighbours neither agree on nor predict well.
constexpr int kLargeDiamondMotion = 4;
constexpr int kLargeDiamondSad = 1280;

// The zero vector still takes part in the median, while the highest SAD keeps this entry from
// being the least.
constexpr mvinfo kMissingNeighbour = {{0, 0}, kNoSad};

struct DiamondPoint {
  int dx;
  int dy;
  int next;  // where the pass after a move to this point starts
};

// Points run round the centre in order, so those still new after a move are consecutive. After a
// move to {1, 0} the next pass starts at 0 and takes {0, 1}, {1, 0} and {0, -1}; the skipped {-1,
// 0} is the old centre.
constexpr DiamondPoint kSmallDiamond[] = {{0, 1, 3}, {1, 0, 0}, {0, -1, 1}, {-1, 0, 2}};
// A move to {2, 0} leaves five new points, from index 0 to 4. A move to {1, 1} leaves three, from
// 0 to 2; the others were measured around the old centre.
constexpr DiamondPoint kLargeDiamond[] = {{0, 2, 6},  {1, 1, 0},   {2, 0, 0},  {1, -1, 2},
                                          {0, -2, 2}, {-1, -1, 4}, {-2, 0, 4}, {-1, 1, 6}};

// For 3, 9 and 5: the lesser of the first two is 3, the greater capped by the third is 5, and the
// larger of these is 5.
int median(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

struct Neighbours {
  mvinfo left;
  mvinfo above;
  mvinfo above_right;
  mvinfo colocated;

  // Compares vectors only, so missing neighbours agree with ones that stand still.
  bool uniform() const { return left.vector == above.vector && left.vector == above_right.vector; }

  MotionVector predictor() const {
    return {median(left.vector.x, above.vector.x, above_right.vector.x),
            median(left.vector.y, above.vector.y, above_right.vector.y)};
  }

  // The picture's first macroblock has none, and expects little error.
  int least_sad() const {
    const int least = std::min({left.sad, above.sad, above_right.sad});
    return least == kNoSad ? 0 : least;
  }
};

// The records have no border, so the column and row tests keep the offsets inside the array. The
// colocated entry is copied before the search replaces it.
Neighbours neighbours_of(const mvinfo* record, int column, int row, int columns) {
  return {.left = column > 0 ? record[-1] : kMissingNeighbour,
          .above = row > 0 ? record[-columns] : kMissingNeighbour,
          .above_right = row > 0 && column < columns - 1 ? record[1 - columns] : kMissingNeighbour,
          .colocated = *record};
}

// The search of one macroblock. Of equal candidates the earlier wins.
class Search {
 public:
  // The bounds keep the reference block inside the picture. At x = 16, with a range of 32 and a
  // width of 352, vectors run from -16 to 32 across.
  Search(MotionKernels::Sad sad16, const SearchPlanes& planes, int x, int y, CheckedGrid& grid)
      : sad16_(sad16),
        stride_(planes.geometry.width()),
        cur_(planes.cur + y * stride_ + x),
        ref_(planes.ref + y * stride_ + x),
        min_{-std::min(planes.range.x, x), -std::min(planes.range.y, y)},
        max_{std::min(planes.range.x, planes.geometry.width() - kMacroblockSize - x),
             std::min(planes.range.y, planes.geometry.height() - kMacroblockSize - y)},
        checked_(grid) {}

  void run(const Neighbours& around) {
    const MotionVector predictor = around.predictor();
    const bool repeats = predictor == around.colocated.vector;
    if (inside(predictor)) {
      best = {predictor, sad(predictor)};
      // Nothing is marked in the grid yet, so returning here leaves it clear.
      if (best.sad < kGoodPredictorSad || (repeats && best.sad < around.colocated.sad)) return;
      checked_[predictor] = true;
    }

    const MotionVector candidates[] = {around.left.vector, around.above.vector,
                                       around.above_right.vector, around.colocated.vector};
    // Equal candidates are measured once, since the first one marks the grid.
    for (const MotionVector candidate : candidates) try_candidate(candidate);
    try_zero_vector();

    // A least neighbour SAD of 300 gives 512, 800 stays 800, and 2000 gives 1024.
    const int stop_sad = std::clamp(around.least_sad(), kMinStopSad, kMaxStopSad);
    if (best.sad >= stop_sad && best.sad >= around.colocated.sad) {
      descend(around, predictor, repeats);
    }

    // Clears just the marks that this run can have set, instead of the whole grid. Points of the
    // diamonds are never marked, so a new kind of candidate must be added here too.
    for (const MotionVector candidate : candidates) checked_[candidate] = false;
    checked_[predictor] = checked_[{0, 0}] = false;
  }

  mvinfo best = {{0, 0}, kNoSad};
  // Filled only by try_zero_vector, so it stays at kNoSad after an early return or when the
  // predictor or a candidate was already zero.
  int zero_sad_cache = kNoSad;

 private:
  bool inside(MotionVector v) const {
    return v.x >= min_.x && v.x <= max_.x && v.y >= min_.y && v.y <= max_.y;
  }

  int sad(MotionVector v) const {
    return sad16_(ref_ + v.y * stride_ + v.x, stride_, cur_, stride_, kMacroblockSize);
  }

  // The range test comes first because a point outside it may have no place in the grid.
  bool is_new(MotionVector v) const { return inside(v) && !checked_[v]; }

  bool improves(MotionVector v) {
    const int measured = sad(v);
    if (measured >= best.sad) return false;
    best = {v, measured};
    return true;
  }

  void try_candidate(MotionVector v) {
    if (!is_new(v)) return;
    checked_[v] = true;
    improves(v);
  }

  void try_zero_vector() {
    constexpr MotionVector kZero;
    if (checked_[kZero]) return;
    checked_[kZero] = true;
    zero_sad_cache = sad(kZero);
    // The bonus counts only after the plain SAD has won. A zero vector measured at 900 is kept as
    // 772, and a diamond point must then get below 772 to replace it.
    if (zero_sad_cache < best.sad) best = {kZero, zero_sad_cache - kZeroVectorBonus};
  }

  // Tests `count` points around the best vector. Returns the one that it moved to, or null.
  template <size_t size>
  const DiamondPoint* pass(const DiamondPoint (&pattern)[size], size_t first = 0,
                           size_t count = size) {
    // A copy, because the best vector can change during the pass while the offsets belong to the
    // old centre.
    const MotionVector centre = best.vector;
    const DiamondPoint* move = nullptr;
    for (size_t i = first; i < first + count; ++i) {
      // Wraps round the pattern: five points from index 6 are 6, 7, 0, 1 and 2.
      const DiamondPoint& point = pattern[i % size];
      const MotionVector v = {centre.x + point.dx, centre.y + point.dy};
      if (is_new(v) && improves(v)) move = &point;
    }
    return move;
  }

  // After a move, only the three or five points that lie ahead are new.
  void descend(const Neighbours& around, MotionVector predictor, bool repeats) {
    if (around.uniform() && repeats) {
      pass(kSmallDiamond);
    } else if (!around.uniform() && around.least_sad() >= kLargeDiamondSad &&
               std::abs(predictor.x) + std::abs(predictor.y) >= kLargeDiamondMotion) {
      // Ends because each move strictly lowers the SAD.
      for (const DiamondPoint* move = pass(kLargeDiamond); move;) {
        const bool straight = move->dx == 0 || move->dy == 0;
        move = pass(kLargeDiamond, move->next, straight ? 5 : 3);
      }
      // Tries the four direct neighbours, which the large pattern steps over.
      pass(kSmallDiamond);
    } else {
      for (const DiamondPoint* move = pass(kSmallDiamond); move;) {
        move = pass(kSmallDiamond, move->next, 3);
      }
    }
  }

  const MotionKernels::Sad sad16_;
  const int stride_;
  const uint8_t* const cur_;
  const uint8_t* const ref_;
  const MotionVector min_;
  const MotionVector max_;
  CheckedGrid& checked_;
};

}  // namespace

SearchResult search_diamond(MotionKernels::Sad sad16, const SearchPlanes& planes, int column,
                            int row, CheckedGrid& checked_grid) {
  // A reference, so that the result lands in the array for the macroblocks to the right and below.
  mvinfo& record = planes.active_mvinfo[row * planes.geometry.columns + column];
  Search search(sad16, planes, column * kMacroblockSize, row * kMacroblockSize, checked_grid);
  search.run(neighbours_of(&record, column, row, planes.geometry.columns));
  record = search.best;
  // Doubling turns full pels into half-pels: {3, -2} becomes {6, -4}. The SAD goes out with any
  // zero-vector bonus still taken off.
  return {{2 * record.vector.x, 2 * record.vector.y}, record.sad, search.zero_sad_cache};
}

}  // namespace mivu
