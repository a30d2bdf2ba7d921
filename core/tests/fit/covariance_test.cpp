#include "fit/covariance.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fit/dense_linear_algebra.hpp"
#include "fit/structured_layout.hpp"

namespace quorvel::fit {
namespace {

using Matrix = std::vector<double>;

// J^T J of an m x n Jacobian.
Matrix normal_matrix(const Matrix& j, std::size_t m, std::size_t n) {
  Matrix f(n * n, 0.0);
  for (std::size_t r = 0; r < m; ++r)
    for (std::size_t a = 0; a < n; ++a)
      for (std::size_t b = 0; b < n; ++b) f[a * n + b] += j[r * n + a] * j[r * n + b];
  return f;
}

TEST(ParameterCovariance, FullIsThePseudoinverseOfTheInformationMatrix) {
  const Matrix j{1, 0, 1, 1, 1, 2, 1, 3};  // straight line, 4 points
  auto c = parameter_covariance(j, 4, 2, 2);
  ASSERT_TRUE(c);
  auto expected = symmetric_pseudoinverse(normal_matrix(j, 4, 2), 2, 4);
  ASSERT_TRUE(expected);
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ((*c)[i], (*expected)[i]);
  // (J^T J)^-1 of the line: [[0.7, -0.3], [-0.3, 0.2]].
  EXPECT_NEAR((*c)[0], 0.7, 1e-14);
  EXPECT_NEAR((*c)[1], -0.3, 1e-14);
  EXPECT_NEAR((*c)[3], 0.2, 1e-14);
}

TEST(ParameterCovariance, RankDeficientJacobianGivesThePseudoinverse) {
  const Matrix j{1, 2, 2, 4, 3, 6};  // second column twice the first
  auto c = parameter_covariance(j, 3, 2, 2);
  ASSERT_TRUE(c);
  // F = 14 (1, 2)(1, 2)^T; F^+ = (1, 2)(1, 2)^T / (14 * 25).
  const double s = 1.0 / (14.0 * 25.0);
  EXPECT_NEAR((*c)[0], s, 1e-15);
  EXPECT_NEAR((*c)[1], 2 * s, 1e-15);
  EXPECT_NEAR((*c)[3], 4 * s, 1e-15);
}

TEST(ParameterCovariance, LeadingBlockOfTheInverseWhenProfiling) {
  const std::size_t m = 5, n = 3;
  const Matrix j{1, 0.5, 0, 1, 1.5, 1, 1, 2.5, 4, 1, 3.5, 9, 1, 4.5, 16};
  auto full = parameter_covariance(j, m, n, n);
  auto leading = parameter_covariance(j, m, n, 2);
  ASSERT_TRUE(full && leading);
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b) EXPECT_NEAR((*leading)[a * 2 + b], (*full)[a * 3 + b], 1e-12 * std::fabs((*full)[a * 3 + b]));
}

TEST(ParameterCovariance, DimensionsAreChecked) {
  const Matrix j{1, 2, 3, 4};
  for (auto r : {parameter_covariance(j, 2, 2, 0), parameter_covariance(j, 2, 2, 3), parameter_covariance(j, 0, 2, 1),
                 parameter_covariance(j, 3, 2, 1)}) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "invalid Jacobian dimensions for covariance");
  }
}

TEST(ParameterCovariance, SingularNuisanceBlockIsReported) {
  const Matrix j{1, 0, 1, 0};  // second parameter has no influence
  auto r = parameter_covariance(j, 2, 2, 1);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is<FitError::SingularSystem>());
}

// A structured Jacobian with G = 2, P = 3, L = 2 (m = 9, width 4).
Matrix structured_example() {
  Matrix j;
  for (int r = 0; r < 9; ++r) {
    const double t = 0.3 * r + 0.1;
    j.insert(j.end(), {1.0 + t, std::sin(t) + 0.5 * r, std::cos(2 * t) + (r % 3 == 0), 0.2 * t * t - (r / 3 == 1)});
  }
  return j;
}

TEST(ParameterCovarianceStructured, EqualsTheDenseProfile) {
  const StructuredLayout layout{2, 3, 2};
  const Matrix compact = structured_example();
  auto structured = parameter_covariance_structured(compact, layout);
  ASSERT_TRUE(structured);
  const Matrix dense = expand_structured_jacobian(compact, layout);
  auto profiled = parameter_covariance(dense, 9, 8, 2);
  ASSERT_TRUE(profiled);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR((*structured)[i], (*profiled)[i], 1e-10 * std::fabs((*profiled)[i]));
}

TEST(ParameterCovarianceStructured, DimensionsAreChecked) {
  const Matrix compact = structured_example();
  for (const StructuredLayout& bad : {StructuredLayout{0, 3, 2}, StructuredLayout{2, 0, 2}, StructuredLayout{2, 3, 0},
                                      StructuredLayout{2, 4, 2}, StructuredLayout{1, 3, 2}}) {
    auto r = parameter_covariance_structured(compact, bad);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "invalid structured Jacobian dimensions for covariance");
  }
}

}  // namespace
}  // namespace quorvel::fit
