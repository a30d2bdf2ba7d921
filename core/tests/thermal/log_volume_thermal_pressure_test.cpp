#include "thermal/log_volume_thermal_pressure.hpp"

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

using Model = LogVolumeThermalPressure<BM3>;
static_assert(ThermalEos<Model>);
static_assert(!CaloricEos<Model>);

constexpr double kV0 = 1.1248, kTr = 300.0, kAlphaKTRef = 0.006, kDKdT = -0.02;
BM3 mgo_bm3() { return BM3::make(kV0, 160.0, 4.0).value(); }
Model make_model(double alpha_kt_ref = kAlphaKTRef, double dk_dt_v = kDKdT) {
  return Model::make(mgo_bm3(), kTr, alpha_kt_ref, dk_dt_v).value();
}

TEST(LogVolumeThermalPressureMake, ChecksInDeclaredOrder) {
  struct Case {
    std::string_view name;
    double tr, alpha_kt_ref, dk_dt_v;
    std::string_view field, message;
  };
  const std::string_view pf = "must be positive and finite", fin = "must be finite";
  const Case cases[] = {
      {"Tr zero", 0.0, kAlphaKTRef, kDKdT, "Tr", pf},
      {"Tr NaN", nan, kAlphaKTRef, kDKdT, "Tr", pf},
      {"Tr before the slopes", -1.0, nan, nan, "Tr", pf},
      {"alpha_KT_ref NaN", kTr, nan, kDKdT, "alpha_KT_ref", fin},
      {"alpha_KT_ref before dK_dT_V", kTr, inf, inf, "alpha_KT_ref", fin},
      {"dK_dT_V NaN", kTr, kAlphaKTRef, nan, "dK_dT_V", fin},
      {"dK_dT_V infinite", kTr, kAlphaKTRef, -inf, "dK_dT_V", fin},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(is_parameter_error(Model::make(mgo_bm3(), c.tr, c.alpha_kt_ref, c.dk_dt_v), c.field, c.message));
  }
  const Model m = make_model();
  EXPECT_EQ(m.tr(), kTr);
  EXPECT_EQ(m.alpha_kt_ref(), kAlphaKTRef);
  EXPECT_EQ(m.dk_dt_v(), kDKdT);
  EXPECT_EQ(Model::model_name(), "LogVolumeThermalPressure");
}

TEST(LogVolumeThermalPressure, AgainstTheFormula) {
  const Model m = make_model();
  for (double v : {0.5, 0.9, 1.3, 2.5}) {
    for (double t : {100.0, 300.0, 1700.0}) {
      SCOPED_TRACE(::testing::Message() << v << ", " << t);
      // Written with the logarithm of V/V0 instead of V0/V.
      const double expected = (kAlphaKTRef - std::log(v / kV0) * kDKdT) * (t - kTr);
      EXPECT_NEAR(value_of(m.thermal_pressure(v, t)), expected, 1e-15 * std::fabs(expected) + 1e-300);
      EXPECT_EQ(value_of(thermal::thermal_pressure_increment(m, v, t)), value_of(m.thermal_pressure(v, t)));
    }
  }
  // dK_dT_V has no effect at V0; at V0/e the slope changes by exactly dK_dT_V.
  for (double dk : {0.0, 1.0, -5.0}) EXPECT_EQ(value_of(make_model(kAlphaKTRef, dk).thermal_pressure(kV0, 1300.0)), 6.0);
  EXPECT_NEAR(value_of(make_model(0.0, 0.01).thermal_pressure(kV0 / std::exp(1.0), 1300.0)), 10.0, 1e-14);
}

// ln(V0/V) stays exact for volumes whose ratio to V0 leaves the double range.
TEST(LogVolumeThermalPressure, ExtremeVolumesKeepTheLogarithm) {
  const Model m = make_model(0.0, 1.0);
  // ln V of a subnormal V from the exactly rescaled normal number V·2^1074.
  auto log_of = [](double v) { return std::log(std::ldexp(v, 1074)) - 1074.0 * std::log(2.0); };
  for (double v : {1e-320, 0x1p-1074, 1e-310}) {  // V0/V overflows
    SCOPED_TRACE(v);
    const double expected = std::log(kV0) - log_of(v);
    EXPECT_NEAR(value_of(m.thermal_pressure(v, kTr + 1.0)), expected, 1e-14 * expected);
  }
  // V0/V subnormal.
  const double expected = std::log(kV0) - std::log(1e308);
  EXPECT_NEAR(value_of(m.thermal_pressure(1e308, kTr + 1.0)), expected, 1e-14 * std::fabs(expected));
}

// Next to V0 the logarithm keeps its digits (ln of a rounded quotient would
// keep about four of them at V/V0 - 1 = 1e-12).
TEST(LogVolumeThermalPressure, NearReferenceVolumeKeepsTheLogarithm) {
  const Model m = make_model(0.0, 1.0);
  for (double relative : {1e-12, -3e-13, 1e-9, 0.3, -0.4}) {
    SCOPED_TRACE(relative);
    const double v = kV0 * (1.0 + relative);
    // In extended precision; V0 - V of two doubles is exact near V0.
    const long double expected =
        std::log1p((static_cast<long double>(kV0) - static_cast<long double>(v)) / static_cast<long double>(v));
    EXPECT_NEAR(value_of(m.thermal_pressure(v, kTr + 1.0)), static_cast<double>(expected),
                1e-15 * std::fabs(static_cast<double>(expected)));
  }
}

TEST(LogVolumeThermalPressure, StateChecksAndOverflow) {
  const Model m = make_model();
  EXPECT_TRUE(is_error(m.thermal_pressure(0.0, 0.0), EosErrorKind::InvalidState, "volume"));
  EXPECT_TRUE(is_error(m.thermal_pressure(-kV0, 500.0), EosErrorKind::InvalidState, "volume"));
  EXPECT_TRUE(is_error(m.thermal_pressure(kV0, nan), EosErrorKind::InvalidState, "temperature"));
  EXPECT_TRUE(is_error(make_model(1e300, 0.0).thermal_pressure(kV0, 1e10), EosErrorKind::NonFiniteResult));
  EXPECT_TRUE(is_error(make_model(0.0, 1e307).thermal_pressure(1e-300, 1e3), EosErrorKind::NonFiniteResult));
}

TEST(LogVolumeThermalPressure, Identities) {
  const testing::ThermalState states[] = {{0.9, 300.0}, {1.0, 1000.0}, {1.1248, 2000.0}, {1.2, 600.0}, {0.8, 3500.0}};
  testing::expect_identities(make_model(), states);
  testing::expect_identities(make_model(0.004, 0.03), states);
}

TEST(LogVolumeThermalPressure, ExpansivityTimesBulkModulusIsTheSlope) {
  const Model m = make_model();
  for (double v : {0.9, 1.1}) {
    const double alpha = value_of(thermal::thermal_expansivity(m, v, 1500.0, 1e-5));
    const double k = value_of(thermal::bulk_modulus(m, v, 1500.0, 1e-6));
    EXPECT_NEAR(alpha * k, kAlphaKTRef + std::log(kV0 / v) * kDKdT, 1e-9);
  }
}

}  // namespace
}  // namespace quorvel
