#include "thermal/second_order_taylor_thermal_pressure.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

#include "isothermal/bm3.hpp"
#include "support/expect_error.hpp"
#include "thermal/thermal_identities.hpp"

namespace quorvel {
namespace {

using testing::is_error;
using testing::is_parameter_error;
using testing::value_of;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

using Model = SecondOrderTaylorThermalPressure<BM3>;
static_assert(ThermalEos<Model>);
static_assert(!CaloricEos<Model>);

constexpr double kV0 = 1.0, kTr = 300.0, kEta0 = 0.1;
struct Coefficients {
  double c0, c1, c2, c3, c4, c5;
};
constexpr Coefficients kC{1.0, 2.0, 0.01, 4.0, 1e-5, 0.02};
BM3 bm3() { return BM3::make(kV0, 160.0, 4.0).value(); }
Model make_model(Coefficients c = kC, double eta0 = kEta0) {
  return Model::make(bm3(), kTr, eta0, c.c0, c.c1, c.c2, c.c3, c.c4, c.c5).value();
}

TEST(SecondOrderTaylorMake, ChecksInDeclaredOrder) {
  const std::string_view pf = "must be positive and finite", fin = "must be finite";
  // Parameters in declaration order: Tr, eta0, c0 ... c5.
  const double valid[] = {kTr, kEta0, kC.c0, kC.c1, kC.c2, kC.c3, kC.c4, kC.c5};
  const std::string_view names[] = {"Tr", "eta0", "c0", "c1", "c2", "c3", "c4", "c5"};
  auto make = [](const double (&p)[8]) { return Model::make(bm3(), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]); };
  for (int i = 0; i < 8; ++i) {
    for (double bad : {nan, inf, -inf}) {
      // The parameter itself, and it together with every later one: it is reported.
      double one[8], from_here[8];
      for (int j = 0; j < 8; ++j) {
        one[j] = j == i ? bad : valid[j];
        from_here[j] = j >= i ? bad : valid[j];
      }
      SCOPED_TRACE(::testing::Message() << names[i] << " = " << bad);
      EXPECT_TRUE(is_parameter_error(make(one), names[i], i == 0 ? pf : fin));
      EXPECT_TRUE(is_parameter_error(make(from_here), names[i], i == 0 ? pf : fin));
    }
  }
  for (double tr : {0.0, -1.0}) EXPECT_TRUE(is_parameter_error(Model::make(bm3(), tr, 0, 0, 0, 0, 0, 0, 0), "Tr", pf));
  // Every coefficient may be zero or negative.
  EXPECT_TRUE(Model::make(bm3(), kTr, -0.5, -1.0, 0.0, -2.0, 0.0, -3.0, 0.0));
  const Model m = make_model();
  EXPECT_EQ(m.eta0(), kEta0);
  EXPECT_EQ(m.c0(), 1.0);
  EXPECT_EQ(m.c5(), 0.02);
  EXPECT_EQ(Model::model_name(), "SecondOrderTaylorThermalPressure");
}

TEST(SecondOrderTaylor, AgainstHandComputedValues) {
  // V = 0.8 V0: dη = 0.2 - 0.1 = 0.1; T = 500: dT = 200.
  //   P_th = 1 + 0.2 + 2 + 0.02 + 0.2 + 0.2 = 3.62,  increment = 2 + 0.2 + 0.2 = 2.4
  // V = 1.2 V0: dη = -0.3; T = 100: dT = -200.
  //   P_th = 1 - 0.6 - 2 + 0.18 + 0.2 + 0.6 = -0.62, increment = -2 + 0.2 + 0.6 = -1.2
  struct Case {
    double v, t, p_th, increment;
  };
  const Case cases[] = {{0.8, 500.0, 3.62, 2.4}, {1.2, 100.0, -0.62, -1.2}, {0.9, 300.0, 1.0, 0.0}};
  const Model m = make_model();
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.v << ", " << c.t);
    EXPECT_NEAR(value_of(m.thermal_pressure(c.v, c.t)), c.p_th, 1e-14);
    EXPECT_NEAR(value_of(m.thermal_pressure_increment(c.v, c.t)), c.increment, 1e-14);
  }
}

