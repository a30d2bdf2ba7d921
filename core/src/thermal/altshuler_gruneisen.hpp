// The Grüneisen law of Al'tshuler form and the characteristic-temperature
// scaling that integrates it, shared by the Dewaele 2006 and the
// Dorogokupets–Oganov 2007 thermal models.
//
// With x = V/V0 and ℓ = ln x:
//
//   γ(V) = γ∞ + (γ0 - γ∞)·x^β
//   s(V) = x^(-γ∞)·exp((γ0 - γ∞)·(1 - x^β)/β)
//        = exp(-γ∞·ℓ - (γ0 - γ∞)·expm1(β·ℓ)/β)      (the form evaluated)
//
// so that d ln s/d ln V = -γ(V) and s(V0) = 1; a characteristic temperature
// scales as θ(V) = θ·s(V). Writing 1 - x^β as -expm1(βℓ) keeps the digits
// that 1 - x^β loses for x near 1 or a small β, and one exponential replaces
// the product of a power and an exponential. Neither function checks its
// arguments; both guard their results.
#pragma once

#include <cmath>

#include "error/eos_error.hpp"

namespace quorvel::altshuler {

// γ∞ + (γ0 - γ∞)·x^β.
inline EosResult gruneisen(double gamma0, double gamma_inf, double beta, double volume_ratio) noexcept {
  return guard(gamma_inf + (gamma0 - gamma_inf) * std::pow(volume_ratio, beta));
}

// s(V) = exp(-γ∞·ℓ - (γ0 - γ∞)·expm1(β·ℓ)/β), β ≠ 0.
inline EosResult temperature_scaling(double gamma0, double gamma_inf, double beta, double volume_ratio) noexcept {
  const double ell = std::log(volume_ratio);
  return guard(std::exp(-gamma_inf * ell - (gamma0 - gamma_inf) * (std::expm1(beta * ell) / beta)));
}

}  // namespace quorvel::altshuler
