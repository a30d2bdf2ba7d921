// One-dimensional definite integrals of smooth integrands that may fail.
//
//   integrate(f, a, b) = ∫_a^b f(x) dx
//
// [a, b] is cut into 32 equal panels; each panel gets a Simpson estimate
//
//   S = (hi - lo)(f(lo) + 4 f(mid) + f(hi))/6
//
// and is refined by adaptive Simpson bisection (at most 24 levels below the
// panel) until the Richardson difference delta = left + right - whole meets
// 15·tol ≥ |delta|; the accepted value is left + right + delta/15. Each panel
// starts with tol = (1e-10|S| + 1e-10)/32 and halves it per level. Reaching
// the depth limit is not an error: the estimate at depth 0 is accepted.
//
// An integrand is any callable double -> EosResult (or double). An error it
// returns ends the integration at once, unchanged; a non-finite value, partial
// sum or result is NonFiniteResult. Swapped bounds integrate backwards
// (-∫_b^a) and equal bounds give exactly 0 without calling f.
//
// Nothing allocates: the refinement recurses on the stack, at most 24 deep.
// A smooth integrand costs 32 panels × 5 evaluations = 160 calls.
//
// integrate_batched computes the same integral from an integrand that
// evaluates many points at once (a loop the compiler vectorises). It walks
// the same refinement tree level by level instead of depth first: first the
// three points of all 32 panels, then the two new points of every interval
// still refining, one level at a time. The integrand values, the Simpson
// arithmetic and the order of every sum are those of the recursion (a split
// interval is its left result plus its right result, the panels are summed
// in order), so the result is the recursive one to the bit. The tree is kept
// in fixed arrays on the stack; a tree that outgrows them, and any
// non-finite value, sends the integral to the recursive path, which then
// yields the same value or the precise error.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <optional>
#include <type_traits>

#include "error/eos_error.hpp"
#include "numeric/vector_clones.hpp"

