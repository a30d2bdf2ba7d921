// Layout of a structured least-squares problem.
//
// G global parameters are shared by all P observation points; each point
// also owns L latent coordinates (its true volume and temperature in an
// errors-in-variables fit, for instance). Orderings, binding for every
// producer and consumer of these vectors:
//
//   parameters  x[0 .. G)                          globals
//               x[G + l*P + p]                     latent coordinate l of point p
//               n = G + P*L
//   residuals   L + 1 blocks of P:  f[k*P + p]     row r belongs to point r mod P
//               m = P*(L + 1)
//
// Row r may depend on the globals and on the latent coordinates of its own
// point only. The Jacobian of such a problem is therefore stored compactly,
// m rows of width G + L:
//
//   J[r*(G+L) + j]        d f[r] / d x[j]                 j < G
//   J[r*(G+L) + G + a]    d f[r] / d x[G + a*P + r mod P]  a < L
//
// which keeps memory and work linear in P; expand_structured_jacobian gives
// the full m x n matrix (zeros in other points' latent columns).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace quorvel::fit {

struct StructuredLayout {
  std::size_t global_parameter_count = 0;   // G
  std::size_t point_count = 0;              // P
  std::size_t latent_coordinate_count = 0;  // L

  friend constexpr bool operator==(const StructuredLayout&, const StructuredLayout&) = default;
};

// a*b + c, or nothing when it overflows.
constexpr std::optional<std::size_t> checked_multiply_add(std::size_t a, std::size_t b, std::size_t c) noexcept {
  std::size_t product = 0;
  std::size_t sum = 0;
  if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &sum)) return std::nullopt;
  return sum;
}

// n = G + P*L, or nothing when it overflows.
constexpr std::optional<std::size_t> parameter_count(const StructuredLayout& s) noexcept {
  return checked_multiply_add(s.point_count, s.latent_coordinate_count, s.global_parameter_count);
}

// m = P*(L + 1), or nothing when it overflows.
constexpr std::optional<std::size_t> residual_count(const StructuredLayout& s) noexcept {
  if (s.latent_coordinate_count == static_cast<std::size_t>(-1)) return std::nullopt;
  return checked_multiply_add(s.point_count, s.latent_coordinate_count + 1, 0);
}

// All three counts non-zero and G + P*L = n, without overflow.
constexpr bool layout_matches_parameters(const StructuredLayout& s, std::size_t n) noexcept {
  if (s.global_parameter_count == 0 || s.point_count == 0 || s.latent_coordinate_count == 0) return false;
  const auto count = parameter_count(s);
  return count && *count == n && residual_count(s).has_value();
}

// Index of latent coordinate l of point p in the parameter vector.
constexpr std::size_t latent_index(const StructuredLayout& s, std::size_t l, std::size_t p) noexcept {
  return s.global_parameter_count + l * s.point_count + p;
}

// Columns of the stored Jacobian: n for a dense problem, G + L for a
// structured one.
constexpr std::size_t jacobian_width(std::size_t n, const std::optional<StructuredLayout>& layout) noexcept {
  return layout ? layout->global_parameter_count + layout->latent_coordinate_count : n;
}

// The full m x n row-major Jacobian of a compact structured one.
std::vector<double> expand_structured_jacobian(std::span<const double> compact, const StructuredLayout& layout);

}  // namespace quorvel::fit
