#include "fit/dense_linear_algebra.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace quorvel::fit {
namespace {

using Matrix = std::vector<double>;

std::vector<double> multiply(const Matrix& a, const std::vector<double>& x) {
  const std::size_t n = x.size();
  std::vector<double> y(n, 0.0);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) y[i] += a[i * n + j] * x[j];
  return y;
}

// Brace-list friendly forms of the kernels.
FitExpected<Matrix> solve(const Matrix& a, const Matrix& b, std::size_t n) { return solve_scaled_linear_system(a, b, n); }
FitExpected<Matrix> pinv(const Matrix& a, std::size_t n, std::size_t k) { return symmetric_pseudoinverse(a, n, k); }
FitExpected<Matrix> factor(const Matrix& c, std::size_t n) { return positive_semidefinite_factor(c, n); }

bool singular(const FitExpected<std::vector<double>>& r) { return !r && r.error().is<FitError::SingularSystem>(); }

TEST(ScaledLinearSystem, SolvesWellConditionedSystems) {
  struct Case {
    const char* name;
    Matrix a;
    std::vector<double> x;
  };
  const Case cases[] = {
      {"1x1", {4.0}, {2.5}},
      {"needs a row swap", {0.0, 2.0, 3.0, 1.0}, {1.0, -1.0}},
      {"badly scaled symmetric", {1e12, 2e6, 2e6, 5.0}, {1e-6, 3.0}},
      {"3x3 general", {2, -1, 0, -1, 2, -1, 0, -1, 2}, {1.0, 2.0, 3.0}},
      {"negative diagonal", {-4.0, 1.0, 1.0, -3.0}, {0.5, -2.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto x = solve(c.a, multiply(c.a, c.x), c.x.size());
    ASSERT_TRUE(x);
    for (std::size_t i = 0; i < c.x.size(); ++i) EXPECT_NEAR((*x)[i], c.x[i], 1e-12 * std::max(1.0, std::fabs(c.x[i])));
  }
}

TEST(ScaledLinearSystem, SingularAndNearlySingularSystemsAreRefused) {
  // All zeros: every scale is 1, the largest entry is 0 and |0| <= n eps.
  EXPECT_TRUE(singular(solve(Matrix(9, 0.0), {1, 2, 3}, 3)));
  // Rank one.
  EXPECT_TRUE(singular(solve({1, 2, 2, 4}, {1, 1}, 2)));
  // Rank one up to rounding in the last bit: the elimination leaves a pivot
  // of the size of the rounding, below the test.
  EXPECT_TRUE(singular(solve({1, 1, 1, 1 + 0x1p-52}, {1, 1}, 2)));
  // Nearly singular but clearly above the test: solved.
  auto x = solve({1, 1, 1, 1 + 1e-9}, {2, 2 + 1e-9}, 2);
  ASSERT_TRUE(x);
  EXPECT_NEAR((*x)[0], 1.0, 1e-6);
  EXPECT_NEAR((*x)[1], 1.0, 1e-6);
}

TEST(ScaledLinearSystem, DimensionsAreChecked) {
  for (auto r : {solve({1, 2, 3}, {1, 1}, 2), solve({1, 0, 0, 1}, {1}, 2)}) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "invalid scaled linear system dimensions");
  }
}

TEST(ScaledLinearSystem, OneFactorisationServesManyRightHandSides) {
  const Matrix a{4, 1, 2, 1, 3, 0, 2, 0, 5};
  ScaledLu storage(3);
  const ScaledLuView f = storage.view();
  ASSERT_TRUE(scaled_lu_factor(a, f));
  for (const std::vector<double>& b : {std::vector<double>{1, 0, 0}, {0, 1, 0}, {3, -2, 7}}) {
    std::vector<double> x = b;
    scaled_lu_solve(f, x);
    auto fresh = solve(a, b, 3);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(x, *fresh);  // the very same operations
  }
}

TEST(CountEpsilon, SaturatesAtTwoToThe32) {
  EXPECT_EQ(count_epsilon(3), 3 * 0x1p-52);
  EXPECT_EQ(count_epsilon(std::size_t{1} << 32), 9.536743161842054e-07);
  EXPECT_EQ(count_epsilon(std::numeric_limits<std::size_t>::max()), 9.536743161842054e-07);
}

TEST(SymmetricPseudoinverse, DiagonalMatrixNeedsNoRotation) {
  auto p = pinv({4, 0, 0, 0, 0.5, 0, 0, 0, 0}, 3, 3);
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, (Matrix{0.25, 0, 0, 0, 2, 0, 0, 0, 0}));
}

