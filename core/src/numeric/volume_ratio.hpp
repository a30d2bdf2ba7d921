// Differences from the reference state that keep their digits near it.
//
// Near V = V0 a ratio such as V/V0 rounds to within an ulp of 1, and any
// quantity that vanishes at V0 (1 - x, x^2 - 1, ln(V0/V)) computed from that
// rounded ratio keeps only the digits that survived the rounding: at
// V = V0 (1 + 1e-8) about half of them. Between V0/2 and 2 V0, however, the
// difference V0 - V is exact (Sterbenz), so r - 1 = (V0 - V)/V carries one
// rounding only, and the quantities below are formed from it:
//
//   x^3 = r:  x - 1 = (r - 1)/(x^2 + x + 1)
//   ln r      = log1p(r - 1)
//
// Outside that window nothing cancels and the plain forms are used, so far
// from V0 the results are those of the plain formulas bit for bit. All
// functions are branch-free (selects), so loops over them still vectorise.
#pragma once

#include <cmath>

#include "numeric/cube_root.hpp"

namespace quorvel {

// The ratio r = a/b lies in the window where a - b is exact.
inline bool near_one(double r) noexcept { return (r > 0.5) & (r < 2.0); }

struct CubeRootOfRatio {
  double x;            // (a/b)^(1/3)
  double x_minus_one;  // x - 1, accurate near a = b
  bool near;           // a/b within the window, x_minus_one from a - b
};

// (a/b)^(1/3) and x - 1 for positive a and b.
inline CubeRootOfRatio cube_root_of_ratio(double a, double b) noexcept {
  const double r = a / b;
  const double x = cube_root(r);
  const bool near = near_one(r);
  const double accurate = ((a - b) / b) / ((x * x + x) + 1.0);
  return {x, near ? accurate : x - 1.0, near};
}

// ln(a/b) for positive a and b, accurate near a = b.
inline double log_of_ratio(double a, double b) noexcept {
  const double r = a / b;
  return near_one(r) ? std::log1p((a - b) / b) : std::log(r);
}

}  // namespace quorvel
