#include "numeric/exponential_minus_one.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace quorvel {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Error of r against e^x - 1 in units of the last place of the exact value.
double ulp_error(double r, double x) {
  const long double exact = std::expm1(static_cast<long double>(x));
  const double nearest = std::fabs(static_cast<double>(exact));
  double ulp = std::nextafter(nearest, inf) - nearest;
  if (nearest < std::numeric_limits<double>::min()) ulp = std::numeric_limits<double>::denorm_min();
  return static_cast<double>(std::fabs(static_cast<long double>(r) - exact) / ulp);
}

TEST(ExponentialMinusOne, WithinOneUlpOnEveryScale) {
  // Each scale exercises another reduction: k = 0 (|x| < 0.35), small k where
  // 2^k - 1 is exact, large k where it rounds, and the saturation ends.
  std::mt19937_64 rng(5);
  for (const double scale : {1e-300, 1e-12, 1e-3, 0.35, 1.0, 5.0, 40.0, 160.0, 709.7}) {
    std::uniform_real_distribution<double> uniform(-scale, scale);
    double worst = 0.0, worst_x = 0.0;
    for (int i = 0; i < 200000; ++i) {
      const double x = uniform(rng);
      const double e = ulp_error(exponential_minus_one(x), x);
      if (e > worst) worst = e, worst_x = x;
    }
    EXPECT_LT(worst, 1.0) << "scale " << scale << " worst at " << worst_x;
  }
}

TEST(ExponentialMinusOne, ReductionBoundaries) {
  // Around k ln 2 ± ln 2 / 2, where k changes, and around the k at which
  // 2^k - 1 stops being exact.
  for (int k = -60; k <= 60; ++k) {
    for (const double offset : {-0.3465735902799727, -1e-9, 0.0, 1e-9, 0.3465735902799726}) {
      const double x = k * 0.6931471805599453 + offset;
      EXPECT_LT(ulp_error(exponential_minus_one(x), x), 1.0) << x;
    }
  }
}

TEST(ExponentialMinusOne, SpecialValues) {
  struct Case {
    double x, expected;
  };
  const double denorm = std::numeric_limits<double>::denorm_min();
  for (const Case c : {Case{0.0, 0.0}, Case{1e-300, 1e-300}, Case{-1e-300, -1e-300}, Case{denorm, denorm},
                       Case{1e-310, 1e-310}, Case{inf, inf}, Case{-inf, -1.0}, Case{709.79, inf},
                       Case{1e300, inf}, Case{-38.0, -1.0}, Case{-1e300, -1.0}}) {
    EXPECT_EQ(exponential_minus_one(c.x), c.expected) << c.x;
  }
  EXPECT_TRUE(std::signbit(exponential_minus_one(-0.0)));
  EXPECT_TRUE(std::isnan(exponential_minus_one(std::numeric_limits<double>::quiet_NaN())));
  // The largest finite results agree with the library.
  EXPECT_EQ(exponential_minus_one(709.782712893384), std::expm1(709.782712893384));
  EXPECT_EQ(exponential_minus_one(709.5), std::expm1(709.5));
}

}  // namespace
}  // namespace quorvel
