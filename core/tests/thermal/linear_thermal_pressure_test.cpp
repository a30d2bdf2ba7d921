#include "thermal/linear_thermal_pressure.hpp"

#include <gtest/gtest.h>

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

using Model = LinearThermalPressure<BM3>;
static_assert(ThermalEos<Model>);
static_assert(!CaloricEos<Model>);
static_assert(!HasGruneisenFunction<Model>);

constexpr double kV0 = 1.1248, kTr = 300.0, kAlphaKT = 0.005;
BM3 mgo_bm3() { return BM3::make(kV0, 160.0, 4.0).value(); }
Model make_model(double alpha_kt = kAlphaKT) { return Model::make(mgo_bm3(), kTr, alpha_kt).value(); }

TEST(LinearThermalPressureMake, ChecksInDeclaredOrder) {
  struct Case {
    std::string_view name;
    double tr, alpha_kt;
    std::string_view field, message;
  };
  const std::string_view pf = "must be positive and finite", fin = "must be finite";
  const Case cases[] = {
      {"Tr zero", 0.0, kAlphaKT, "Tr", pf},
      {"Tr negative", -300.0, kAlphaKT, "Tr", pf},
      {"Tr NaN", nan, kAlphaKT, "Tr", pf},
      {"Tr infinite", inf, kAlphaKT, "Tr", pf},
      {"alpha_KT NaN", kTr, nan, "alpha_KT", fin},
      {"alpha_KT infinite", kTr, -inf, "alpha_KT", fin},
      {"Tr before alpha_KT", 0.0, nan, "Tr", pf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(is_parameter_error(Model::make(mgo_bm3(), c.tr, c.alpha_kt), c.field, c.message));
  }
  // Any finite slope, of either sign, is a model.
  for (double alpha_kt : {0.0, -0.01, 1e300}) EXPECT_TRUE(Model::make(mgo_bm3(), kTr, alpha_kt)) << alpha_kt;
  const Model m = make_model();
  EXPECT_EQ(m.tr(), kTr);
  EXPECT_EQ(m.reference_temperature(), kTr);
  EXPECT_EQ(m.alpha_kt(), kAlphaKT);
  EXPECT_EQ(m.isothermal_model().v0(), kV0);
  EXPECT_EQ(Model::model_name(), "LinearThermalPressure");
}

TEST(LinearThermalPressure, SameAtEveryVolume) {
  const Model m = make_model();
  for (double v : {1e-300, 0.5, kV0, 3.0, 1e300}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(value_of(m.thermal_pressure(v, 1300.0)), 5.0);
    EXPECT_EQ(value_of(thermal::thermal_pressure_increment(m, v, 1300.0)), 5.0);
    EXPECT_EQ(value_of(m.thermal_pressure(v, kTr)), 0.0);
    EXPECT_EQ(value_of(m.thermal_pressure(v, 100.0)), -1.0);
  }
  EXPECT_EQ(value_of(thermal::pressure(m, kV0, 1300.0)), 5.0);  // P_iso(V0) = 0
}

TEST(LinearThermalPressure, StateChecksVolumeFirst) {
  const Model m = make_model();
  for (double v : {0.0, -1.0, nan, inf})
    EXPECT_TRUE(is_error(m.thermal_pressure(v, 1300.0), EosErrorKind::InvalidState, "volume",
                         "must be positive and finite"));
  for (double t : {0.0, -1.0, nan, inf})
    EXPECT_TRUE(is_error(m.thermal_pressure(kV0, t), EosErrorKind::InvalidState, "temperature",
                         "must be positive and finite"));
  EXPECT_TRUE(is_error(m.thermal_pressure(0.0, 0.0), EosErrorKind::InvalidState, "volume"));
  EXPECT_TRUE(is_error(thermal::pressure(m, 0.0, 0.0), EosErrorKind::InvalidState, "volume"));
  EXPECT_TRUE(is_error(thermal::thermal_pressure_increment(m, 0.0, 1300.0), EosErrorKind::InvalidState, "volume"));
}

TEST(LinearThermalPressure, OverflowIsNonFinite) {
  const Model m = make_model(1e300);
  EXPECT_TRUE(is_error(m.thermal_pressure(kV0, 1e10), EosErrorKind::NonFiniteResult));
  EXPECT_TRUE(is_error(thermal::pressure(m, kV0, 1e10), EosErrorKind::NonFiniteResult));
}

TEST(LinearThermalPressure, DerivedQuantities) {
  const Model m = make_model();
  // (∂P/∂T)_V is alpha_KT exactly, so α·K_T = alpha_KT.
  for (double v : {0.9, kV0, 1.2}) {
    const double k = value_of(thermal::bulk_modulus(m, v, 1000.0, 1e-6));
    EXPECT_NEAR(value_of(thermal::thermal_expansivity(m, v, 1000.0, 1e-5)) * k, kAlphaKT, 1e-12);
    // The thermal part has no volume dependence: K_T is the isothermal one.
    EXPECT_NEAR(k, value_of(mgo_bm3().bulk_modulus(v)), 1e-7 * k);
  }
  EXPECT_NEAR(value_of(thermal::temperature(m, 5.0, kV0)), 1300.0, 1e-8 * 1300.0);
  EXPECT_NEAR(value_of(thermal::dac_thermal_pressure(m, 1.0, 1300.0, 0.25)), 1.25, 1e-15);
}

TEST(LinearThermalPressure, Identities) {
  const testing::ThermalState states[] = {{0.9, 300.0}, {1.0, 1000.0}, {1.1248, 2000.0}, {1.2, 600.0}, {0.8, 3500.0}};
  for (double alpha_kt : {kAlphaKT, 0.012}) {
    SCOPED_TRACE(alpha_kt);
    testing::expect_identities(make_model(alpha_kt), states);
  }
}

}  // namespace
}  // namespace quorvel
