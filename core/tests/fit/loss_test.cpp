/*
 * Tests the robust losses: exact name parsing, the rho, rho' and rho'' values returned by at(z),
 * and the three helpers built on them. robust_cost, robust_weights and robust_result_jacobian take
 * raw residuals and a scale, and the Huber case uses z = (f / scale)^2. The expected numbers are
 * derived by hand from those derivatives.
 */
#include "fit/loss.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace quorvel::fit {
namespace {

// 2^-52, the spacing of doubles just above 1, used as the floor that weights and Jacobian factors
// are clipped to.
constexpr double eps = 0x1p-52;

TEST(Loss, ParsesExactlyTheFiveNames) {
  // Each accepted spelling paired with its Kind; name() must give back the same string.
  const std::pair<const char*, Loss::Kind> known[] = {
      {"linear", Loss::Kind::Linear}, {"soft_l1", Loss::Kind::SoftL1}, {"huber", Loss::Kind::Huber},
      {"cauchy", Loss::Kind::Cauchy}, {"arctan", Loss::Kind::Arctan},
  };
  for (const auto& [name, kind] : known) {
    auto loss = Loss::from_name(name);
    ASSERT_TRUE(loss) << name;
    EXPECT_EQ(loss->kind(), kind);
    EXPECT_EQ(loss->name(), name);
  }
  // Matching is exact, so case, surrounding spaces, the empty string and a hyphen for the
  // underscore all fail.
  for (const char* bad : {"Linear", "L1", " linear", "linear ", "", "soft-l1"}) {
    auto loss = Loss::from_name(bad);
    ASSERT_FALSE(loss) << bad;
    EXPECT_TRUE(loss.error().is<FitError::InvalidInput>());
    // The rejected text is appended to the message verbatim.
    EXPECT_EQ(loss.error().message(), std::string("unsupported loss function: ") + bad);
  }
}

// rho' and rho'' against central differences of rho (and rho'), away from
// the Huber kink.
TEST(Loss, DerivativesMatchDifferences) {
  for (const LossName& entry : kLossNames) {
    const Loss loss(entry.kind);
    for (double z : {0.0625, 0.5, 0.9, 1.5, 4.0, 30.0}) {
      SCOPED_TRACE(std::string(entry.name) + " z=" + std::to_string(z));
      // Step relative to z: 6.25e-8 at z = 0.0625 and 3e-5 at z = 30. rho'' is checked by
      // differencing rho' rather than rho.
      const double h = 1e-6 * z;
      const auto d = loss.at(z);
      const double first = (loss.at(z + h).rho - loss.at(z - h).rho) / (2 * h);
      const double second = (loss.at(z + h).first - loss.at(z - h).first) / (2 * h);
      // Absolute tolerance below magnitude 1, relative above it.
      EXPECT_NEAR(d.first, first, 1e-7 * std::max(1.0, std::fabs(first)));
      EXPECT_NEAR(d.second, second, 1e-6 * std::max(1.0, std::fabs(second)));
    }
  }
}

TEST(Loss, HuberAtOneTakesTheQuadraticBranch) {
  const auto d = Loss(Loss::Kind::Huber).at(1.0);
  // rho and rho' both equal 1 here, so the exact 0 for rho'' is what fixes the branch taken at the
  // boundary.
  EXPECT_EQ(d.rho, 1.0);
  EXPECT_EQ(d.first, 1.0);
  EXPECT_EQ(d.second, 0.0);
  const std::vector<double> f{2.0};  // z = 1 with f_scale 2
  // The weight is rho' = 1 at z = 1, well above eps, so it is not clipped.
  EXPECT_EQ(robust_weights(f, Loss(Loss::Kind::Huber), 2.0)[0], 1.0);
  // One residual and one parameter; a row factor of 1 leaves the entry 3 as it is.
  EXPECT_EQ(robust_result_jacobian({3.0}, f, 1, 1, Loss(Loss::Kind::Huber), 2.0)[0], 3.0);
}

TEST(Loss, CostIsHalfTheScaledSumOfRho) {
  const std::vector<double> f{0.5, -2.0, 3.0};
  // 0.5 * (0.25 + 4 + 9) = 6.625.
  EXPECT_DOUBLE_EQ(robust_cost(f, Loss(), 1.0), 0.5 * (0.25 + 4.0 + 9.0));
  // Linear cost does not depend on the scale.
  EXPECT_DOUBLE_EQ(robust_cost(f, Loss(), 7.0), 0.5 * (0.25 + 4.0 + 9.0));
  const double c = 1.5;
  double sum = 0.0;
  // Cauchy rho is log1p of z = (r / c)^2 for each residual, and the cost multiplies the half sum
  // by c^2 = 2.25.
  for (double r : f) sum += std::log1p(r * r / (c * c));
  EXPECT_DOUBLE_EQ(robust_cost(f, Loss(Loss::Kind::Cauchy), c), c * c * 0.5 * sum);
}

TEST(Loss, WeightsAreFirstDerivativesClippedAtEpsilon) {
  // Arctan at a huge residual: 1 / (1 + z^2) is far below epsilon.
  const std::vector<double> f{1e10, 1.0};
  const auto w = robust_weights(f, Loss(Loss::Kind::Arctan), 1.0);
  // z = 1e20 gives rho' = 1e-40, which is raised to exactly eps.
  EXPECT_EQ(w[0], eps);
  // z = 1 gives 1 / (1 + 1) = 0.5.
  EXPECT_DOUBLE_EQ(w[1], 0.5);
  // Large but moderate residuals: close to 1/z^2, not clipped.
  const std::vector<double> g{1e3};
  // z = 1e6 gives about 1e-12, far above eps, so the true value comes through.
  EXPECT_NEAR(robust_weights(g, Loss(Loss::Kind::Arctan), 1.0)[0], 1e-12, 1e-20);
  // Every kind, including a zero residual, must yield weights of at least eps.
  for (const LossName& entry : kLossNames)
    for (double r : {0.0, 0.3, 5.0, 1e8})
      EXPECT_GE(robust_weights(std::vector<double>{r}, Loss(entry.kind), 1.0)[0], eps) << entry.name;
}

TEST(Loss, ResultJacobianRowsScaledBySecondOrderFactor) {
  const double z = 3.0;
  const double f = std::sqrt(z);
  const std::vector<double> residuals{f, 0.0};
  // 2 x 2, row-major: rows (1, -2) and (5, 7).
  const std::vector<double> jac{1.0, -2.0, 5.0, 7.0};
  // soft_l1: rows times (1 + z)^-3/4; the zero-residual row unchanged.
  auto soft = robust_result_jacobian(jac, residuals, 2, 2, Loss(Loss::Kind::SoftL1), 1.0);
  // 1 + z = 4, so the factor is 4^-0.75, about 0.354.
  EXPECT_DOUBLE_EQ(soft[0], std::pow(1.0 + z, -0.75));
  EXPECT_DOUBLE_EQ(soft[1], -2.0 * std::pow(1.0 + z, -0.75));
  EXPECT_EQ(soft[2], 5.0);
  EXPECT_EQ(soft[3], 7.0);
  // cauchy: (1 - z)/(1 + z)^2 < 0 for z > 1, clipped to epsilon.
  auto cauchy = robust_result_jacobian(jac, residuals, 2, 2, Loss(Loss::Kind::Cauchy), 1.0);
  // The clipped factor eps appears as sqrt(eps), so rows are multiplied by the square root of the
  // clipped factor.
  EXPECT_DOUBLE_EQ(cauchy[0], std::sqrt(eps));
  // linear: unchanged.
  EXPECT_EQ(robust_result_jacobian(jac, residuals, 2, 2, Loss(), 1.0), jac);
}

}  // namespace
}  // namespace quorvel::fit