TEST(SymmetricPseudoinverse, RankDeficientMatrix) {
  auto p = pinv({1, 1, 1, 1}, 2, 2);
  ASSERT_TRUE(p);
  for (double v : *p) EXPECT_NEAR(v, 0.25, 1e-15);
  // A^+ A A^+ = A^+ for a rank-2 3x3 matrix built from two vectors.
  const std::vector<double> u{1, 2, 3}, v{0, 1, -1};
  Matrix a(9);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i * 3 + j] = u[i] * u[j] + 2 * v[i] * v[j];
  auto q = pinv(a, 3, 3);
  ASSERT_TRUE(q);
  Matrix qa(9, 0.0), qaq(9, 0.0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) qa[i * 3 + j] += (*q)[i * 3 + k] * a[k * 3 + j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) qaq[i * 3 + j] += qa[i * 3 + k] * (*q)[k * 3 + j];
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(qaq[i], (*q)[i], 1e-12);
  // u x v spans the null space: A^+ (u x v) = 0.
  const std::vector<double> w{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  for (double e : multiply(*q, w)) EXPECT_NEAR(e, 0.0, 1e-12);
}

TEST(SymmetricPseudoinverse, FullRankIsTheInverse) {
  const Matrix a{4, 1, 2, 1, 3, 0, 2, 0, 5};
  auto p = pinv(a, 3, 3);
  ASSERT_TRUE(p);
  for (int i = 0; i < 3; ++i) {
    std::vector<double> e(3, 0.0);
    e[i] = 1.0;
    auto col = multiply(a, multiply(*p, e));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(col[k], e[k], 1e-13);
  }
}

TEST(SymmetricPseudoinverse, AsymmetricInputIsSymmetrised) {
  auto p = pinv({2, 1, 3, 2}, 2, 2);  // treated as [[2, 2], [2, 2]]
  auto q = pinv({2, 2, 2, 2}, 2, 2);
  ASSERT_TRUE(p && q);
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ((*p)[i], (*q)[i]);
}

TEST(SymmetricPseudoinverse, Refusals) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (auto r : {pinv({}, 0, 1), pinv({1, 2, 3}, 2, 2),
                 pinv({1, nan, nan, 1}, 2, 2)}) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "invalid symmetric matrix for pseudoinverse");
  }
  auto negative = pinv({1, 0, 0, -1}, 2, 2);
  ASSERT_FALSE(negative);
  EXPECT_EQ(negative.error().message(), "information matrix must be positive semidefinite");
  // Within the cut-off: dropped, not refused; all-zero gives zero.
  auto tiny = pinv({1, 0, 0, -1e-17}, 2, 2);
  ASSERT_TRUE(tiny);
  EXPECT_EQ(*tiny, (Matrix{1, 0, 0, 0}));
  EXPECT_EQ(*pinv(Matrix(4, 0.0), 2, 2), Matrix(4, 0.0));
}

TEST(PositiveSemidefiniteFactor, FactorsFullAndDeficientRank) {
  const Matrix c{4, 2, 2, 2, 1, 1, 2, 1, 1};  // rank 1: (2, 1, 1)(2, 1, 1)^T
  auto l = factor(c, 3);
  ASSERT_TRUE(l);
  EXPECT_EQ(*l, (Matrix{2, 0, 0, 1, 0, 0, 1, 0, 0}));
  const Matrix d{4, 2, 2, 10};
  auto k = factor(d, 2);
  ASSERT_TRUE(k);
  EXPECT_EQ(*k, (Matrix{2, 0, 1, 3}));
  EXPECT_EQ(*factor(Matrix(4, 0.0), 2), Matrix(4, 0.0));
}

TEST(PositiveSemidefiniteFactor, Refusals) {
  auto asym = factor({1, 0.5, 0.4, 1}, 2);
  ASSERT_FALSE(asym);
  EXPECT_EQ(asym.error().message(), "parameter covariance must be symmetric");
  // Within tol of symmetric: accepted.
  EXPECT_TRUE(factor({1, 0.5, 0.5 + 1e-14, 1}, 2));
  for (auto r : {factor({1, 2, 2, 1}, 2), factor({-1, 0, 0, 1}, 2),
                 factor({0, 1, 1, 1}, 2)}) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "parameter covariance must be positive semidefinite");
  }
}

}  // namespace
}  // namespace quorvel::fit
