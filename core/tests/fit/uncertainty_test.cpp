/*
 * Tests two uncertainty routines, both of which return FitExpected and report bad input as
 * InvalidInput with fixed messages. propagate_linear_uncertainty applies the delta method: J C Jᵀ
 * for an m x n Jacobian J, with state variances added on the diagonal and validation done in a
 * fixed order. summarize_monte_carlo reduces row-major samples to interpolated percentile bounds,
 * sample standard errors and an optional covariance.
 */
#include "fit/uncertainty.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

namespace quorvel::fit {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

template <class T>
::testing::AssertionResult is_invalid_input(const FitExpected<T>& r, std::string_view message) {
  if (r) return ::testing::AssertionFailure() << "expected an error";
  if (!r.error().template is<FitError::InvalidInput>() || r.error().message() != message)
    return ::testing::AssertionFailure() << "got '" << r.error().message() << "'";
  return ::testing::AssertionSuccess();
}

using V = std::vector<double>;

TEST(PropagateLinearUncertainty, DeltaMethodOnASmallCase) {
  // J = [[1, 2], [0, 3], [0, 0]], C = [[4, 1], [1, 2]], s = [0.5, 0, 0.25].
  const V j{1, 2, 0, 3, 0, 0}, c{4, 1, 1, 2}, s{0.5, 0.0, 0.25};
  const auto r = propagate_linear_uncertainty(j, 3, 2, c, s, true).value();
  // J C Jᵀ = [[4 + 4 + 8, 3 + 12], [15, 18]] padded with the zero row.
  EXPECT_EQ(r.variance, (V{16.5, 18.0, 0.25}));
  ASSERT_TRUE(r.covariance);
  // s is added only on the diagonal; off-diagonal entries are J C Jᵀ alone.
  EXPECT_EQ(*r.covariance, (V{16.5, 15.0, 0.0, 15.0, 18.0, 0.0, 0.0, 0.0, 0.25}));
  EXPECT_FALSE(propagate_linear_uncertainty(j, 3, 2, c, s, false).value().covariance);
}

TEST(PropagateLinearUncertainty, NoParameters) {
  // With n = 0, J and C are empty and the result is just diag(s).
  const auto r = propagate_linear_uncertainty(V{}, 2, 0, V{}, V{1.0, 2.0}, true).value();
  EXPECT_EQ(r.variance, (V{1.0, 2.0}));
  EXPECT_EQ(*r.covariance, (V{1.0, 0.0, 0.0, 2.0}));
}

TEST(PropagateLinearUncertainty, ClipsRoundingBelowZero) {
  // A singular covariance whose J C Jᵀ rounds slightly negative.
  const V c{1.0, 1.0 - 1e-16, 1.0 - 1e-16, 1.0};
  const V j{1e8, -1e8};
  const auto r = propagate_linear_uncertainty(j, 1, 2, c, V{0.0}, true).value();
  // The check passes only if the result is kept at or above zero.
  EXPECT_GE(r.variance[0], 0.0);
}

TEST(PropagateLinearUncertainty, ChecksInOrder) {
  const V j{1, 2}, c{1, 0, 0, 1}, s{0.0};
  constexpr std::string_view dims = "invalid dimensions for linear uncertainty propagation";
  constexpr std::string_view finite = "linear uncertainty inputs must be finite";
  // m = 0 counts as a dimension error.
  EXPECT_TRUE(is_invalid_input(propagate_linear_uncertainty(V{}, 0, 2, c, V{}, false), dims));
  // J size differs from m * n.
  EXPECT_TRUE(is_invalid_input(propagate_linear_uncertainty(V{1}, 1, 2, c, s, false), dims));
  // C size differs from n * n.
  EXPECT_TRUE(is_invalid_input(propagate_linear_uncertainty(j, 1, 2, V{1, 0, 0}, s, false), dims));
  // s size differs from m.
  EXPECT_TRUE(is_invalid_input(propagate_linear_uncertainty(j, 1, 2, c, V{0, 0}, false), dims));
  // NaN together with a negative variance yields the finiteness message, so finiteness is checked
  // before sign.
  EXPECT_TRUE(is_invalid_input(propagate_linear_uncertainty(V{1, nan}, 1, 2, c, V{-1.0}, false), finite));
  EXPECT_TRUE(is_invalid_input(propagate_linear_uncertainty(j, 1, 2, V{1, 0, 0, inf}, s, false), finite));
  EXPECT_TRUE(is_invalid_input(propagate_linear_uncertainty(j, 1, 2, c, V{nan}, false), finite));
  // C is also asymmetric here, so the variance sign is checked before symmetry.
  EXPECT_TRUE(is_invalid_input(propagate_linear_uncertainty(j, 1, 2, V{1, 1, 0, 1}, V{-1.0}, false),
                               "state variances must be nonnegative"));
  // An asymmetry of 1e-11 is rejected and 1e-13 is accepted, so the tolerance lies between the
  // two.
  EXPECT_TRUE(is_invalid_input(propagate_linear_uncertainty(j, 1, 2, V{1, 1e-11, 0, 1}, s, false),
                               "parameter covariance must be symmetric"));
  // Eigenvalues 3 and -1.
  EXPECT_TRUE(is_invalid_input(propagate_linear_uncertainty(j, 1, 2, V{1, 2, 2, 1}, s, false),
                               "parameter covariance must be positive semidefinite"));
  // Eigenvalues 1 and -1, with a zero diagonal.
  EXPECT_TRUE(is_invalid_input(propagate_linear_uncertainty(j, 1, 2, V{0, 1, 1, 0}, s, false),
                               "parameter covariance must be positive semidefinite"));
  // Within the tolerance: accepted.
  EXPECT_TRUE(propagate_linear_uncertainty(j, 1, 2, V{1, 1e-13, 0, 1}, s, false).has_value());
  EXPECT_TRUE(propagate_linear_uncertainty(j, 1, 2, V{0, 0, 0, 0}, s, false).has_value());
  // Zero and rank-one all-ones matrices (eigenvalues 2 and 0) pass as semidefinite.
  EXPECT_TRUE(propagate_linear_uncertainty(j, 1, 2, V{1, 1, 1, 1}, s, false).has_value());
}

TEST(SummarizeMonteCarlo, PercentilesOfAKnownColumn) {
  V x(101);
  for (int i = 0; i <= 100; ++i) x[i] = 100 - i;  // unsorted on input
  const auto r = summarize_monte_carlo(x, 101, 1, false, 0.95).value();
  // Sorted values are 0..100; the 2.5% position is 0.025 * 100 = 2.5, interpolated between 2 and
  // 3.
  EXPECT_NEAR(r.lower[0], 2.5, 1e-12);
  EXPECT_NEAR(r.upper[0], 97.5, 1e-12);
  // The denominator is n - 1: the sample variance of 0..100 is 101 * 102 / 12 = 858.5.
  EXPECT_DOUBLE_EQ(r.standard_error[0], std::sqrt(101.0 * 102.0 / 12.0));  // sample sd of 0..100
  EXPECT_FALSE(r.covariance);
}

TEST(SummarizeMonteCarlo, ZeroConfidenceGivesTheMedian) {
  const V x{4, 1, 3, 2};
  const auto r = summarize_monte_carlo(x, 4, 1, false, 0.0).value();
  // Both bounds sit at position 0.5 * 3 = 1.5 in sorted 1, 2, 3, 4, giving 2.5.
  EXPECT_EQ(r.lower[0], 2.5);
  EXPECT_EQ(r.upper[0], 2.5);
}

TEST(SummarizeMonteCarlo, CovarianceOfTwoColumns) {
  // Rows (1, 2), (2, 4), (3, 7): means 2, 13/3.
  const V x{1, 2, 2, 4, 3, 7};
  const auto r = summarize_monte_carlo(x, 3, 2, true, 0.5).value();
  ASSERT_TRUE(r.covariance);
  const double m1 = 13.0 / 3.0;
  const double c11 = ((2 - m1) * (2 - m1) + (4 - m1) * (4 - m1) + (7 - m1) * (7 - m1)) / 2.0;
  // Column 0 variance: (1 + 0 + 1) / 2.
  EXPECT_DOUBLE_EQ((*r.covariance)[0], 1.0);
  // Covariance: (-1 * (2 - 13/3) + 1 * (7 - 13/3)) / 2 = 5 / 2.
  EXPECT_DOUBLE_EQ((*r.covariance)[1], 2.5);
  EXPECT_EQ((*r.covariance)[1], (*r.covariance)[2]);
  EXPECT_DOUBLE_EQ((*r.covariance)[3], c11);
  EXPECT_DOUBLE_EQ(r.standard_error[1], std::sqrt(c11));
  // 0.5 confidence: quartile positions 0.5 and 1.5.
  EXPECT_EQ(r.lower[0], 1.5);
  EXPECT_EQ(r.upper[0], 2.5);
  // Column 1 sorted is 2, 4, 7: positions 0.5 and 1.5 give 3 and 5.5.
  EXPECT_EQ(r.lower[1], 3.0);
  EXPECT_EQ(r.upper[1], 5.5);
}

TEST(SummarizeMonteCarlo, InvalidInputs) {
  constexpr std::string_view message = "invalid Monte Carlo samples or confidence";
  const V x{1, 2, 3, 4};
  // Confidence must be finite and in [0, 1), so 1, -0.1 and NaN all fail.
  EXPECT_TRUE(is_invalid_input(summarize_monte_carlo(x, 4, 1, false, 1.0), message));
  EXPECT_TRUE(is_invalid_input(summarize_monte_carlo(x, 4, 1, false, -0.1), message));
  EXPECT_TRUE(is_invalid_input(summarize_monte_carlo(x, 4, 1, false, nan), message));
  EXPECT_TRUE(is_invalid_input(summarize_monte_carlo(x, 1, 4, false, 0.9), message));  // one sample
  // Zero columns.
  EXPECT_TRUE(is_invalid_input(summarize_monte_carlo(V{}, 4, 0, false, 0.9), message));
  // 3 x 1 does not cover the 4 values given.
  EXPECT_TRUE(is_invalid_input(summarize_monte_carlo(x, 3, 1, false, 0.9), message));
  EXPECT_TRUE(is_invalid_input(summarize_monte_carlo(V{1, 2, inf, 4}, 4, 1, false, 0.9), message));
}

}  // namespace
}  // namespace quorvel::fit
