// Moving an isothermal model to another reference state: the interface the
// thermal reference-state model is written against.
//
//   with_reference_state(m, v0, k0)         same model type, V0 -> v0, K0 -> k0,
//                                           every other parameter kept
//   with_pressure_derivative_shift(m, s)    same model type, K0' -> s + K0'
//   reference_bulk_modulus(m)               K0, or for DensityPolynomial3
//                                           rho0 (c1 + 2 c2 rho0 + 3 c3 rho0^2)
//
// Both transforms rebuild the model through its `make`, so the new
// combination passes every construction check (Morse and Sun-Morse
// conditions on K0', the modified-Tait singularity, q^2 of the second-order
// Murnaghan...) and derived coefficients are recomputed (Holzapfel c0
// depends on V0 and K0). Errors are InvalidParameter values.
//
// A density polynomial has no V0/K0 pair to replace and refuses every
// re-reference. Only the models parameterised by exactly (V0, K0, K0') can
// shift K0'; the others refuse any shift that is not exactly zero, under the
// name of the thermal coefficient that asks for it. A zero shift (either
// sign) returns the model unchanged, whatever it is.
#pragma once

#include <concepts>
#include <string_view>

#include "error/eos_error.hpp"
#include "isothermal/isothermal_eos.hpp"
#include "isothermal/parameter_table.hpp"

namespace quorvel {

namespace isothermal {
inline constexpr std::string_view kDensityPolynomialShiftMessage =
    "density polynomial does not support shifting its reference state";
inline constexpr std::string_view kPressureDerivativeShiftName = "kprime_log_coefficient";
inline constexpr std::string_view kPressureDerivativeShiftMessage =
    "reference EOS does not support a pressure-derivative shift";

template <class M>
inline constexpr bool has_shiftable_k0_prime =
    HasParameterTable<M> && ParameterTable<M>::names.size() == 3 && ParameterTable<M>::names[2] == "K0_prime";
}  // namespace isothermal

template <HasParameterTable M>
EosExpected<M> with_reference_state(const M& model, double v0, double k0) noexcept {
  if constexpr (std::same_as<M, DensityPolynomial3>) {
    return std::unexpected(EosError::invalid_parameter("rt_eos", isothermal::kDensityPolynomialShiftMessage));
  } else {
    static_assert(ParameterTable<M>::names[0] == "V0" && ParameterTable<M>::names[1] == "K0");
    auto p = ParameterTable<M>::values(model);
    p[0] = v0;
    p[1] = k0;
    return ParameterTable<M>::make(p);
  }
}

template <HasParameterTable M>
EosExpected<M> with_pressure_derivative_shift(const M& model, double shift) noexcept {
  if (shift == 0.0) return model;
  if constexpr (isothermal::has_shiftable_k0_prime<M>) {
    auto p = ParameterTable<M>::values(model);
    p[2] = shift + p[2];
    return ParameterTable<M>::make(p);
  } else {
    return std::unexpected(EosError::invalid_parameter(isothermal::kPressureDerivativeShiftName,
                                                       isothermal::kPressureDerivativeShiftMessage));
  }
}

template <HasParameterTable M>
double reference_bulk_modulus(const M& model) noexcept {
  if constexpr (std::same_as<M, DensityPolynomial3>) {
    const double rho0 = model.rho0();
    return rho0 * (model.c1() + 2.0 * model.c2() * rho0 + 3.0 * model.c3() * rho0 * rho0);
  } else {
    return model.k0();
  }
}

// Isothermal models that can be re-referenced in temperature.
template <class M>
concept ReferenceStateEos = IsothermalEos<M> && requires(const M& m, double x) {
  { with_reference_state(m, x, x) } -> std::same_as<EosExpected<M>>;
  { with_pressure_derivative_shift(m, x) } -> std::same_as<EosExpected<M>>;
  { reference_bulk_modulus(m) } -> std::convertible_to<double>;
};

}  // namespace quorvel
