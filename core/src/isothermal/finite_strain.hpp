// Strain measures of the finite-strain models.
//
//   Eulerian (Birch-Murnaghan): x = (V0/V)^(1/3), f = (x^2 - 1)/2,
//                               so (1 + 2f)^(5/2) = x^5
//   natural (Hencky):           fN = ln(V0/V)/3
//
// Both strains vanish at V0; near it they are formed from V0 - V so that they
// keep full relative precision (numeric/volume_ratio.hpp).
#pragma once

#include <cmath>

#include "numeric/volume_ratio.hpp"

namespace quorvel::isothermal {

struct EulerianStrain {
  double x;   // (V0/V)^(1/3)
  double f;   // (x^2 - 1)/2
  double x5;  // x^5 = (1 + 2f)^(5/2)
};

inline EulerianStrain eulerian_strain(double v0, double volume) noexcept {
  const auto c = cube_root_of_ratio(v0, volume);
  const double x = c.x;
  const double x2 = x * x;
  const double f = c.near ? c.x_minus_one * (x + 1.0) / 2.0 : (x2 - 1.0) / 2.0;
  return {x, f, x2 * x2 * x};
}

struct NaturalStrain {
  double r;   // V0/V
  double fn;  // ln(V0/V)/3
};

inline NaturalStrain natural_strain(double v0, double volume) noexcept {
  return {v0 / volume, log_of_ratio(v0, volume) / 3.0};
}

}  // namespace quorvel::isothermal
