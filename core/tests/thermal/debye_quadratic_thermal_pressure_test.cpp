#include "thermal/debye_quadratic_thermal_pressure.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

#include "isothermal/bm3.hpp"
#include "support/expect_error.hpp"
#include "thermal/mie_gruneisen.hpp"
#include "thermal/thermal_identities.hpp"

namespace quorvel {
namespace {

using testing::is_error;
using testing::is_parameter_error;
using testing::value_of;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double R = 8.31446261815324;

using Model = DebyeQuadraticThermalPressure<BM3>;
static_assert(ThermalEos<Model>);
static_assert(!CaloricEos<Model>);
static_assert(!HasGruneisenFunction<Model>);

// MgO-like: V0 = 1.1248 J/bar, θ0 = 773 K, γ0 = 1.5, q = 1.5, n = 2; a small
// quadratic correction A = 2e-7 GPa/K², m = 3.
constexpr double kV0 = 1.1248, kTr = 300.0, kTheta0 = 773.0, kGamma0 = 1.5, kQ = 1.5, kN = 2.0, kA = 2e-7, kM = 3.0;
BM3 mgo_bm3() { return BM3::make(kV0, 160.0, 4.0).value(); }
Model make_model(double a = kA, double m = kM) {
  return Model::make(mgo_bm3(), kTr, kTheta0, kGamma0, kQ, kN, a, m).value();
}
MieGruneisen<BM3> plain_debye() { return MieGruneisen<BM3>::make_debye(mgo_bm3(), kTr, kTheta0, kGamma0, kQ, kN).value(); }

TEST(DebyeQuadraticMake, ChecksInDeclaredOrder) {
  struct Case {
    std::string_view name;
    double tr, theta0, gamma0, q, n, a, m;
    std::string_view field, message;
  };
  const std::string_view pf = "must be positive and finite", fin = "must be finite";
  const Case cases[] = {
      {"Tr zero", 0.0, kTheta0, kGamma0, kQ, kN, kA, kM, "Tr", pf},
      {"Tr first of all", nan, nan, nan, nan, nan, nan, nan, "Tr", pf},
      {"theta0 negative", kTr, -1.0, kGamma0, kQ, kN, kA, kM, "theta0", pf},
      {"theta0 before gamma0", kTr, 0.0, nan, kQ, kN, kA, kM, "theta0", pf},
      {"gamma0 NaN", kTr, kTheta0, nan, kQ, kN, kA, kM, "gamma0", fin},
      {"q infinite", kTr, kTheta0, kGamma0, inf, kN, kA, kM, "q", fin},
      {"n zero", kTr, kTheta0, kGamma0, kQ, 0.0, kA, kM, "n", pf},
      {"n before A", kTr, kTheta0, kGamma0, kQ, -1.0, nan, nan, "n", pf},
      {"A NaN", kTr, kTheta0, kGamma0, kQ, kN, nan, kM, "A", fin},
      {"A before m", kTr, kTheta0, kGamma0, kQ, kN, inf, inf, "A", fin},
      {"m NaN", kTr, kTheta0, kGamma0, kQ, kN, kA, nan, "m", fin},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(is_parameter_error(Model::make(mgo_bm3(), c.tr, c.theta0, c.gamma0, c.q, c.n, c.a, c.m), c.field,
                                   c.message));
  }
  // Signed parameters may be negative or zero.
  EXPECT_TRUE(Model::make(mgo_bm3(), kTr, kTheta0, -1.0, 0.0, kN, -1e-6, -2.0));
}

TEST(DebyeQuadraticMake, EmbeddedDebyeModel) {
  const Model m = make_model();
  const auto& d = m.debye_model();
  EXPECT_TRUE(d.is_debye());
  EXPECT_EQ(d.cvmax(), 3.0 * kN * R);
  EXPECT_EQ(d.debye_temperature_law(), DebyeTemperatureLaw::IntegratedGruneisen);
  EXPECT_EQ(d.thermal_pressure_reference(), ThermalPressureReference::ReferenceTemperature);
  EXPECT_EQ(m.tr(), kTr);
  EXPECT_EQ(m.reference_temperature(), kTr);
  EXPECT_EQ(m.theta0(), kTheta0);
  EXPECT_EQ(m.gamma0(), kGamma0);
  EXPECT_EQ(m.q(), kQ);
  EXPECT_EQ(m.n(), kN);
  EXPECT_EQ(m.a(), kA);
  EXPECT_EQ(m.m(), kM);
  EXPECT_EQ(m.isothermal_model().v0(), kV0);
  EXPECT_EQ(Model::model_name(), "DebyeQuadraticThermalPressure");
}

TEST(DebyeQuadratic, DebyePressurePlusTheCorrection) {
  const Model m = make_model();
  const auto d = plain_debye();
  for (double v : {0.8, 1.0, kV0, 1.2}) {
    for (double t : {150.0, 300.0, 1000.0, 3000.0}) {
      SCOPED_TRACE(::testing::Message() << v << ", " << t);
      const double expected = value_of(d.thermal_pressure(v, t)) + kA * (t * t - kTr * kTr) * std::pow(v / kV0, kM);
      EXPECT_NEAR(value_of(m.thermal_pressure(v, t)), expected, 1e-14 * std::fabs(expected) + 1e-15);
      EXPECT_EQ(value_of(thermal::thermal_pressure_increment(m, v, t)), value_of(m.thermal_pressure(v, t)));
    }
  }
}

TEST(DebyeQuadratic, ZeroAmplitudeIsTheDebyePressure) {
  const Model m = make_model(0.0, 7.0);
  const auto d = plain_debye();
  for (double v : {0.9, 1.15})
    for (double t : {200.0, 2500.0}) EXPECT_EQ(value_of(m.thermal_pressure(v, t)), value_of(d.thermal_pressure(v, t)));
}

TEST(DebyeQuadratic, VanishesAtTrForAnyAmplitude) {
  for (double a : {0.0, kA, -1e-3, 1e3}) {
    for (double m : {-4.0, 0.0, 10.0}) {
      const Model model = make_model(a, m);
      for (double v : {0.7, 1.0, 1.3}) EXPECT_EQ(value_of(model.thermal_pressure(v, kTr)), 0.0) << a << ", " << m;
    }
  }
}

// (T - Tr)(T + Tr) keeps the correction's digits for T close to Tr, where
// T·T - Tr·Tr would cancel.
TEST(DebyeQuadratic, CorrectionKeepsItsDigitsNearTr) {
  const Model m = make_model(1.0, 0.0);
  const Model without = make_model(0.0, 0.0);
  const double t = kTr * (1.0 + 1e-9);
  const double correction = value_of(m.thermal_pressure(kV0, t)) - value_of(without.thermal_pressure(kV0, t));
  const double exact = (t - kTr) * (t + kTr);  // both factors exact to rounding
  EXPECT_NEAR(correction, exact, 1e-12 * exact);
}

TEST(DebyeQuadratic, ErrorsOfTheDebyePartComeFirst) {
  const Model m = make_model();
  EXPECT_TRUE(is_error(m.thermal_pressure(0.0, 0.0), EosErrorKind::InvalidState, "volume"));
  EXPECT_TRUE(is_error(m.thermal_pressure(kV0, inf), EosErrorKind::InvalidState, "temperature"));
  // A huge amplitude overflows the correction only.
  EXPECT_TRUE(is_error(make_model(1e300).thermal_pressure(kV0, 1e6), EosErrorKind::NonFiniteResult));
  // (V/V0)^m overflows: NonFiniteResult, even where A is zero.
  EXPECT_TRUE(is_error(make_model(0.0, 1e4).thermal_pressure(2.0 * kV0, 500.0), EosErrorKind::NonFiniteResult));
}

TEST(DebyeQuadratic, Identities) {
  const testing::ThermalState states[] = {{0.85, 300.0}, {1.0, 1000.0}, {1.1248, 2000.0}, {1.15, 600.0}, {0.75, 3500.0}};
  testing::expect_identities(make_model(), states);
  testing::expect_identities(make_model(-5e-8, -1.0), states);
}

}  // namespace
}  // namespace quorvel
