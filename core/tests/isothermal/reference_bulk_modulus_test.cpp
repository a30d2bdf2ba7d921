/*
 * Tests isothermal::reference_bulk_modulus and the HasReferenceBulkModulus concept. For each model
 * taking K0 as a parameter, the result must be that parameter bit for bit. For DensityPolynomial3
 * it must be computed from the coefficients and agree with the model's own bulk modulus at V0. The
 * local Selection class wraps a std::variant of five models behind a variant() accessor. It must
 * also satisfy the concept and answer with the reference bulk modulus of whichever model it holds.
 */
#include "isothermal/reference_bulk_modulus.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <variant>

#include "isothermal/all_models.hpp"

namespace quorvel {
namespace {

static_assert(HasReferenceBulkModulus<BM3>);
static_assert(HasReferenceBulkModulus<ModifiedTait>);
static_assert(HasReferenceBulkModulus<DensityPolynomial3>);
// A plain double must not satisfy the concept.
static_assert(!HasReferenceBulkModulus<double>);

// A run-time selection of models in the shape of the module's model set.
class Selection {
 public:
  using Variant = std::variant<BM3, Vinet, ModifiedTait, DensityPolynomial3, Holzapfel>;
  // Implicit, so a bare model converts to a Selection in the calls below.
  template <class M>
  Selection(const M& m) : model_(m) {}  // NOLINT: implicit like the module's set
  const Variant& variant() const noexcept { return model_; }

 private:
  Variant model_;
};
static_assert(HasReferenceBulkModulus<Selection>);

// K0 of every parameterised model is its K0 parameter, bit for bit.
TEST(ReferenceBulkModulus, ParameterOfEveryModelThatHasOne) {
  struct Case {
    std::string_view name;
    double k0, expected;
  };
  // Each K0 is computed at construction of the table and compared with EXPECT_EQ, so any rounding
  // in the path fails the test.
  const Case cases[] = {
      {"Baonza", isothermal::reference_bulk_modulus(Baonza::make(10.0, 161.0, 4.1).value()), 161.0},
      {"BM2", isothermal::reference_bulk_modulus(BM2::make(10.0, 162.0).value()), 162.0},
      {"BM3", isothermal::reference_bulk_modulus(BM3::make(10.0, 163.0, 4.0).value()), 163.0},
      {"BM4", isothermal::reference_bulk_modulus(BM4::make(10.0, 164.0, 4.0, -0.03).value()), 164.0},
      {"Holzapfel", isothermal::reference_bulk_modulus(Holzapfel::make(10.0, 165.0, 4.0, 2.0, 12.0).value()), 165.0},
      {"ModifiedTait", isothermal::reference_bulk_modulus(ModifiedTait::make(10.0, 166.0, 4.0, -0.025).value()),
       166.0},
      {"Morse3", isothermal::reference_bulk_modulus(Morse3::make(10.0, 167.0, 4.0).value()), 167.0},
      {"Murnaghan", isothermal::reference_bulk_modulus(Murnaghan::make(10.0, 168.0, 4.0).value()), 168.0},
      {"NaturalStrain2", isothermal::reference_bulk_modulus(NaturalStrain2::make(10.0, 169.0).value()), 169.0},
      {"NaturalStrain3", isothermal::reference_bulk_modulus(NaturalStrain3::make(10.0, 170.0, 4.0).value()), 170.0},
      {"NaturalStrain4",
       isothermal::reference_bulk_modulus(NaturalStrain4::make(10.0, 171.0, 4.0, -0.03).value()), 171.0},
      {"RydbergStacey", isothermal::reference_bulk_modulus(RydbergStacey::make(10.0, 172.0, 4.0, 2.5).value()),
       172.0},
      {"SunMorse3", isothermal::reference_bulk_modulus(SunMorse3::make(10.0, 173.0, 4.0).value()), 173.0},
      {"SunMorse4", isothermal::reference_bulk_modulus(SunMorse4::make(10.0, 174.0, 4.0).value()), 174.0},
      {"Vinet", isothermal::reference_bulk_modulus(Vinet::make(10.0, 175.0, 4.0).value()), 175.0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.k0, c.expected) << c.name;
}

TEST(ReferenceBulkModulus, SecondOrderMurnaghanUsesItsK0) {
  // The fifth argument is 0.0; the result must still be exactly the K0 argument, 176.
  const auto m = SecondOrderMurnaghan::make(10.0, 176.0, 4.0, -0.02, 0.0);
  ASSERT_TRUE(m);
  EXPECT_EQ(isothermal::reference_bulk_modulus(*m), 176.0);
}

// ρ0·(c1 + 2·c2·ρ0 + 3·c3·ρ0²), which is the model's own bulk modulus at V0.
TEST(ReferenceBulkModulus, DensityPolynomialFromItsCoefficients) {
  // Columns are V0, rho0, an unnamed coefficient, then c1, c2, c3; only rho0 and c1 to c3 enter
  // the formula. The first row gives 2 (50 + 2 x 10 x 2 + 3 x 5 x 4) = 2 (50 + 40 + 60) = 300.
  const double sets[][6] = {
      {11.25, 2.0, -180.0, 50.0, 10.0, 5.0},  // 2·(50 + 40 + 60) = 300
      {1.0, 3.5, 4.0, 20.0, 0.0, 2.0},        // 3.5·(20 + 0 + 73.5) = 327.25
      {10.0, 3.0, 0.0, -10.0, 1.0, 1.0},      // 3·(-10 + 6 + 27) = 69
  };
  const double expected[] = {300.0, 327.25, 69.0};
  for (int i = 0; i < 3; ++i) {
    const auto& p = sets[i];
    const auto m = DensityPolynomial3::make(p[0], p[1], p[2], p[3], p[4], p[5]);
    ASSERT_TRUE(m);
    EXPECT_EQ(isothermal::reference_bulk_modulus(*m), expected[i]);
    EXPECT_DOUBLE_EQ(isothermal::reference_bulk_modulus(*m), m->bulk_modulus(p[0]).value());
  }
}

TEST(ReferenceBulkModulus, SelectionAnswersForTheModelItHolds) {
  const auto dp3 = DensityPolynomial3::make(1.0, 3.5, 4.0, 20.0, 0.0, 2.0).value();
  // Through the variant, the derived 327.25 must come out as it does for the bare model, and the
  // parameterised models must still give their K0 parameter.
  EXPECT_EQ(isothermal::reference_bulk_modulus(Selection(dp3)), 327.25);
  EXPECT_EQ(isothermal::reference_bulk_modulus(Selection(BM3::make(10.0, 163.0, 4.0).value())), 163.0);
  EXPECT_EQ(isothermal::reference_bulk_modulus(Selection(ModifiedTait::make(10.0, 166.0, 4.0, -0.025).value())),
            166.0);
}

}  // namespace
}  // namespace quorvel
