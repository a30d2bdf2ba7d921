/*
 * Tests ThermalReferenceState over BM3, a thermal model that re-references an isothermal EOS at
 * each temperature: state_eos(T) returns a BM3 whose V0, K0 and K0' follow the selected
 * thermal-expansion, reference-volume and bulk-modulus laws. A model is built with make and may
 * then be switched to other temperature laws with with_temperature_laws; both check their inputs
 * in a fixed order, and the tests pin that order. The helpers linear_model, cubic_model and
 * all_law_combinations supply shared models, and later tests check that pressure, bulk modulus,
 * expansivity and the identities all agree with the state model at the same temperature.
 */
#include "thermal/thermal_reference_state.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "isothermal/bm2.hpp"
#include "isothermal/bm3.hpp"
#include "isothermal/density_polynomial3.hpp"
#include "support/expect_error.hpp"
#include "thermal/thermal_identities.hpp"

namespace quorvel {
namespace {

using testing::is_error;
using testing::is_parameter_error;
using testing::value_of;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

using Model = ThermalReferenceState<BM3>;
// Compile-time concept checks: the model is usable as a thermal EOS but does not satisfy the
// caloric concept.
static_assert(ThermalEos<Model>);
static_assert(!CaloricEos<Model>);

using E = ThermalExpansionLaw;
using R = ReferenceVolumeLaw;
using B = BulkModulusLaw;

// With these values a 1000 K rise and dK_dT = -0.02 give K0(1300) = 160 - 20 = 140.
constexpr double kV0 = 1.1248, kK0 = 160.0, kK0Prime = 4.0, kTr = 300.0;
BM3 bm3() { return BM3::make(kV0, kK0, kK0Prime).value(); }

// The default alpha1 is 0 because make rejects a nonzero alpha1 with constant expansion.
Model linear_model(E expansion = E::Constant, R volume = R::IntegratedExpansivity, double alpha0 = 3e-5,
                   double dk_dt = -0.02, double alpha1 = 0.0) {
  return Model::make(bm3(), expansion, volume, kTr, alpha0, dk_dt, alpha1).value();
}
// Built with dK_dT = 0 because the reciprocal cubic law rejects a nonzero K0 slope; the linear law
// is set first and is then replaced by with_temperature_laws.
Model cubic_model(double beta1 = 1e-7, double beta2 = 2e-11, double beta3 = -3e-15, double kprime = 0.0) {
  return Model::make(bm3(), E::LinearTemperature, R::Berman, kTr, 3e-5, 0.0, 1e-8)
      .value()
      .with_temperature_laws(B::ReciprocalCubic, beta1, beta2, beta3, kprime)
      .value();
}

// Every accepted combination of laws, with readable names.
struct NamedModel {
  std::string_view name;
  Model model;
};
// Pairings that make rejects are absent here: linear-temperature volume with non-constant
// expansion, and Berman volume with anything but linear-temperature expansion.
std::vector<NamedModel> all_law_combinations() {
  return {
      {"constant, integrated", linear_model(E::Constant, R::IntegratedExpansivity)},
      {"linear_temperature, integrated", linear_model(E::LinearTemperature, R::IntegratedExpansivity, 3e-5, -0.02, 1e-8)},
      {"linear_reference_temperature, integrated",
       linear_model(E::LinearReferenceTemperature, R::IntegratedExpansivity, 3e-5, -0.02, 1e-8)},
      {"constant, linear volume", linear_model(E::Constant, R::LinearTemperature)},
      {"linear_temperature, berman", linear_model(E::LinearTemperature, R::Berman, 3e-5, -0.02, 1e-8)},
      {"reciprocal cubic", cubic_model()},
      {"K0' drift", linear_model().with_temperature_laws(B::LinearTemperature, 0.0, 0.0, 0.0, 2e-4).value()},
  };
}

// Some cases break more than one parameter, and the one expected is the earliest checked. For
// example, "Tr before alpha0" has Tr = -1 and alpha0 = NaN, and Tr is reported.
TEST(ThermalReferenceState, ConstructionChecksInOrder) {
  struct Case {
    std::string_view label;
    E expansion;
    R volume;
    double tr, alpha0, dk_dt, alpha1;
    std::string_view name, message;
  };
  constexpr std::string_view pf = "must be positive and finite", fin = "must be finite";
  // The case order follows the check order: Tr, alpha0, dK_dT, alpha1 finiteness, alpha1 zero for
  // constant expansion, then whether the volume and expansion laws are compatible.
  const Case cases[] = {
      {"Tr zero", E::Constant, R::IntegratedExpansivity, 0.0, 3e-5, 0.0, 0.0, "Tr", pf},
      {"Tr before alpha0", E::Constant, R::IntegratedExpansivity, -1.0, nan, 0.0, 0.0, "Tr", pf},
      {"Tr infinite", E::Constant, R::IntegratedExpansivity, inf, 3e-5, 0.0, 0.0, "Tr", pf},
      {"alpha0", E::Constant, R::IntegratedExpansivity, 300.0, nan, 0.0, 0.0, "alpha0", fin},
      {"dK_dT", E::Constant, R::IntegratedExpansivity, 300.0, 3e-5, inf, 0.0, "dK_dT", fin},
      {"alpha1", E::LinearTemperature, R::IntegratedExpansivity, 300.0, 3e-5, 0.0, nan, "alpha1", fin},
      {"alpha1 with constant expansion", E::Constant, R::IntegratedExpansivity, 300.0, 3e-5, 0.0, 0.001, "alpha1",
       "must be zero for constant thermal expansion"},
      {"alpha1 error before the volume-law errors", E::Constant, R::Berman, 300.0, 3e-5, 0.0, 0.001, "alpha1",
       "must be zero for constant thermal expansion"},
      {"linear volume, linear expansion", E::LinearTemperature, R::LinearTemperature, 300.0, 3e-5, 0.0, 0.0,
       "reference_volume_law", "linear temperature volume requires constant expansivity configuration"},
      {"linear volume, linear reference expansion", E::LinearReferenceTemperature, R::LinearTemperature, 300.0,
       3e-5, 0.0, 1e-8, "reference_volume_law", "linear temperature volume requires constant expansivity configuration"},
      {"berman, constant expansion", E::Constant, R::Berman, 300.0, 3e-5, 0.0, 0.0, "reference_volume_law",
       "Berman volume requires linear-temperature expansivity configuration"},
      {"berman, linear reference expansion", E::LinearReferenceTemperature, R::Berman, 300.0, 3e-5, 0.0, 0.0,
       "reference_volume_law", "Berman volume requires linear-temperature expansivity configuration"},
  };
  // The label is streamed so that a failing case can be identified.
  for (const Case& c : cases) {
    EXPECT_TRUE(is_parameter_error(Model::make(bm3(), c.expansion, c.volume, c.tr, c.alpha0, c.dk_dt, c.alpha1),
                                   c.name, c.message))
        << c.label;
  }
  // Negative expansivity and K0 slope are allowed.
  EXPECT_TRUE(Model::make(bm3(), E::Constant, R::LinearTemperature, 300.0, -1e-5, 0.1, 0.0).has_value());
}

// with_temperature_laws checks the betas for finiteness, then requires dK_dT = 0 for the cubic
// law, then checks the K0' coefficient, and finally asks whether the isothermal model supports a
// K0' shift.
TEST(ThermalReferenceState, TemperatureLawChecksInOrder) {
  const Model linear = linear_model();  // dK_dT = -0.02
  const Model flat = linear_model(E::Constant, R::IntegratedExpansivity, 3e-5, 0.0);
  constexpr std::string_view shift_message = "reference EOS does not support a pressure-derivative shift";
  EXPECT_TRUE(is_parameter_error(flat.with_temperature_laws(B::ReciprocalCubic, 0.0, nan, 0.0, 0.0),
                                 "compressibility coefficient", "must be finite"));
  // beta3 is infinite and kprime is NaN at the same time; the beta is reported first.
  EXPECT_TRUE(is_parameter_error(flat.with_temperature_laws(B::ReciprocalCubic, 0.0, 0.0, inf, nan),
                                 "compressibility coefficient", "must be finite"));
  // Here the model has dK_dT = -0.02, so the slope rule fires before the NaN kprime is checked.
  EXPECT_TRUE(is_parameter_error(linear.with_temperature_laws(B::ReciprocalCubic, 0.0, 0.0, 0.0, nan), "dK_dT",
                                 "must be zero with cubic compressibility"));
  // flat has a zero slope, so the NaN kprime is the first failure.
  EXPECT_TRUE(is_parameter_error(flat.with_temperature_laws(B::ReciprocalCubic, 0.0, 0.0, 0.0, nan),
                                 "kprime_log_coefficient", "must be finite"));
  EXPECT_TRUE(is_parameter_error(flat.with_temperature_laws(B::LinearTemperature, 0.0, 0.0, 0.0, inf),
                                 "kprime_log_coefficient", "must be finite"));
  // The betas are not looked at with the linear law.
  EXPECT_TRUE(linear.with_temperature_laws(B::LinearTemperature, nan, 0.0, 0.0, 0.0).has_value());

  // The drift needs an isothermal model with a shiftable K0'.
  const auto over_bm2 = ThermalReferenceState<BM2>::make(BM2::make(kV0, kK0).value(), E::Constant,
                                                         R::IntegratedExpansivity, kTr, 3e-5, 0.0, 0.0)
                            .value();
  // BM2 has no K0' to shift, so any nonzero drift coefficient is rejected.
  EXPECT_TRUE(is_parameter_error(over_bm2.with_temperature_laws(B::LinearTemperature, 0.0, 0.0, 0.0, 0.1),
                                 "kprime_log_coefficient", shift_message));
  EXPECT_TRUE(over_bm2.with_temperature_laws(B::LinearTemperature, 0.0, 0.0, 0.0, 0.0).has_value());
  // Negative zero passes just as zero does, so the rejection applies only to nonzero values.
  EXPECT_TRUE(over_bm2.with_temperature_laws(B::LinearTemperature, 0.0, 0.0, 0.0, -0.0).has_value());

  // The drift is stored as a coefficient; the isothermal model keeps its own K0'.
  const Model drifting = flat.with_temperature_laws(B::LinearTemperature, 0.0, 0.0, 0.0, 0.1).value();
  EXPECT_EQ(drifting.kprime_log_coefficient(), 0.1);
  EXPECT_EQ(drifting.isothermal_model().k0_prime(), kK0Prime);  // the check's shifted model is discarded
}

// At Tr every law contributes a zero change. K0 is compared with DOUBLE_EQ because the cubic law
// goes through the reciprocal of K0, which may round.
TEST(ThermalReferenceState, StateEosAtTrIsTheIsothermalModel) {
  for (const auto& [name, m] : all_law_combinations()) {
    SCOPED_TRACE(name);
    const BM3 at_tr = m.state_eos(kTr).value();
    EXPECT_EQ(at_tr.v0(), kV0);
    EXPECT_DOUBLE_EQ(at_tr.k0(), kK0);
    EXPECT_EQ(at_tr.k0_prime(), kK0Prime);
    for (double ratio : {0.6, 0.8, 1.0, 1.02}) {
      // The thermal pressure vanishes at Tr across compressions and slight expansion.
      EXPECT_NEAR(value_of(m.thermal_pressure(ratio * kV0, kTr)), 0.0, 1e-12) << ratio;
    }
  }
}

// dT = 1000 K. The integrated volume is V0·exp(3e-5·1000) = V0·exp(0.03), and the linear volume is
// V0·(1 + 0.03).
TEST(ThermalReferenceState, LinearLawsAtThousandKelvinAboveTr) {
  // alpha0 = 3e-5, dK_dT = -0.02, Tr = 300, T = 1300.
  const BM3 integrated = linear_model(E::Constant, R::IntegratedExpansivity).state_eos(1300.0).value();
  EXPECT_DOUBLE_EQ(integrated.v0(), kV0 * std::exp(0.03));
  EXPECT_DOUBLE_EQ(integrated.k0(), kK0 - 20.0);
  const BM3 linear = linear_model(E::Constant, R::LinearTemperature).state_eos(1300.0).value();
  EXPECT_DOUBLE_EQ(linear.v0(), kV0 * 1.03);
  EXPECT_DOUBLE_EQ(linear.k0(), kK0 - 20.0);
  EXPECT_EQ(linear.k0_prime(), kK0Prime);
}

// V0(T)/V0 = exp(∫ α dT') against a Simpson quadrature of the expansivity law.
double integrated_expansion(double alpha0, double alpha1, E law, double t) {
  // Expansivity laws written out independently. Constant falls through to alpha0.
  auto alpha = [&](double x) {
    switch (law) {
      case E::LinearTemperature: return alpha0 + alpha1 * x;
      case E::LinearReferenceTemperature: return alpha0 + alpha1 * (x - kTr);
      case E::Constant: break;
    }
    return alpha0;
  };
  // Composite Simpson's rule with an even n. For t < Tr, h is negative and the integral takes its
  // sign; at t = Tr, h = 0 and the ratio is exp(0) = 1.
  const int n = 200;
  const double h = (t - kTr) / n;
  double sum = alpha(kTr) + alpha(t);
  for (int i = 1; i < n; ++i) sum += (i % 2 ? 4.0 : 2.0) * alpha(kTr + i * h);
  return std::exp(sum * h / 3.0);
}

TEST(ThermalReferenceState, ReferenceVolumeLawsAgainstIndependentForms) {
  constexpr double a0 = 2.5e-5, a1 = 1.2e-8;
  // 150 K is below Tr and 300 K equals Tr, so both directions and the identity point are covered.
  for (double t : {150.0, 300.0, 700.0, 2500.0}) {
    SCOPED_TRACE(t);
    for (E law : {E::Constant, E::LinearTemperature, E::LinearReferenceTemperature}) {
      // alpha1 must be zero with constant expansion, or make would reject it.
      const double alpha1 = law == E::Constant ? 0.0 : a1;
      const Model m = linear_model(law, R::IntegratedExpansivity, a0, 0.0, alpha1);
      EXPECT_NEAR(m.state_eos(t).value().v0(), kV0 * integrated_expansion(a0, alpha1, law, t), 1e-14)
          << option_name(law);
    }
    const double dt = t - kTr;
    EXPECT_NEAR(linear_model(E::Constant, R::LinearTemperature, a0, 0.0).state_eos(t).value().v0(),
                kV0 * (1.0 + a0 * dt), 1e-15);
    // Berman: V0(T) = V0 (1 + a0 (T - Tr) + a1 (T - Tr)^2 / 2).
    EXPECT_NEAR(linear_model(E::LinearTemperature, R::Berman, a0, 0.0, a1).state_eos(t).value().v0(),
                kV0 * (1.0 + dt * (a0 + 0.5 * a1 * dt)), 1e-15);
  }
}

// The integral from Tr to T of b1 + 2b2T' + 3b3T'^2 is b1·dt + b2(T²-Tr²) + b3(T³-Tr³), written
// below with the factors dt(T+Tr) and dt(T²+T·Tr+Tr²).
TEST(ThermalReferenceState, BulkModulusLawsAgainstIndependentForms) {
  constexpr double b1 = 1e-7, b2 = 2e-11, b3 = -3e-15;
  const Model cubic = cubic_model(b1, b2, b3);
  for (double t : {150.0, 300.0, 900.0, 2000.0}) {
    // 1/K0(T) = 1/K0 + ∫ (b1 + 2 b2 T' + 3 b3 T'^2) dT'.
    const double dt = t - kTr;
    const double compliance =
        1.0 / kK0 + b1 * dt + b2 * dt * (t + kTr) + b3 * dt * (t * t + t * kTr + kTr * kTr);
    // The tolerance is relative to K0 because the result comes from inverting a small compliance.
    EXPECT_NEAR(cubic.state_eos(t).value().k0(), 1.0 / compliance, 1e-12 * kK0) << t;
    EXPECT_NEAR(linear_model(E::Constant, R::IntegratedExpansivity, 3e-5, -0.015).state_eos(t).value().k0(),
                kK0 - 0.015 * dt, 1e-12)
        << t;
  }
}

// The expected value at 2Tr is 4 + 0.1·300·ln 2 ≈ 24.79, which matches K0'(T) = K0' +
// c(T-Tr)ln(T/Tr).
TEST(ThermalReferenceState, K0PrimeDriftsWithTemperature) {
  const Model m = linear_model().with_temperature_laws(B::LinearTemperature, 0.0, 0.0, 0.0, 0.1).value();
  EXPECT_NEAR(m.state_eos(2.0 * kTr).value().k0_prime(), kK0Prime + 0.1 * kTr * std::log(2.0), 1e-13);
  // (T - Tr) ln(T/Tr) >= 0 on both sides of Tr.
  EXPECT_GT(m.state_eos(0.5 * kTr).value().k0_prime(), kK0Prime);
  // At Tr the drift term is exactly zero, so K0' is unchanged.
  EXPECT_EQ(m.state_eos(kTr).value().k0_prime(), kK0Prime);
}

TEST(ThermalReferenceState, StateErrors) {
  const Model m = linear_model();
  // Negative zero is rejected along with zero, negatives and non-finite values.
  for (double bad : {0.0, -0.0, -300.0, nan, inf}) {
    EXPECT_TRUE(is_error(m.state_eos(bad), EosErrorKind::InvalidState, "temperature", "must be positive and finite"));
    EXPECT_TRUE(is_error(m.thermal_pressure(kV0, bad), EosErrorKind::InvalidState, "temperature"));
  }
  // Volume before temperature in the thermal pressure.
  EXPECT_TRUE(is_error(m.thermal_pressure(0.0, nan), EosErrorKind::InvalidState, "volume",
                       "must be positive and finite"));

  // V0(T) = V0(1 - 0.01(T - 300)) reaches zero at 400 K. At 399 K it stays positive, and zero
  // counts as non-positive.
  const Model shrinking = linear_model(E::Constant, R::LinearTemperature, -0.01, 0.0);
  EXPECT_TRUE(shrinking.state_eos(399.0).has_value());
  for (double t : {400.0, 500.0}) {
    EXPECT_TRUE(is_error(shrinking.state_eos(t), EosErrorKind::InvalidState, "temperature",
                         "produces a non-positive reference volume"))
        << t;
  }
  // K0(T) = 160 - 0.1 (T - 300) reaches zero at 1900 K, for every volume.
  const Model softening = linear_model(E::Constant, R::IntegratedExpansivity, 3e-5, -0.1);
  // K0(T) does not depend on volume, so the failure occurs at every volume.
  for (double v : {0.8 * kV0, kV0}) {
    EXPECT_TRUE(is_error(softening.thermal_pressure(v, 1900.0), EosErrorKind::InvalidState, "temperature",
                         "produces a non-positive bulk modulus"));
  }
  // Both failing: the volume law is reported.
  const Model both = linear_model(E::Constant, R::LinearTemperature, -0.01, -1.0);
  // At 600 K the volume factor is 1 - 3 = -2 and K0 = 160 - 300 = -140; the volume error wins.
  EXPECT_TRUE(is_error(both.state_eos(600.0), EosErrorKind::InvalidState, "temperature",
                       "produces a non-positive reference volume"));

  // A density polynomial cannot be re-referenced, not even at Tr.
  const auto dp = ThermalReferenceState<DensityPolynomial3>::make(
                      DensityPolynomial3::make(1.0, 2.0, -1.0, 3.0, 0.5, 0.25).value(), E::Constant,
                      R::IntegratedExpansivity, kTr, 3e-5, 0.0, 0.0)
                      .value();
  // make accepts the density polynomial, and the failure appears only when it is used, reported as
  // a parameter error on rt_eos.
  EXPECT_TRUE(is_parameter_error(dp.thermal_pressure(1.0, kTr), "rt_eos",
                                 "density polynomial does not support shifting its reference state"));
}

// Total pressure equals the re-referenced model's pressure at every law, temperature and volume
// tried. The increment matches thermal_pressure bit for bit.
TEST(ThermalReferenceState, PressureIsThatOfTheStateModel) {
  for (const auto& [name, m] : all_law_combinations()) {
    SCOPED_TRACE(name);
    for (double t : {200.0, 1000.0, 2000.0}) {
      const BM3 state = m.state_eos(t).value();
      for (double ratio : {0.7, 0.9, 1.05}) {
        const double v = ratio * kV0;
        EXPECT_NEAR(value_of(thermal::pressure(m, v, t)), value_of(state.pressure(v)), 1e-12);
        EXPECT_EQ(value_of(thermal::thermal_pressure_increment(m, v, t)), value_of(m.thermal_pressure(v, t)));
      }
    }
  }
}

// The relative step is validated but does not affect the result, since K comes from the state
// model in closed form.
TEST(ThermalReferenceState, BulkModulusIsClosedFormAndIgnoresItsStep) {
  const Model m = cubic_model();
  const double v = 0.85 * kV0, t = 1200.0;
  const double closed = value_of(m.state_eos(t).value().bulk_modulus(v));
  EXPECT_EQ(value_of(thermal::bulk_modulus(m, v, t, 1e-6)), closed);
  EXPECT_EQ(value_of(thermal::bulk_modulus(m, v, t, 1e-2)), closed);
  EXPECT_EQ(value_of(thermal::bulk_modulus(m, v, t, 5.0)), closed);  // no upper bound, and unused
  EXPECT_EQ(value_of(thermal::isothermal_compressibility(m, v, t)), 1.0 / closed);
  for (double bad : {0.0, -1e-6, nan, inf}) {
    EXPECT_TRUE(is_error(thermal::bulk_modulus(m, v, t, bad), EosErrorKind::InvalidState, "relative_step",
                         "must be positive and finite"));
  }
  // Step, then temperature, then volume.
  EXPECT_TRUE(is_error(thermal::bulk_modulus(m, -1.0, -1.0, 0.0), EosErrorKind::InvalidState, "relative_step"));
  // Order of checks: step, then temperature, then volume.
  EXPECT_TRUE(is_error(thermal::bulk_modulus(m, -1.0, -1.0, 1e-6), EosErrorKind::InvalidState, "temperature"));
  EXPECT_TRUE(is_error(thermal::bulk_modulus(m, -1.0, t, 1e-6), EosErrorKind::InvalidState, "volume"));
  // Without a step argument, temperature is the first check.
  EXPECT_TRUE(is_error(thermal::isothermal_compressibility(m, -1.0, -1.0), EosErrorKind::InvalidState,
                       "temperature"));
}

// The expansivity is compared with a central-difference dP/dT over the closed-form K; dt =
// 1e-5·1500 = 0.015 K.
TEST(ThermalReferenceState, ExpansivityDividesByTheClosedFormBulkModulus) {
  const Model m = linear_model(E::LinearTemperature, R::IntegratedExpansivity, 3e-5, -0.02, 1e-8);
  const double v = 0.9 * kV0, t = 1500.0, h = 1e-5;
  const double dt = h * t;
  const double dpdt = (value_of(thermal::pressure(m, v, t + dt)) - value_of(thermal::pressure(m, v, t - dt))) /
                      (2.0 * dt);
  EXPECT_NEAR(value_of(thermal::thermal_expansivity(m, v, t, h)),
              dpdt / value_of(m.state_eos(t).value().bulk_modulus(v)), 1e-15);
}

TEST(ThermalReferenceState, ThermodynamicIdentities) {
  const testing::ThermalState states[] = {{0.95 * kV0, 300.0}, {0.9 * kV0, 1000.0}, {0.85 * kV0, 1600.0}, {kV0, 600.0}};
  for (const auto& [name, m] : all_law_combinations()) {
    SCOPED_TRACE(name);
    testing::expect_identities(m, states);
  }
}

// For the linear-temperature law, for example, α at 1000 K is 3e-5 + 1e-5 = 4e-5.
TEST(ThermalReferenceState, ExpansivityAtZeroPressureMatchesTheLaw) {
  // At P = 0 the volume is V0(T), so α = d ln V0(T)/dT = alpha0 + alpha1 T.
  const Model m = linear_model(E::LinearTemperature, R::IntegratedExpansivity, 3e-5, -0.02, 1e-8);
  for (double t : {300.0, 1000.0, 1800.0}) {
    // Inverting pressure at P = 0 should land on V0(T).
    const double v = value_of(thermal::volume(m, 0.0, t));
    EXPECT_NEAR(v, m.state_eos(t).value().v0(), 1e-12 * kV0);
    EXPECT_NEAR(value_of(thermal::thermal_expansivity(m, v, t, 1e-5)), 3e-5 + 1e-8 * t, 1e-10) << t;
  }
}

// The round trip covers temperatures below Tr, at Tr and above Tr, with a relative tolerance of
// 1e-8.
TEST(ThermalReferenceState, TemperatureRoundTripStartsAtTr) {
  const Model m = cubic_model();
  const double v = 0.9 * kV0;
  for (double t : {250.0, 300.0, 1400.0}) {
    const double p = value_of(thermal::pressure(m, v, t));
    EXPECT_NEAR(value_of(thermal::temperature(m, p, v)), t, 1e-8 * t);
  }
}

TEST(ThermalReferenceState, OptionNamesRoundTrip) {
  // Each law name maps back to its law.
  for (B law : {B::LinearTemperature, B::ReciprocalCubic}) EXPECT_EQ(bulk_modulus_law_from_name(option_name(law)), law);
  for (E law : {E::Constant, E::LinearTemperature, E::LinearReferenceTemperature})
    EXPECT_EQ(thermal_expansion_law_from_name(option_name(law)), law);
  for (R law : {R::IntegratedExpansivity, R::LinearTemperature, R::Berman})
    EXPECT_EQ(reference_volume_law_from_name(option_name(law)), law);
  // Lookups are case-sensitive and do not trim whitespace, and the empty name is rejected.
  EXPECT_FALSE(bulk_modulus_law_from_name("Linear_temperature"));
  EXPECT_FALSE(thermal_expansion_law_from_name("constant "));
  EXPECT_FALSE(reference_volume_law_from_name(""));
}

}  // namespace
}  // namespace quorvel
