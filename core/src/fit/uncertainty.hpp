// Uncertainty of derived quantities from fitted parameters.
//
// Linear propagation (delta method). With J the m × p Jacobian of the derived
// quantities with respect to the parameters, C the p × p parameter
// covariance and s the extra independent variance of each quantity:
//
//   M = J·C                                          (m × p)
//   variance[i]      = max(Σ_k M[i][k]·J[i][k] + s[i], 0)
//   covariance[i][l] = Σ_k M[i][k]·J[l][k] + δ_il·s[i]      (on request)
//
// C must admit a positive-semidefinite factor (symmetric within 1e-12 of its
// largest entry, no clearly negative pivot), although only J·C·Jᵀ is formed.
//
// Monte Carlo summary of s samples of q quantities (rows are samples):
//
//   standard_error[j] = sqrt(Σ_i (X[i][j] - mean_j)² / (s - 1))
//   lower[j], upper[j] = the α and 1 - α quantiles, α = (1 - confidence)/2,
//                        linear interpolation between closest ranks of the
//                        column sorted in IEEE total order (-0 before +0)
//   covariance[j][k]  = Σ_i (X[i][j] - mean_j)(X[i][k] - mean_k)/(s - 1)  (on request)
//
// Matrices are dense, row-major and flat. Inputs are only read; the results
// are new vectors.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "error/fit_error.hpp"

namespace quorvel::fit {

struct LinearPropagationResult {
  std::vector<double> variance;                   // m
  std::optional<std::vector<double>> covariance;  // m × m
};

struct MonteCarloSummaryResult {
  std::vector<double> standard_error;             // q
  std::vector<double> lower;                      // q
  std::vector<double> upper;                      // q
  std::optional<std::vector<double>> covariance;  // q × q
};

// Checks, in order: m non-zero and the three sizes m·p, p·p, m; every entry
// of J, then C, then the state variances finite; no negative state variance;
// C has a positive-semidefinite factor.
FitExpected<LinearPropagationResult> propagate_linear_uncertainty(std::span<const double> jacobian, std::size_t m,
                                                                  std::size_t p, std::span<const double> covariance,
                                                                  std::span<const double> state_variance,
                                                                  bool full_covariance);

// Checks: confidence finite and in [0, 1), s·q values, q non-zero, s > 1,
// every sample finite; any failure is the one message.
FitExpected<MonteCarloSummaryResult> summarize_monte_carlo(std::span<const double> samples, std::size_t s,
                                                           std::size_t q, bool full_covariance, double confidence);

}  // namespace quorvel::fit
