// The parameters of every isothermal model as one ordered list of named
// values, and the rebuilding of a model from such a list through its `make`
// (so every construction check, in its order, runs again and derived
// coefficients are recomputed).
//
//   ParameterTable<M>::names        the parameter names, in the order below
//   ParameterTable<M>::values(m)    the model's current values, same order
//   ParameterTable<M>::make(p)      M::make from those values
//
// Derived coefficients (ModifiedTait a, b, c; Holzapfel c0, c2) are not
// parameters. Every model except DensityPolynomial3 starts with V0 and K0;
// the models with exactly (V0, K0, K0_prime) are the ones whose K0_prime can
// be shifted on its own (reference_state.hpp).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "error/eos_error.hpp"
#include "isothermal/all_models.hpp"

namespace quorvel {

template <class M>
struct ParameterTable;

template <class M>
concept HasParameterTable = requires(const M& m) {
  ParameterTable<M>::names;
  { ParameterTable<M>::make(ParameterTable<M>::values(m)) } -> std::same_as<EosExpected<M>>;
};

namespace isothermal::detail {
// The tables of the models whose make takes (V0, K0, K0_prime).
template <class M>
struct ThreeParameterTable {
  static constexpr std::array<std::string_view, 3> names{"V0", "K0", "K0_prime"};
  static std::array<double, 3> values(const M& m) noexcept { return {m.v0(), m.k0(), m.k0_prime()}; }
  static EosExpected<M> make(const std::array<double, 3>& p) noexcept { return M::make(p[0], p[1], p[2]); }
};
}  // namespace isothermal::detail

template <> struct ParameterTable<Baonza> : isothermal::detail::ThreeParameterTable<Baonza> {};
template <> struct ParameterTable<BM3> : isothermal::detail::ThreeParameterTable<BM3> {};
template <> struct ParameterTable<Morse3> : isothermal::detail::ThreeParameterTable<Morse3> {};
template <> struct ParameterTable<Murnaghan> : isothermal::detail::ThreeParameterTable<Murnaghan> {};
template <> struct ParameterTable<NaturalStrain3> : isothermal::detail::ThreeParameterTable<NaturalStrain3> {};
template <> struct ParameterTable<SunMorse3> : isothermal::detail::ThreeParameterTable<SunMorse3> {};
template <> struct ParameterTable<SunMorse4> : isothermal::detail::ThreeParameterTable<SunMorse4> {};
template <> struct ParameterTable<Vinet> : isothermal::detail::ThreeParameterTable<Vinet> {};

namespace isothermal::detail {
template <class M>
struct TwoParameterTable {
  static constexpr std::array<std::string_view, 2> names{"V0", "K0"};
  static std::array<double, 2> values(const M& m) noexcept { return {m.v0(), m.k0()}; }
  static EosExpected<M> make(const std::array<double, 2>& p) noexcept { return M::make(p[0], p[1]); }
};
template <class M>
struct FourthOrderTable {
  static constexpr std::array<std::string_view, 4> names{"V0", "K0", "K0_prime", "K0_double_prime"};
  static std::array<double, 4> values(const M& m) noexcept {
    return {m.v0(), m.k0(), m.k0_prime(), m.k0_double_prime()};
  }
  static EosExpected<M> make(const std::array<double, 4>& p) noexcept { return M::make(p[0], p[1], p[2], p[3]); }
};
}  // namespace isothermal::detail

template <> struct ParameterTable<BM2> : isothermal::detail::TwoParameterTable<BM2> {};
template <> struct ParameterTable<NaturalStrain2> : isothermal::detail::TwoParameterTable<NaturalStrain2> {};
template <> struct ParameterTable<BM4> : isothermal::detail::FourthOrderTable<BM4> {};
template <> struct ParameterTable<ModifiedTait> : isothermal::detail::FourthOrderTable<ModifiedTait> {};
template <> struct ParameterTable<NaturalStrain4> : isothermal::detail::FourthOrderTable<NaturalStrain4> {};

template <>
struct ParameterTable<SecondOrderMurnaghan> {
  static constexpr std::array<std::string_view, 5> names{"V0", "K0", "K0_prime", "K0_double_prime", "P0"};
  static std::array<double, 5> values(const SecondOrderMurnaghan& m) noexcept {
    return {m.v0(), m.k0(), m.k0_prime(), m.k0_double_prime(), m.p0()};
  }
  static EosExpected<SecondOrderMurnaghan> make(const std::array<double, 5>& p) noexcept {
    return SecondOrderMurnaghan::make(p[0], p[1], p[2], p[3], p[4]);
  }
};

template <>
struct ParameterTable<RydbergStacey> {
  static constexpr std::array<std::string_view, 4> names{"V0", "K0", "K0_prime", "K_infinity_prime"};
  static std::array<double, 4> values(const RydbergStacey& m) noexcept {
    return {m.v0(), m.k0(), m.k0_prime(), m.k_infinity_prime()};
  }
  static EosExpected<RydbergStacey> make(const std::array<double, 4>& p) noexcept {
    return RydbergStacey::make(p[0], p[1], p[2], p[3]);
  }
};

template <>
struct ParameterTable<Holzapfel> {
  static constexpr std::array<std::string_view, 5> names{"V0", "K0", "K0_prime", "n", "Z"};
  static std::array<double, 5> values(const Holzapfel& m) noexcept {
    return {m.v0(), m.k0(), m.k0_prime(), m.n(), m.z()};
  }
  static EosExpected<Holzapfel> make(const std::array<double, 5>& p) noexcept {
    return Holzapfel::make(p[0], p[1], p[2], p[3], p[4]);
  }
};

// Factory order: V0 first, although the model stores its coefficients first.
template <>
struct ParameterTable<DensityPolynomial3> {
  static constexpr std::array<std::string_view, 6> names{"V0", "rho0", "c0", "c1", "c2", "c3"};
  static std::array<double, 6> values(const DensityPolynomial3& m) noexcept {
    return {m.v0(), m.rho0(), m.c0(), m.c1(), m.c2(), m.c3()};
  }
  static EosExpected<DensityPolynomial3> make(const std::array<double, 6>& p) noexcept {
    return DensityPolynomial3::make(p[0], p[1], p[2], p[3], p[4], p[5]);
  }
};

// Position of `name` in M's table, or the table's size when absent.
template <HasParameterTable M>
constexpr std::size_t parameter_index(std::string_view name) noexcept {
  const auto& names = ParameterTable<M>::names;
  std::size_t k = 0;
  while (k < names.size() && names[k] != name) ++k;
  return k;
}

}  // namespace quorvel
