/*
 * Tests the Baonza isothermal equation of state. It uses the shared iso_test checks for the
 * reference state, K = -V dP/dV and the volume(pressure) round trip. It adds model-specific
 * checks: the bulk modulus as a power of the pressure, a hand-built reference formula, and the
 * pseudospinodal domain error, which appears both in direct evaluation and at the end of the
 * inverse search. Every model comes from make_model, which fails the test if the factory refuses
 * its arguments, so each parameter row must stay valid.
 */
#include "isothermal/baonza.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "isothermal/isothermal_model_checks.hpp"

namespace quorvel {
namespace {

using iso_test::kInf;
using iso_test::kNan;
using iso_test::make_model;

static_assert(IsothermalEos<Baonza>);
static_assert(Baonza::model_name == "Baonza");

// is_error matches this text against the message of every out-of-domain refusal, so it must keep
// the model's exact wording.
constexpr std::string_view kDomain = "is outside the Baonza EOS pseudospinodal domain";

// Rows are (V0, K0, K0') in factory order. They cover large, small and fractional K0', all
// positive, because the factory refuses K0' <= 0.
constexpr double kParameterSets[][3] = {{11.25, 160.0, 4.0}, {1.0, 5.0, 7.5}, {20.0, 100.0, 1.0}, {3.0, 50.0, 0.3}};

TEST(Baonza, ReferenceState) {
  for (const auto& p : kParameterSets) {
    const auto m = make_model<Baonza>(p[0], p[1], p[2]);
    // The two powers of P_sp do not cancel exactly.
    EXPECT_NEAR(m.pressure(p[0]).value(), 0.0, 1e-13 * p[1]);
    EXPECT_NEAR(m.bulk_modulus(p[0]).value(), p[1], 1e-13 * p[1]);
    iso_test::expect_reference_pressure_derivative(m, p[2]);
  }
}

TEST(Baonza, BulkModulusIsMinusVdPdV) {
  for (const auto& p : kParameterSets)
    iso_test::expect_bulk_modulus_is_minus_v_dp_dv(make_model<Baonza>(p[0], p[1], p[2]));
}

TEST(Baonza, BulkModulusIsAPowerOfThePressure) {
  const auto m = make_model<Baonza>(11.25, 160.0, 4.0);
  // P_sp = 0.85 K0 / K0' = 0.85 * 160 / 4 = 34.
  const double p_sp = 0.85 * 160.0 / 4.0;
  for (double ratio : iso_test::kCompressions) {
    const double p = m.pressure(ratio * 11.25).value();
    // K = K0 ((P + P_sp) / P_sp)^0.85, so at V0, where P = 0, K is K0 = 160, and K grows under
    // compression as P rises above zero.
    EXPECT_NEAR(m.bulk_modulus(ratio * 11.25).value(), 160.0 * std::pow((p + p_sp) / p_sp, 0.85), 1e-10) << ratio;
  }
}

TEST(Baonza, VolumeInvertsPressure) {
  for (const auto& p : kParameterSets) iso_test::expect_round_trip(make_model<Baonza>(p[0], p[1], p[2]));
}

TEST(Baonza, FormulaConstants) {
  const auto m = make_model<Baonza>(10.0, 100.0, 4.0);
  // opaque keeps the compiler from folding pow and log, so the reference uses the same run-time
  // library calls as the model.
  const double p_sp = iso_test::opaque(0.85 * 100.0 / 4.0);
  const double a = std::pow(p_sp, 0.85) / 100.0;
  const double b = std::pow(p_sp, 0.15000000000000002) - 0.15000000000000002 * std::log(iso_test::opaque(0.8)) / a;
  // The reference at V = 8 = 0.8 V0: B = P_sp^0.15 - 0.15 ln(0.8) / a, P = B^(1/0.15) - P_sp and K
  // = B^(1/0.15 - 1) / a, each within 1e-14 relative.
  EXPECT_NEAR(m.pressure(8.0).value(), std::pow(b, 6.666666666666666) - p_sp, 1e-14 * std::fabs(std::pow(b, 6.666666666666666) - p_sp));
  EXPECT_NEAR(m.bulk_modulus(8.0).value(), std::pow(b, 5.666666666666666) / a, 1e-14 * std::fabs(std::pow(b, 5.666666666666666) / a));
}

TEST(Baonza, ExpansionBeyondThePseudospinodalIsAnInvalidState) {
  const auto m = make_model<Baonza>(11.25, 160.0, 4.0);  // B = 0 near V = 4.1 V0
  EXPECT_TRUE(m.pressure(4.0 * 11.25).has_value());
  // 4.2 V0 and 1e6 both lie past the zero of B, while 4.0 V0 is still inside. Pressure and bulk
  // modulus must both refuse with InvalidState on "volume".
  for (double v : {4.2 * 11.25, 1e6}) {
    EXPECT_TRUE(testing::is_error(m.pressure(v), EosErrorKind::InvalidState, "volume", kDomain)) << v;
    EXPECT_TRUE(testing::is_error(m.bulk_modulus(v), EosErrorKind::InvalidState, "volume", kDomain)) << v;
  }
}

TEST(Baonza, ExpansionSearchBelowThePseudospinodalEndsWithTheDomainError) {
  const auto m = make_model<Baonza>(11.25, 160.0, 4.0);
  const double p_sp = 0.85 * 160.0 / 4.0;
  // P = B^(1/0.15) - P_sp never drops below -P_sp, so -17 still has a volume. -68 cannot be
  // reached, and the expansion search ends with the same domain error that direct evaluation
  // gives.
  EXPECT_TRUE(m.volume(-0.5 * p_sp).has_value());
  EXPECT_TRUE(testing::is_error(m.volume(-2.0 * p_sp), EosErrorKind::InvalidState, "volume", kDomain));
}

TEST(Baonza, ConstructionChecksInOrder) {
  // Rows are checked in factory order. "V0 zero" also has K0' = 0, so V0 is checked first. K0'
  // must be positive and finite, not merely finite.
  const iso_test::ConstructionCase<3> cases[] = {
      {"V0 zero", {0.0, 160.0, 0.0}, "V0", msg::positive_finite},
      {"K0 NaN", {11.0, kNan, 0.0}, "K0", msg::positive_finite},
      {"K0' zero", {11.0, 160.0, 0.0}, "K0_prime", msg::positive_finite},
      {"K0' negative", {11.0, 160.0, -4.0}, "K0_prime", msg::positive_finite},
      {"K0' infinite", {11.0, 160.0, kInf}, "K0_prime", msg::positive_finite},
  };
  iso_test::expect_construction_errors<Baonza>(cases);
}

TEST(Baonza, Accessors) {
  const auto m = make_model<Baonza>(11.25, 160.0, 4.0);
  EXPECT_EQ(m.v0(), 11.25);
  EXPECT_EQ(m.k0(), 160.0);
  EXPECT_EQ(m.k0_prime(), 4.0);
}

// Zero, negative, NaN and infinite volumes, and non-finite pressures in volume(), must all be
// refused.
TEST(Baonza, VolumeIsChecked) { iso_test::expect_volume_is_checked(make_model<Baonza>(11.25, 160.0, 4.0)); }

}  // namespace
}  // namespace quorvel
