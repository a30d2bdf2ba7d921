#include "thermal/holland_powell_thermal_pressure.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>
#include <variant>

#include "isothermal/bm3.hpp"
#include "isothermal/density_polynomial3.hpp"
#include "isothermal/modified_tait.hpp"
#include "support/expect_error.hpp"
#include "thermal/thermal_identities.hpp"

namespace quorvel {
namespace {

using testing::is_error;
using testing::is_parameter_error;
using testing::value_of;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double R = 8.31446261815324;

using Model = HollandPowellThermalPressure<BM3>;
using TaitModel = HollandPowellThermalPressure<ModifiedTait>;
static_assert(CaloricEos<Model>);
static_assert(CaloricEos<TaitModel>);
static_assert(HasGruneisenFunction<Model>);

// Forsterite-like: V0 = 4.366 J/bar, K0 = 128 GPa, θ = 471 K (Einstein),
// α0 = 2.85e-5 1/K, n = 7, Tr = 298.15 K.
constexpr double kV0 = 4.366, kK0 = 128.0, kTr = 298.15, kTheta = 471.0, kAlpha0 = 2.85e-5, kN = 7.0;
BM3 fo_bm3() { return BM3::make(kV0, kK0, 4.2).value(); }
ModifiedTait fo_tait() { return ModifiedTait::make(kV0, kK0, 4.2, -4.2 / kK0).value(); }
Model make_model(double alpha0 = kAlpha0) { return Model::make(fo_bm3(), kTr, kTheta, alpha0, kN).value(); }
TaitModel make_tait() { return TaitModel::make(fo_tait(), kTr, kTheta, kAlpha0, kN).value(); }

// Independent forms: E from expm1, Cv as the textbook x²eˣ/(eˣ - 1)².
double einstein_e(double t) { return 3.0 * kN * R * kTheta / std::expm1(kTheta / t); }
double einstein_cv(double t) {
  const double x = kTheta / t;
  return 3.0 * kN * R * x * x * std::exp(x) / (std::expm1(x) * std::expm1(x));
}

TEST(HollandPowellMake, ChecksInDeclaredOrder) {
  struct Case {
    std::string_view name;
    double tr, theta, alpha0, n;
    std::string_view field, message;
  };
  const std::string_view pf = "must be positive and finite", fin = "must be finite";
  const Case cases[] = {
      {"Tr zero", 0.0, kTheta, kAlpha0, kN, "Tr", pf},
      {"Tr infinite", inf, kTheta, kAlpha0, kN, "Tr", pf},
      {"Tr before theta", -1.0, 0.0, kAlpha0, kN, "Tr", pf},
      {"theta zero", kTr, 0.0, kAlpha0, kN, "theta", pf},
      {"theta zero with n zero", kTr, 0.0, kAlpha0, 0.0, "theta", pf},
      {"theta NaN", kTr, nan, kAlpha0, kN, "theta", pf},
      {"alpha0 NaN", kTr, kTheta, nan, kN, "alpha0", fin},
      {"alpha0 before n", kTr, kTheta, -inf, 0.0, "alpha0", fin},
      {"n zero", kTr, kTheta, kAlpha0, 0.0, "n", pf},
      {"n infinite", kTr, kTheta, kAlpha0, inf, "n", pf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(is_parameter_error(Model::make(fo_bm3(), c.tr, c.theta, c.alpha0, c.n), c.field, c.message));
    EXPECT_TRUE(is_parameter_error(TaitModel::make(fo_tait(), c.tr, c.theta, c.alpha0, c.n), c.field, c.message));
  }
  EXPECT_TRUE(Model::make(fo_bm3(), kTr, kTheta, 0.0, kN));
  EXPECT_TRUE(Model::make(fo_bm3(), kTr, kTheta, -1e-5, kN));
}

// θ/Tr so large that Cv(Tr) underflows to 0: k = K0·α0/0 is not finite.
TEST(HollandPowellMake, VanishingReferenceHeatCapacityIsNonFinite) {
  for (double alpha0 : {kAlpha0, 0.0}) {
    EXPECT_TRUE(is_error(Model::make(fo_bm3(), 1.0, 1e6, alpha0, kN), EosErrorKind::NonFiniteResult));
    EXPECT_TRUE(is_error(TaitModel::make(fo_tait(), 1.0, 1e6, alpha0, kN), EosErrorKind::NonFiniteResult));
  }
  // Just inside the range the model exists.
  EXPECT_TRUE(Model::make(fo_bm3(), 1.0, 600.0, kAlpha0, kN));
}

TEST(HollandPowellMake, DerivedValues) {
  const Model m = make_model();
  EXPECT_NEAR(m.reference_heat_capacity(), einstein_cv(kTr), 1e-14 * einstein_cv(kTr));
  EXPECT_NEAR(m.pressure_coefficient(), kK0 * kAlpha0 / einstein_cv(kTr), 1e-14 * m.pressure_coefficient());
  EXPECT_EQ(m.tr(), kTr);
  EXPECT_EQ(m.theta(), kTheta);
  EXPECT_EQ(m.alpha0(), kAlpha0);
  EXPECT_EQ(m.n(), kN);
  EXPECT_EQ(Model::model_name(), "HollandPowellThermalPressure");
  EXPECT_EQ(TaitModel::model_name(), "ThermalModifiedTait");
  const TaitModel t = make_tait();
  EXPECT_EQ(t.reference_heat_capacity(), m.reference_heat_capacity());
  EXPECT_EQ(t.pressure_coefficient(), m.pressure_coefficient());
}

// K0 of the density polynomial is ρ0·(c1 + 2·c2·ρ0 + 3·c3·ρ0²) = 327.25 here.
TEST(HollandPowellMake, DensityPolynomialReferenceBulkModulus) {
  const auto dp3 = DensityPolynomial3::make(1.0, 3.5, 4.0, 20.0, 0.0, 2.0).value();
  const auto m = HollandPowellThermalPressure<DensityPolynomial3>::make(dp3, kTr, kTheta, kAlpha0, kN);
  ASSERT_TRUE(m);
  EXPECT_DOUBLE_EQ(m->pressure_coefficient(), 327.25 * kAlpha0 / m->reference_heat_capacity());
  // A selectable isothermal model answers with the model it holds.
  struct Selection {
    std::variant<BM3, DensityPolynomial3> held;
    const std::variant<BM3, DensityPolynomial3>& variant() const noexcept { return held; }
    EosResult pressure(double v) const noexcept { return std::visit([v](const auto& x) { return x.pressure(v); }, held); }
    EosResult bulk_modulus(double v) const noexcept {
      return std::visit([v](const auto& x) { return x.bulk_modulus(v); }, held);
    }
    EosResult volume(double p) const noexcept { return std::visit([p](const auto& x) { return x.volume(p); }, held); }
    double v0() const noexcept { return std::visit([](const auto& x) { return x.v0(); }, held); }
  };
  const auto selected = HollandPowellThermalPressure<Selection>::make(Selection{dp3}, kTr, kTheta, kAlpha0, kN);
  ASSERT_TRUE(selected);
  EXPECT_EQ(selected->pressure_coefficient(), m->pressure_coefficient());
}

// Cv/(3nR) = x²e^(-x)/(1 - e^(-x))², x = θ/T, against 40-digit values. The
// textbook form cancels for x ≪ 1 (5e-8 off at x = 1e-9).
TEST(HollandPowellHeatCapacity, AgainstHighPrecisionValues) {
  struct Case {
    double x, reduced;
  };
  const Case cases[] = {
      {1e-9, 0.99999999999999999992},        {1e-6, 0.99999999999991666667},
      {1e-3, 0.99999991666667083333},        {0.5, 0.97942452225819094121},
      {2.5, 0.60889005041172739489},         {40.0, 6.7973668084665424503e-15},
      {700.0, 4.8312415064422877198e-299},
  };
  const Model m = make_model();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    const double t = kTheta / c.x;
    EXPECT_NEAR(value_of(m.molar_heat_capacity_v(kV0, t)), 3.0 * kN * R * c.reduced, 4e-15 * 3.0 * kN * R * c.reduced);
  }
  // Far past the underflow of e^(-x): exactly 0, not NaN.
  EXPECT_EQ(value_of(m.molar_heat_capacity_v(kV0, kTheta / 1e4)), 0.0);
  // θ/T underflowing to 0 takes the classical limit 3nR.
  const Model soft = Model::make(fo_bm3(), kTr, 1e-300, kAlpha0, kN).value();
  EXPECT_EQ(value_of(soft.molar_heat_capacity_v(kV0, 1e300)), 3.0 * kN * R);
  // Cv at Tr is the stored reference value. The inputs are read at run time
  // on both sides, as they are in use: an optimiser may otherwise fold one
  // side with correctly rounded constant arithmetic and the other not.
  volatile double tr = kTr, theta = kTheta;
  const Model runtime = Model::make(fo_bm3(), tr, theta, kAlpha0, kN).value();
  EXPECT_EQ(value_of(runtime.molar_heat_capacity_v(2.0, tr)), runtime.reference_heat_capacity());
}

TEST(HollandPowellHeatCapacity, IsTheTemperatureDerivativeOfTheEnergy) {
  const Model m = make_model();
  for (double t : {50.0, 298.15, 1000.0, 3000.0}) {
    const double dedt = testing::five_point_derivative([](double tt) { return EosResult(einstein_e(tt)); }, t, 1e-3 * t);
    EXPECT_NEAR(value_of(m.molar_heat_capacity_v(kV0, t)), dedt, 1e-8 * dedt) << t;
  }
}

TEST(HollandPowellThermalPressure, AgainstTheEinsteinEnergy) {
  const Model m = make_model();
  const double k = kK0 * kAlpha0 / einstein_cv(kTr);
  for (double v : {3.5, kV0, 5.0}) {
    for (double t : {100.0, 298.15, 800.0, 2000.0}) {
      SCOPED_TRACE(::testing::Message() << v << ", " << t);
      const double expected = k * (einstein_e(t) - einstein_e(kTr));
      EXPECT_NEAR(value_of(m.thermal_pressure(v, t)), expected, 1e-13 * std::fabs(expected) + 1e-16);
      EXPECT_EQ(value_of(thermal::thermal_pressure_increment(m, v, t)), value_of(m.thermal_pressure(v, t)));
    }
    EXPECT_EQ(value_of(m.thermal_pressure(v, kTr)), 0.0);
  }
  // Over the modified Tait part the thermal pressure is the same function.
  EXPECT_EQ(value_of(make_tait().thermal_pressure(4.0, 1500.0)), value_of(m.thermal_pressure(4.0, 1500.0)));
}

TEST(HollandPowellThermalPressure, StateChecks) {
  const Model m = make_model();
  for (double v : {0.0, -1.0, nan, inf}) {
    EXPECT_TRUE(is_error(m.thermal_pressure(v, 1000.0), EosErrorKind::InvalidState, "volume"));
    EXPECT_TRUE(is_error(m.molar_heat_capacity_v(v, 1000.0), EosErrorKind::InvalidState, "volume"));
    EXPECT_TRUE(is_error(m.gruneisen_function(v), EosErrorKind::InvalidState, "volume"));
  }
  for (double t : {0.0, -1.0, nan, inf}) {
    EXPECT_TRUE(is_error(m.thermal_pressure(kV0, t), EosErrorKind::InvalidState, "temperature"));
    EXPECT_TRUE(is_error(m.molar_heat_capacity_v(kV0, t), EosErrorKind::InvalidState, "temperature"));
  }
  EXPECT_TRUE(is_error(m.thermal_pressure(0.0, 0.0), EosErrorKind::InvalidState, "volume"));
  EXPECT_TRUE(is_error(m.molar_heat_capacity_v(0.0, 0.0), EosErrorKind::InvalidState, "volume"));
}

TEST(HollandPowellGruneisen, LinearInVolume) {
  const Model m = make_model();
  const double gamma0 = 10000.0 * kV0 * kAlpha0 * kK0 / m.reference_heat_capacity();
  EXPECT_NEAR(value_of(m.gruneisen_function(kV0)), gamma0, 1e-15 * gamma0);
  EXPECT_NEAR(value_of(thermal::gruneisen_parameter(m, kV0, 1234.0)), gamma0, 1e-15 * gamma0);
  for (double f : {0.5, 0.8, 1.25}) {
    EXPECT_NEAR(value_of(m.gruneisen_function(f * kV0)), f * gamma0, 1e-15 * gamma0);
    // It is also the thermodynamic value, since (∂P/∂T)_V = k·Cv.
    EXPECT_NEAR(value_of(thermal::generic::gruneisen_parameter(m, f * kV0, 900.0)), f * gamma0, 1e-6 * gamma0);
  }
  EXPECT_TRUE(is_error(make_model(1e300).gruneisen_function(1e10), EosErrorKind::NonFiniteResult));
}

TEST(HollandPowellIdentities, BothIsothermalKinds) {
  const testing::ThermalState states[] = {{3.9, 298.15}, {4.1, 1000.0}, {4.366, 2000.0}, {4.5, 600.0}, {3.6, 3000.0}};
  testing::expect_identities(make_model(), states);
  testing::expect_identities(make_tait(), states);
}

TEST(HollandPowellIdentities, AdiabaticAboveIsothermal) {
  const TaitModel m = make_tait();
  for (double t : {500.0, 1500.0}) {
    const double ks = value_of(thermal::adiabatic_bulk_modulus(m, 4.2, t));
    const double kt = value_of(thermal::bulk_modulus(m, 4.2, t, 1e-6));
    const double cp = value_of(thermal::molar_heat_capacity_p(m, 4.2, t));
    const double cv = value_of(m.molar_heat_capacity_v(4.2, t));
    EXPECT_GT(ks, kt);
    EXPECT_GT(cp, cv);
    EXPECT_NEAR(ks, kt * cp / cv, 1e-14 * ks);
  }
}

}  // namespace
}  // namespace quorvel
