#include "fit/covariance.hpp"

#include <algorithm>

#include "fit/dense_linear_algebra.hpp"

namespace quorvel::fit {

FitExpected<std::vector<double>> schur_complement(std::span<const double> f, std::size_t n, std::size_t k) {
  const std::size_t w = n - k;
  std::vector<double> d(w * w);
  for (std::size_t r = 0; r < w; ++r)
    for (std::size_t c = 0; c < w; ++c) d[r * w + c] = f[(k + r) * n + k + c];
  ScaledLu storage(w);
  const ScaledLuView lu = storage.view();
  if (auto ok = scaled_lu_factor(d, lu); !ok) return std::unexpected(ok.error());

  std::vector<double> s(k * k);
  std::vector<double> x(w);
  for (std::size_t c = 0; c < k; ++c) {
    for (std::size_t r = 0; r < w; ++r) x[r] = f[(k + r) * n + c];  // B[:, c]
    scaled_lu_solve(lu, x);
    for (std::size_t l = 0; l < k; ++l) {
      double sum = 0.0;
      for (std::size_t r = 0; r < w; ++r) sum += f[(k + r) * n + l] * x[r];
      s[l * k + c] = f[l * n + c] - sum;
    }
  }
  return s;
}

FitExpected<std::vector<double>> parameter_covariance(std::span<const double> jacobian, std::size_t m, std::size_t n,
                                                      std::size_t k) {
  if (m == 0 || k == 0 || k > n || jacobian.size() != m * n)
    return std::unexpected(FitError::invalid_input("invalid Jacobian dimensions for covariance"));
  std::vector<double> f(n * n, 0.0);
  for (std::size_t r = 0; r < m; ++r) {
    const double* row = jacobian.data() + r * n;
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j <= i; ++j) f[i * n + j] += row[i] * row[j];
  }
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < i; ++j) f[j * n + i] = f[i * n + j];
  const std::size_t rank_scale = std::max(m, n);
  if (k == n) return symmetric_pseudoinverse(f, n, rank_scale);
  auto s = schur_complement(f, n, k);
  if (!s) return s;
  return symmetric_pseudoinverse(*s, k, rank_scale);
}

FitExpected<std::vector<double>> parameter_covariance_structured(std::span<const double> jacobian,
                                                                 const StructuredLayout& layout) {
  const std::size_t G = layout.global_parameter_count, P = layout.point_count, L = layout.latent_coordinate_count;
  const auto invalid = [] {
    return std::unexpected(FitError::invalid_input("invalid structured Jacobian dimensions for covariance"));
  };
  const auto m = residual_count(layout);
  const auto n = parameter_count(layout);
  if (G == 0 || P == 0 || L == 0 || !m || !n) return invalid();
  const auto entries = checked_multiply_add(*m, G + L, 0);
  if (!entries || jacobian.size() != *entries) return invalid();
  const std::size_t width = G + L;

  std::vector<double> f(G * G, 0.0);
  for (std::size_t r = 0; r < *m; ++r) {
    const double* row = jacobian.data() + r * width;
    for (std::size_t i = 0; i < G; ++i)
      for (std::size_t j = 0; j <= i; ++j) f[i * G + j] += row[i] * row[j];
  }
  for (std::size_t i = 0; i < G; ++i)
    for (std::size_t j = 0; j < i; ++j) f[j * G + i] = f[i * G + j];

  std::vector<double> b(L * G), d(L * L);
  for (std::size_t p = 0; p < P; ++p) {
    std::fill(b.begin(), b.end(), 0.0);
    std::fill(d.begin(), d.end(), 0.0);
    for (std::size_t l = 0; l <= L; ++l) {
      const double* row = jacobian.data() + (p + P * l) * width;
      for (std::size_t a = 0; a < L; ++a) {
        for (std::size_t j = 0; j < G; ++j) b[a * G + j] += row[G + a] * row[j];
        for (std::size_t c = 0; c <= a; ++c) d[a * L + c] += row[G + a] * row[G + c];
      }
    }
    for (std::size_t a = 0; a < L; ++a)
      for (std::size_t c = 0; c < a; ++c) d[c * L + a] = d[a * L + c];
    auto d_plus = symmetric_pseudoinverse(d, L, L + 1);
    if (!d_plus) return d_plus;
    for (std::size_t i = 0; i < G; ++i)
      for (std::size_t j = 0; j < G; ++j) {
        double sum = 0.0;
        for (std::size_t a = 0; a < L; ++a)
          for (std::size_t c = 0; c < L; ++c) sum += b[a * G + i] * (*d_plus)[a * L + c] * b[c * G + j];
        f[i * G + j] -= sum;
      }
  }
  return symmetric_pseudoinverse(f, G, std::max(*m, *n));
}

}  // namespace quorvel::fit