namespace quorvel::quadrature {

inline constexpr int kPanels = 32;
inline constexpr double kPanelFraction = 0.03125;  // 1/kPanels
inline constexpr int kMaxDepth = 24;
inline constexpr double kTolerance = 1e-10;

namespace detail {

// f(x) as an EosResult: the integrand's own error, or NonFiniteResult.
template <class F>
EosResult evaluate_integrand(F& f, double x) noexcept {
  if constexpr (std::is_same_v<std::remove_cvref_t<std::invoke_result_t<F&, double>>, EosResult>) {
    const EosResult r = f(x);
    if (!r) return r;
    return guard(*r);
  } else {
    return guard(static_cast<double>(f(x)));
  }
}

}  // namespace detail

// Refines the Simpson estimate `whole` of [lo, hi] (with f(lo), f(mid), f(hi)
// already known) by halving, `depth` more levels at most.
template <class F>
EosResult adaptive_simpson(F& f, int depth, double lo, double hi, double f_lo, double f_mid, double f_hi,
                           double whole, double tol) noexcept {
  const double mid = lo + (hi - lo) * 0.5;
  const double lm = lo + (mid - lo) * 0.5;
  const double rm = mid + (hi - mid) * 0.5;
  const EosResult f_lm = detail::evaluate_integrand(f, lm);
  if (!f_lm) return f_lm;
  const EosResult f_rm = detail::evaluate_integrand(f, rm);
  if (!f_rm) return f_rm;
  const double left = (mid - lo) * (f_lo + 4.0 * *f_lm + f_mid) / 6.0;
  const double right = (hi - mid) * (f_mid + 4.0 * *f_rm + f_hi) / 6.0;
  const double delta = left + right - whole;
  if (15.0 * tol >= std::fabs(delta) || depth == 0) return guard(left + right + delta / 15.0);
  const EosResult left_refined = adaptive_simpson(f, depth - 1, lo, mid, f_lo, *f_lm, f_mid, left, tol / 2.0);
  if (!left_refined) return left_refined;
  const EosResult right_refined = adaptive_simpson(f, depth - 1, mid, hi, f_mid, *f_rm, f_hi, right, tol / 2.0);
  if (!right_refined) return right_refined;
  return guard(*left_refined + *right_refined);
}

// ∫_a^b f(x) dx.
template <class F>
EosResult integrate(F&& f, double a, double b) noexcept {
  if (!is_finite(a) || !is_finite(b))
    return std::unexpected(EosError::invalid_state("integration bounds", msg::finite));
  if (a == b) return 0.0;
  if (a > b) {
    const EosResult swapped = integrate(f, b, a);
    if (!swapped) return swapped;
    return -*swapped;
  }
  const double w = (b - a) * kPanelFraction;
  double sum = 0.0;
  for (int i = 0; i < kPanels; ++i) {
    const double lo = a + i * w;
    const double hi = i == kPanels - 1 ? b : lo + w;
    const double mid = lo + (hi - lo) * 0.5;
    const EosResult f_lo = detail::evaluate_integrand(f, lo);
    if (!f_lo) return f_lo;
    const EosResult f_mid = detail::evaluate_integrand(f, mid);
    if (!f_mid) return f_mid;
    const EosResult f_hi = detail::evaluate_integrand(f, hi);
    if (!f_hi) return f_hi;
    const double whole = (hi - lo) * (*f_lo + 4.0 * *f_mid + *f_hi) / 6.0;
    const double tol = (kTolerance * std::fabs(whole) + kTolerance) * kPanelFraction;
    const EosResult panel = adaptive_simpson(f, kMaxDepth, lo, hi, *f_lo, *f_mid, *f_hi, whole, tol);
    if (!panel) return panel;
    sum += *panel;
  }
  return guard(sum);
}

// An integrand that evaluates a batch: y[i] = f(x[i]) for i < n. It cannot
// fail; a non-finite value is reported as NonFiniteResult.
template <class B>
concept BatchIntegrand = requires(const B& batch, const double* x, double* y, std::size_t n) { batch(x, y, n); };

namespace detail {

inline constexpr int kTreeCapacity = 2048;      // intervals in the whole refinement tree
inline constexpr int kFrontierCapacity = 512;   // intervals refining at one level

inline bool all_finite(const double* y, std::size_t n) noexcept {
  unsigned bad = 0;
  for (std::size_t i = 0; i < n; ++i) bad |= static_cast<unsigned>(!(std::fabs(y[i]) <= DBL_MAX));
  return bad == 0;
}

// Intervals of one refinement level, with what the recursion passes down.
struct Frontier {
  double lo[kFrontierCapacity], hi[kFrontierCapacity];
  double f_lo[kFrontierCapacity], f_mid[kFrontierCapacity], f_hi[kFrontierCapacity];
  double whole[kFrontierCapacity], tol[kFrontierCapacity];
  int node[kFrontierCapacity];  // the interval's place in the tree
  int size = 0;
};

// ∫_a^b for a < b, both finite, by levels; nullopt when the tree does not
// fit or a value is not finite.
template <class B>
QUORVEL_VECTOR_CLONES std::optional<double> integrate_by_levels(const B& batch, double a, double b) noexcept {
  // Tree of intervals: a leaf holds its accepted value, a split interval the
  // index of its left child (the right one follows). Children always come
  // after their parent.
  double value[kTreeCapacity];
  int child[kTreeCapacity];
  Frontier frontiers[2];
  double mid[kFrontierCapacity], x_left[kFrontierCapacity], x_right[kFrontierCapacity];
  double f_left[kFrontierCapacity], f_right[kFrontierCapacity];
  double halves_left[kFrontierCapacity], halves_right[kFrontierCapacity];
  double deltas[kFrontierCapacity], accepted[kFrontierCapacity];

  // The 32 panels, each with its own three points.
  {
    double x[3 * kPanels], y[3 * kPanels];
    const double w = (b - a) * kPanelFraction;
    for (int i = 0; i < kPanels; ++i) {
      const double lo = a + i * w;
      const double hi = i == kPanels - 1 ? b : lo + w;
      x[3 * i] = lo;
      x[3 * i + 1] = lo + (hi - lo) * 0.5;
      x[3 * i + 2] = hi;
    }
    batch(x, y, 3 * kPanels);
    if (!all_finite(y, 3 * kPanels)) return std::nullopt;
    Frontier& f = frontiers[0];
    for (int i = 0; i < kPanels; ++i) {
      const double lo = x[3 * i], hi = x[3 * i + 2];
      f.lo[i] = lo, f.hi[i] = hi;
      f.f_lo[i] = y[3 * i], f.f_mid[i] = y[3 * i + 1], f.f_hi[i] = y[3 * i + 2];
      f.whole[i] = (hi - lo) * (f.f_lo[i] + 4.0 * f.f_mid[i] + f.f_hi[i]) / 6.0;
      f.tol[i] = (kTolerance * std::fabs(f.whole[i]) + kTolerance) * kPanelFraction;
      f.node[i] = i;
    }
    f.size = kPanels;
  }
  int tree_size = kPanels;

  for (int depth = kMaxDepth, level = 0; frontiers[level & 1].size > 0; --depth, ++level) {
    const Frontier& f = frontiers[level & 1];
    Frontier& next = frontiers[(level + 1) & 1];
    const int n = f.size;
    for (int j = 0; j < n; ++j) {
      mid[j] = f.lo[j] + (f.hi[j] - f.lo[j]) * 0.5;
      x_left[j] = f.lo[j] + (mid[j] - f.lo[j]) * 0.5;
      x_right[j] = mid[j] + (f.hi[j] - mid[j]) * 0.5;
    }
    batch(x_left, f_left, static_cast<std::size_t>(n));
    batch(x_right, f_right, static_cast<std::size_t>(n));
    if (!all_finite(f_left, static_cast<std::size_t>(n)) || !all_finite(f_right, static_cast<std::size_t>(n)))
      return std::nullopt;
    // The Simpson arithmetic of every interval at once (vector lanes), then
    // the decisions one by one.
    for (int j = 0; j < n; ++j) {
      const double left = (mid[j] - f.lo[j]) * (f.f_lo[j] + 4.0 * f_left[j] + f.f_mid[j]) / 6.0;
      const double right = (f.hi[j] - mid[j]) * (f.f_mid[j] + 4.0 * f_right[j] + f.f_hi[j]) / 6.0;
      const double delta = left + right - f.whole[j];
      halves_left[j] = left;
      halves_right[j] = right;
      deltas[j] = delta;
      accepted[j] = left + right + delta / 15.0;
    }
    next.size = 0;
    for (int j = 0; j < n; ++j) {
      const int node = f.node[j];
      if (15.0 * f.tol[j] >= std::fabs(deltas[j]) || depth == 0) {
        value[node] = accepted[j];
        child[node] = -1;
        continue;
      }
      const double left = halves_left[j], right = halves_right[j];
      if (tree_size + 2 > kTreeCapacity || next.size + 2 > kFrontierCapacity) return std::nullopt;
      child[node] = tree_size;
      const double tol = f.tol[j] / 2.0;
      int k = next.size;
      next.lo[k] = f.lo[j], next.hi[k] = mid[j];
      next.f_lo[k] = f.f_lo[j], next.f_mid[k] = f_left[j], next.f_hi[k] = f.f_mid[j];
      next.whole[k] = left, next.tol[k] = tol, next.node[k] = tree_size;
      ++k;
      next.lo[k] = mid[j], next.hi[k] = f.hi[j];
      next.f_lo[k] = f.f_mid[j], next.f_mid[k] = f_right[j], next.f_hi[k] = f.f_hi[j];
      next.whole[k] = right, next.tol[k] = tol, next.node[k] = tree_size + 1;
      next.size = k + 1;
      tree_size += 2;
    }
  }

  // Children before parents: each split interval is its left plus its right.
  for (int node = tree_size - 1; node >= 0; --node) {
    if (child[node] >= 0) value[node] = value[child[node]] + value[child[node] + 1];
    if (!(std::fabs(value[node]) <= DBL_MAX)) return std::nullopt;
  }
  double sum = 0.0;
  for (int i = 0; i < kPanels; ++i) sum += value[i];
  if (!(std::fabs(sum) <= DBL_MAX)) return std::nullopt;
  return sum;
}

}  // namespace detail

// ∫_a^b f(x) dx from a batch integrand: the value of integrate to the bit.
template <BatchIntegrand B>
EosResult integrate_batched(const B& batch, double a, double b) noexcept {
  if (!is_finite(a) || !is_finite(b))
    return std::unexpected(EosError::invalid_state("integration bounds", msg::finite));
  if (a == b) return 0.0;
  if (a > b) {
    const EosResult swapped = integrate_batched(batch, b, a);
    if (!swapped) return swapped;
    return -*swapped;
  }
  if (const std::optional<double> sum = detail::integrate_by_levels(batch, a, b)) return *sum;
  return integrate(
      [&batch](double x) {
        double y;
        batch(&x, &y, 1);
        return y;
      },
      a, b);
}

}  // namespace quorvel::quadrature
