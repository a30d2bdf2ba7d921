// The solver on NIST StRD nonlinear regression problems (lower, average and
// higher difficulty). With the tolerances of the Python entry point (1e-8)
// a run stops at about four significant digits, as SciPy's does; here they
// are tightened so that the damped iteration itself must resolve the
// certified values to at least six digits.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "fit/least_squares.hpp"
#include "support/nist_strd.hpp"

namespace quorvel::fit {
namespace {

using quorvel::testing::load_nist_problem;
using quorvel::testing::NistProblem;
using Model = std::function<double(const double* b, double x)>;

// What the iteration does from NIST's first (far) start.
enum class FromStart1 {
  Converges,
  ExhaustsBudget,     // wanders without approaching the certified minimum
  EvaluationFailure,  // a trial step makes the model overflow: EvaluationFailed
};

struct Case {
  const char* name;
  Model model;
  FromStart1 start1;
};

const double pi = 3.141592653589793;

const Case kCases[] = {
    {"Misra1a", [](const double* b, double x) { return b[0] * (1 - std::exp(-b[1] * x)); }, FromStart1::Converges},
    {"Chwirut2", [](const double* b, double x) { return std::exp(-b[0] * x) / (b[1] + b[2] * x); },
     FromStart1::Converges},
    {"Roszman1", [](const double* b, double x) { return b[0] - b[1] * x - std::atan(b[2] / (x - b[3])) / pi; },
     FromStart1::Converges},
    {"Thurber",
     [](const double* b, double x) {
       return (b[0] + b[1] * x + b[2] * x * x + b[3] * x * x * x) / (1 + b[4] * x + b[5] * x * x + b[6] * x * x * x);
     },
     FromStart1::Converges},
    {"MGH09", [](const double* b, double x) { return b[0] * (x * x + x * b[1]) / (x * x + x * b[2] + b[3]); },
     FromStart1::ExhaustsBudget},
    {"BoxBOD", [](const double* b, double x) { return b[0] * (1 - std::exp(-b[1] * x)); },
     FromStart1::EvaluationFailure},
    {"Eckerle4",
     [](const double* b, double x) { return (b[0] / b[1]) * std::exp(-0.5 * std::pow((x - b[2]) / b[1], 2)); },
     FromStart1::ExhaustsBudget},
    {"Rat43", [](const double* b, double x) { return b[0] / std::pow(1 + std::exp(b[1] - b[2] * x), 1 / b[3]); },
     FromStart1::Converges},
};

// Significant digits shared with the certified values: the worst parameter,
// or the residual sum of squares.
double agreement(const NistProblem& p, const SolverResult& r) {
  double worst = std::fabs(2 * r.cost - p.certified_rss) / p.certified_rss;
  for (std::size_t i = 0; i < p.certified.size(); ++i)
    worst = std::max(worst, std::fabs(r.x[i] - p.certified[i]) / std::fabs(p.certified[i]));
  return -std::log10(worst);
}

class NistStrd : public ::testing::TestWithParam<Case> {};

TEST_P(NistStrd, ReachesTheCertifiedValues) {
  const Case& c = GetParam();
  const NistProblem p = load_nist_problem(c.name);
  ASSERT_FALSE(p.y.empty());
  ASSERT_EQ(p.certified.size(), p.start1.size());
  const auto residual = [&](std::span<const double> b) -> FitExpected<std::vector<double>> {
    std::vector<double> f(p.x.size());
    for (std::size_t i = 0; i < f.size(); ++i) f[i] = c.model(b.data(), p.x[i]) - p.y[i];
    return f;
  };
  SolverOptions options;
  options.ftol = options.xtol = options.gtol = 1e-20;
  const std::vector<double> lo(p.certified.size(), -std::numeric_limits<double>::infinity());
  const std::vector<double> hi(p.certified.size(), std::numeric_limits<double>::infinity());

  auto near = least_squares_internal(residual, p.start2, lo, hi, options, std::nullopt);
  ASSERT_TRUE(near) << near.error().message();
  EXPECT_TRUE(near->success) << near->message;
  EXPECT_GE(agreement(p, *near), 6.0) << near->message << ", nfev " << near->nfev;

  auto far = least_squares_internal(residual, p.start1, lo, hi, options, std::nullopt);
  switch (c.start1) {
    case FromStart1::Converges:
      ASSERT_TRUE(far) << far.error().message();
      EXPECT_TRUE(far->success) << far->message;
      EXPECT_GE(agreement(p, *far), 6.0) << far->message << ", nfev " << far->nfev;
      break;
    case FromStart1::ExhaustsBudget:
      ASSERT_TRUE(far) << far.error().message();
      EXPECT_EQ(far->status, 0);
      EXPECT_EQ(far->nfev, 100 * p.certified.size());
      EXPECT_LT(agreement(p, *far), 1.0);
      break;
    case FromStart1::EvaluationFailure:
      ASSERT_FALSE(far);
      EXPECT_EQ(far.error().message(), "residual evaluation returned an invalid vector");
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Problems, NistStrd, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel::fit
