/*
 * Checks the constexpr count and index helpers of StructuredLayout, their rejection of zero counts
 * and of size_t overflow, and how a compact Jacobian expands to dense columns.
 */
#include "fit/structured_layout.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace quorvel::fit {
namespace {

constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();

TEST(StructuredLayout, CountsAndIndices) {
  constexpr StructuredLayout s{3, 5, 2};
  // n = G + P * L = 3 + 10.
  static_assert(parameter_count(s) == 13u);
  // m = P * (L + 1) = 5 * 3.
  static_assert(residual_count(s) == 15u);
  // Latent a of point p sits at G + a * P + p = 12.
  static_assert(latent_index(s, 1, 4) == 3 + 5 + 4);
  static_assert(jacobian_width(13, s) == 5u);
  static_assert(jacobian_width(13, std::nullopt) == 13u);
  EXPECT_TRUE(layout_matches_parameters(s, 13));
  EXPECT_FALSE(layout_matches_parameters(s, 12));
}

TEST(StructuredLayout, ZeroCountsAndOverflowNeverMatch) {
  struct Case {
    StructuredLayout layout;
    std::size_t n;
  };
  const Case cases[] = {
      {{0, 5, 2}, 10}, {{3, 0, 2}, 3}, {{3, 5, 0}, 3},
      // P L wraps around to G's complement: 2^63 * 2 + 2 = 2 mod 2^64.
      {{2, std::size_t{1} << 63, 2}, 2},
      {{1, 2, kMax}, 1},
      {{kMax, 1, 1}, 0},
  };
  for (const Case& c : cases) EXPECT_FALSE(layout_matches_parameters(c.layout, c.n));
  // 2 * (kMax + 1) wraps, so the count is empty.
  EXPECT_FALSE(residual_count(StructuredLayout{1, 2, kMax}).has_value());
}

TEST(StructuredLayout, ExpansionPlacesLatentDerivativesInTheirPointsColumns) {
  const StructuredLayout s{1, 2, 1};  // n = 3, m = 4, width 2
  const std::vector<double> compact{10, 1, 20, 2, 30, 3, 40, 4};
  // Row r goes with point r % P, and its latent value lands in column G + p; the other point's
  // latent column is 0.
  EXPECT_EQ(expand_structured_jacobian(compact, s),
            (std::vector<double>{10, 1, 0, 20, 0, 2, 30, 3, 0, 40, 0, 4}));
}

}  // namespace
}  // namespace quorvel::fit