TEST(SecondOrderTaylor, ReferenceStateGivesC0AndAZeroIncrement) {
  // η0 = 0.25: V = V0·(1 - η0) = 0.75 gives dη = 0 exactly.
  const Model at_quarter = make_model(kC, 0.25);
  EXPECT_EQ(value_of(at_quarter.thermal_pressure(0.75, kTr)), 1.0);
  EXPECT_EQ(value_of(at_quarter.thermal_pressure_increment(0.75, kTr)), 0.0);
  EXPECT_EQ(value_of(thermal::thermal_pressure_increment(at_quarter, 0.75, kTr)), 0.0);
  // At Tr the total pressure still carries c0 + c1·dη + ½c3·dη².
  const Model m = make_model();
  for (double v : {0.8, 0.95, 1.1}) {
    const double d_eta = (1.0 - v / kV0) - kEta0;
    const double static_part = 1.0 + 2.0 * d_eta + 2.0 * d_eta * d_eta;
    EXPECT_NEAR(value_of(m.thermal_pressure(v, kTr)), static_part, 1e-15);
    EXPECT_NEAR(value_of(thermal::pressure(m, v, kTr)), value_of(bm3().pressure(v)) + static_part, 1e-12);
    EXPECT_EQ(value_of(m.thermal_pressure_increment(v, kTr)), 0.0);
  }
}

// Only c5: P_th = ½·c5·dη·dT, the cross term at half weight.
TEST(SecondOrderTaylor, CrossTermHasHalfWeight) {
  const Model m = make_model({0, 0, 0, 0, 0, 0.4}, 0.0);
  for (double v : {0.7, 1.3}) {
    for (double t : {100.0, 900.0}) {
      const double expected = 0.5 * 0.4 * (1.0 - v) * (t - kTr);
      EXPECT_NEAR(value_of(m.thermal_pressure(v, t)), expected, 1e-15);
      EXPECT_NEAR(value_of(m.thermal_pressure_increment(v, t)), expected, 1e-15);
    }
  }
}

TEST(SecondOrderTaylor, StateChecksAndNonFiniteSums) {
  const Model m = make_model();
  EXPECT_TRUE(is_error(m.thermal_pressure(0.0, 0.0), EosErrorKind::InvalidState, "volume"));
  EXPECT_TRUE(is_error(m.thermal_pressure_increment(nan, 500.0), EosErrorKind::InvalidState, "volume"));
  EXPECT_TRUE(is_error(m.thermal_pressure_increment(0.9, -5.0), EosErrorKind::InvalidState, "temperature"));
  // A huge c4 overflows the full sum; a huge c3 overflows both sums although
  // their difference would not exist either way.
  const Model hot = make_model({0, 0, 0, 0, 1e300, 0});
  EXPECT_TRUE(is_error(hot.thermal_pressure(0.9, 1e6), EosErrorKind::NonFiniteResult));
  EXPECT_TRUE(is_error(hot.thermal_pressure_increment(0.9, 1e6), EosErrorKind::NonFiniteResult));
  const Model stiff = make_model({0, 0, 0, 1e308, 0, 0});
  EXPECT_TRUE(is_error(stiff.thermal_pressure(100.0, kTr), EosErrorKind::NonFiniteResult));
  EXPECT_TRUE(is_error(stiff.thermal_pressure_increment(100.0, kTr), EosErrorKind::NonFiniteResult));
}

TEST(SecondOrderTaylor, DacPressureUsesTheIncrement) {
  const Model m = make_model();
  EXPECT_NEAR(value_of(thermal::dac_thermal_pressure(m, 0.8, 500.0, 0.5)), 1.2, 1e-14);
  // With f_dac = 0 the confined volume is the volume; with f_dac > 0 part of
  // a positive increment does not count, so the same pressure needs a
  // smaller volume.
  const double p = value_of(thermal::pressure(m, 0.85, 1200.0));
  const double v = value_of(thermal::volume(m, p, 1200.0));
  EXPECT_EQ(value_of(thermal::volume_with_dac_confinement(m, p, 1200.0, 0.0)), v);
  EXPECT_NEAR(v, 0.85, 1e-10);
  EXPECT_LT(value_of(thermal::volume_with_dac_confinement(m, p, 1200.0, 0.5)), v);
}

TEST(SecondOrderTaylor, Identities) {
  const testing::ThermalState states[] = {{0.8, 300.0}, {0.9, 1000.0}, {1.0, 2000.0}, {1.05, 600.0}, {0.7, 3500.0}};
  testing::expect_identities(make_model(), states);
  testing::expect_identities(make_model({-0.5, 1.0, 0.004, -3.0, 2e-6, -0.01}, -0.05), states);
}

}  // namespace
}  // namespace quorvel
