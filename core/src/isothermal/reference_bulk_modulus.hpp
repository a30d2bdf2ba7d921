// Bulk modulus of an isothermal model at its reference volume, K0.
//
// Most models carry K0 as a parameter. The density polynomial has none; its
// reference bulk modulus follows from K = ρ·dP/dρ at ρ = ρ0:
//
//   K0 = ρ0·(c1 + 2·c2·ρ0 + 3·c3·ρ0²)
//
// A run-time selectable model (any wrapper exposing `variant()`, a
// std::variant of isothermal models) answers with the K0 of the model it
// holds. No check is made here: a caller that needs K0 finite tests it.
#pragma once

#include <concepts>
#include <variant>

#include "isothermal/density_polynomial3.hpp"

namespace quorvel::isothermal {

inline double reference_bulk_modulus(const DensityPolynomial3& model) noexcept {
  const double rho0 = model.rho0();
  return rho0 * (model.c1() + 2.0 * model.c2() * rho0 + 3.0 * model.c3() * rho0 * rho0);
}

template <class M>
  requires requires(const M& m) {
    { m.k0() } -> std::convertible_to<double>;
  }
constexpr double reference_bulk_modulus(const M& model) noexcept {
  return static_cast<double>(model.k0());
}

template <class M>
  requires requires(const M& m) { std::visit([](const auto&) {}, m.variant()); }
double reference_bulk_modulus(const M& model) noexcept {
  // Qualified: the held model's namespace may offer an overload of its own.
  return std::visit([](const auto& held) { return isothermal::reference_bulk_modulus(held); }, model.variant());
}

}  // namespace quorvel::isothermal

namespace quorvel {

// Isothermal models whose reference bulk modulus is known.
template <class M>
concept HasReferenceBulkModulus = requires(const M& m) {
  { isothermal::reference_bulk_modulus(m) } -> std::same_as<double>;
};

}  // namespace quorvel
