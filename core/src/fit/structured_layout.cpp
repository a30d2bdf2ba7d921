#include "fit/structured_layout.hpp"

namespace quorvel::fit {

std::vector<double> expand_structured_jacobian(std::span<const double> compact, const StructuredLayout& s) {
  const std::size_t G = s.global_parameter_count, P = s.point_count, L = s.latent_coordinate_count;
  const std::size_t m = P * (L + 1), n = G + P * L, w = G + L;
  std::vector<double> full(m * n, 0.0);
  for (std::size_t r = 0; r < m; ++r) {
    const double* row = compact.data() + r * w;
    double* out = full.data() + r * n;
    for (std::size_t j = 0; j < G; ++j) out[j] = row[j];
    for (std::size_t a = 0; a < L; ++a) out[latent_index(s, a, r % P)] = row[G + a];
  }
  return full;
}

}  // namespace quorvel::fit
