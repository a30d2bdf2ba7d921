// Robust losses of the least-squares cost.
//
// For a residual f and the scale c (f_scale), z = f^2 / c^2 and
//
//   cost = (c^2 / 2) * sum_i rho(z_i)
//
//   loss      rho(z)                    rho'(z)           rho''(z)
//   linear    z                         1                 0
//   soft_l1   2 (sqrt(1 + z) - 1)       (1 + z)^-1/2      -1/2 (1 + z)^-3/2
//   huber     z (z <= 1), 2 sqrt(z) - 1 1, z^-1/2         0, -1/2 z^-3/2
//   cauchy    log1p(z)                  1 / (1 + z)       -1 / (1 + z)^2
//   arctan    atan(z)                   1 / (1 + z^2)     -2z / (1 + z^2)^2
//
// The normal equations weight row i by w_i = rho'(z_i), so that
// g = sum w_i f_i J_i is the gradient of the cost (the second-order term of
// the loss is left out of the matrix). The Jacobian handed back with a
// result is scaled row by row by sqrt(rho'(z) + 2 z rho''(z)), the factor
// that makes J^T J of the scaled Jacobian the loss-aware information matrix.
// Weights and scale factors are clipped from below at machine epsilon.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "error/fit_error.hpp"

namespace quorvel::fit {

inline constexpr double kMachineEpsilon = 0x1p-52;

class Loss {
 public:
  enum class Kind : std::uint8_t { Linear, SoftL1, Huber, Cauchy, Arctan };

  struct Derivatives {
    double rho;
    double first;
    double second;
  };

  constexpr Loss() noexcept = default;
  constexpr explicit Loss(Kind kind) noexcept : kind_(kind) {}

  // Exact, case-sensitive name; anything else is InvalidInput
  // "unsupported loss function: {name}".
  static FitExpected<Loss> from_name(std::string_view name);

  constexpr Kind kind() const noexcept { return kind_; }
  std::string_view name() const noexcept;

  // rho, rho' and rho'' at z >= 0.
  Derivatives at(double z) const noexcept;

  friend constexpr bool operator==(Loss, Loss) = default;

 private:
  Kind kind_ = Kind::Linear;
};

struct LossName {
  std::string_view name;
  Loss::Kind kind;
};

inline constexpr LossName kLossNames[] = {
    {"linear", Loss::Kind::Linear}, {"soft_l1", Loss::Kind::SoftL1}, {"huber", Loss::Kind::Huber},
    {"cauchy", Loss::Kind::Cauchy}, {"arctan", Loss::Kind::Arctan},
};

// (c^2 / 2) * sum rho(z_i), summed in index order.
double robust_cost(std::span<const double> residuals, Loss loss, double f_scale) noexcept;

// w_i = rho'(z_i), at least epsilon; written into weights (same length).
void robust_weights(std::span<const double> residuals, Loss loss, double f_scale, std::span<double> weights) noexcept;
std::vector<double> robust_weights(std::span<const double> residuals, Loss loss, double f_scale);

// Multiplies row i of the row-major jacobian (rows of `width` entries, one
// per residual) by sqrt(max(rho'(z_i) + 2 z_i rho''(z_i), epsilon)).
void scale_result_jacobian(std::span<double> jacobian, std::span<const double> residuals, std::size_t width,
                           Loss loss, double f_scale) noexcept;
std::vector<double> robust_result_jacobian(std::vector<double> jacobian, std::span<const double> residuals,
                                           std::size_t m, std::size_t n, Loss loss, double f_scale);

}  // namespace quorvel::fit
