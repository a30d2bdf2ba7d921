// Branch-free e^x - 1, within one unit in the last place over the whole
// range (0.92 measured against a long-double reference; glibc: 0.82).
//
// With k = round(x / ln 2) and r = x - k ln 2 (|r| below 0.35),
//
//   e^x - 1 = (2^k - 1) + 2^k r + 2^k (e^r - 1 - r)
//
// r is reduced as in `exponential` (Cody-Waite, ln 2 in two parts) and its
// own rounding error c is carried along; e^r - 1 - r = r^2 q(r) + c (1 + r)
// with the degree-12 Taylor polynomial q (r^2 q accurate to 1e-19 on
// |r| < 0.35).
// The two large terms are added exactly (a Fast2Sum whose error term joins
// the small ones), so the result is rounded essentially once. For k = 0 this
// is x + x^2 q(x): tiny and subnormal arguments return themselves.
//
// 2^k - 1 is exact for |k| <= 53; beyond that it rounds (to -1 or to 2^k)
// and its rounding error joins the small terms as well. Large arguments saturate to
// infinity and -1, NaN returns itself.
//
// Like cube_root and exponential, the code has no branches, so a loop of them
// vectorises and gives bit for bit the scalar result. (glibc's expm1 is not
// vectorised and costs about 20 ns a call.)
#pragma once

#include <algorithm>

#include "numeric/exponential.hpp"

namespace quorvel {

inline double exponential_minus_one(double x) noexcept {
  // e^-64 is far below half an ulp of 1; 710 is past the overflow threshold.
  const double xc = std::min(std::max(x, -64.0), 710.0);
  const double k = (xc * detail::kInvLn2 + detail::kRoundShift) - detail::kRoundShift;
  const double high = xc - k * detail::kLn2High;  // exact
  const double low = k * detail::kLn2Low;
  const double r = high - low;
  const double c = (high - r) - low;  // r + c = high - low to within 2^-104 r

  double q = 1.0 / 87178291200.0;  // 1/14!
  q = q * r + 1.0 / 6227020800.0;
  q = q * r + 1.0 / 479001600.0;
  q = q * r + 1.0 / 39916800.0;
  q = q * r + 1.0 / 3628800.0;
  q = q * r + 1.0 / 362880.0;
  q = q * r + 1.0 / 40320.0;
  q = q * r + 1.0 / 5040.0;
  q = q * r + 1.0 / 720.0;
  q = q * r + 1.0 / 120.0;
  q = q * r + 1.0 / 24.0;
  q = q * r + 1.0 / 6.0;
  q = q * r + 0.5;
  const double tail = r * r * q + c * (1.0 + r);  // e^(r + c) - 1 - r

  // 2^k for k up to 1023; the one larger k (x in [709.4, 710]) is finished by
  // a final doubling, which overflows exactly when e^x - 1 does.
  const double kc = std::min(k, 1023.0);
  const double scale = detail::power_of_two(kc);
  const double extra = detail::power_of_two(k - kc);
  const double a = scale - 1.0;
  // The rounding error of a: 2^k for k < -53 (a = -1), -1 for k > 53 (a = 2^k),
  // else 0.
  const double a_error = (scale - (a + 1.0)) + ((scale - a) - 1.0);
  const double b = scale * r;
  const double s = a + b;  // |a| >= |b| whenever a != 0: Fast2Sum
  const double s_error = b - (s - a);
  const double result = (s + (s_error + a_error + scale * tail)) * extra;
  // NaN returns itself, and -0 keeps its sign.
  return (x != x) | (x == 0.0) ? x + x : result;
}

}  // namespace quorvel
