// Loss-weighted normal equations and their damped (Levenberg-Marquardt)
// steps.
//
// With Jacobian J, residuals f and robust weights w:
//
//     H = sum_i w_i J_i^T J_i        g = sum_i w_i f_i J_i
//
// and a step s solves (H + lambda D) s = -g, D = diag(|H_jj|), a zero (or
// NaN) diagonal entry counting as 1.
//
// Dense problems keep H as one n x n matrix. Structured problems (layout in
// structured_layout.hpp) keep only the blocks that can be non-zero:
//
//           globals  latent(point 0) latent(point 1) ...
//         [  Hgg      Hgz_0^T          Hgz_1^T   ...  ]
//     H = [  Hgz_0    Hzz_0            0              ]
//         [  Hgz_1    0                Hzz_1          ]
//         [  ...                                ...   ]
//
//   Hgg   G x G                       Hgg[j*G + k]
//   Hgz   one G x L block per point   Hgz[(p*G + j)*L + a]
//   Hzz   one L x L block per point   Hzz[(p*L + a)*L + b]
//
// and eliminate each point's latent block (Schur complement): with the
// damped blocks A and D_p,
//
//     (A - sum_p Hgz_p D_p^-1 Hgz_p^T) dg = -g_g + sum_p Hgz_p D_p^-1 g_p
//     D_p dz_p = -g_p - Hgz_p^T dg
//
// one G x G solve plus, per point, one L x L factorisation reused for its
// G + 2 right-hand sides: work and memory linear in the number of points.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "error/fit_error.hpp"
#include "fit/dense_linear_algebra.hpp"
#include "fit/structured_layout.hpp"

namespace quorvel::fit {

struct DenseNormalSystem {
  std::vector<double> matrix;  // n x n
  std::size_t n = 0;
};

struct StructuredNormalSystem {
  std::vector<double> global_block;   // Hgg, G x G
  std::vector<double> cross_blocks;   // Hgz, P x G x L
  std::vector<double> latent_blocks;  // Hzz, P x L x L
  StructuredLayout layout;
};

using NormalSystem = std::variant<DenseNormalSystem, StructuredNormalSystem>;

// A zeroed system of the right shape for n parameters (allocated once per
// fit and refilled by normal_equations_for_layout).
NormalSystem make_normal_system(std::size_t n, const std::optional<StructuredLayout>& layout);

// Fills system and gradient (n entries) from the Jacobian (m rows of
// jacobian_width(n, layout) entries), residuals and weights.
void normal_equations_for_layout(std::span<const double> jacobian, std::span<const double> residuals,
                                 std::span<const double> weights, std::size_t m, NormalSystem& system,
                                 std::span<double> gradient) noexcept;

// Removes the variables marked in `held` from the system: their rows and
// columns become those of the identity and their gradient entries zero, so
// that a step leaves them where they are and the others solve the reduced
// system.
void hold_variables(NormalSystem& system, std::span<double> gradient, std::span<const unsigned char> held) noexcept;

// Scratch storage of the damped step, allocated once per fit.
class StepWorkspace {
 public:
  explicit StepWorkspace(const NormalSystem& system);

 private:
  friend FitExpected<void> solve_normal_step(const NormalSystem&, std::span<const double>, double, StepWorkspace&,
                                             std::span<double>) noexcept;
  std::vector<double> damped_;    // the damped global (or whole dense) matrix
  ScaledLu global_;               // its factorisation
  std::vector<double> rhs_;       // right-hand side of the global solve
  std::vector<double> point_lu_;  // per point: D_p factorised (P x L x L)
  std::vector<double> point_scale_;
  std::vector<std::size_t> point_pivot_;
  std::vector<double> latent_;    // one latent right-hand side (L)
};

// s with (H + lambda D) s = -g, written into step (n entries). Any solve
// failure (SingularSystem) is returned.
FitExpected<void> solve_normal_step(const NormalSystem& system, std::span<const double> gradient, double lambda,
                                    StepWorkspace& workspace, std::span<double> step) noexcept;

// Allocating form of the step, for single use.
FitExpected<std::vector<double>> solve_normal_step(const NormalSystem& system, std::span<const double> gradient,
                                                   double lambda);

}  // namespace quorvel::fit
