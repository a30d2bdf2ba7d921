// Parameter covariance of a least-squares result.
//
// The covariance is the pseudo-inverse of the Gauss-Newton information
// matrix F = J^T J, not multiplied by a residual variance. Nuisance
// parameters are profiled out with a Schur complement: with the leading
// (wanted) block A, the trailing block D and the cross block B,
//
//         [ A   B^T ]
//     F = [         ]      S = A - B^T D^-1 B,   covariance = S^+
//         [ B   D   ]
//
// For a structured problem (see structured_layout.hpp) D is block diagonal,
// one L x L block per point, so the profile is accumulated point by point
// from the compact Jacobian and never forms an n x n matrix:
//
//     S = sum_r Jg_r^T Jg_r - sum_p B_p^T D_p^+ B_p
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "error/fit_error.hpp"
#include "fit/structured_layout.hpp"

namespace quorvel::fit {

// S = A - B^T D^-1 B of the symmetric n x n matrix f split after `leading`
// rows and columns. D is solved with solve_scaled_linear_system, whose
// errors (SingularSystem) are returned.
FitExpected<std::vector<double>> schur_complement(std::span<const double> f, std::size_t n, std::size_t leading);

// Covariance (leading x leading) of the first `leading` of the `columns`
// parameters of the rows x columns Jacobian, the others profiled out.
// InvalidInput "invalid Jacobian dimensions for covariance".
FitExpected<std::vector<double>> parameter_covariance(std::span<const double> jacobian, std::size_t rows,
                                                      std::size_t columns, std::size_t leading);

// G x G covariance of the globals of a structured problem from its compact
// Jacobian (m rows of width G + L). InvalidInput "invalid structured
// Jacobian dimensions for covariance".
FitExpected<std::vector<double>> parameter_covariance_structured(std::span<const double> compact_jacobian,
                                                                 const StructuredLayout& layout);

}  // namespace quorvel::fit
