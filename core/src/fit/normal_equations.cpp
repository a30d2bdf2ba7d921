#include "fit/normal_equations.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel::fit {

namespace {

template <class... F>
struct overloaded : F... { using F::operator()...; };

// The damping scale of a diagonal entry: |h|, or 1 for zero or NaN.
double damping_scale(double h) noexcept { return (h != 0.0 && !std::isnan(h)) ? std::fabs(h) : 1.0; }

void mirror_lower(double* a, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < i; ++j) a[j * n + i] = a[i * n + j];
}

void dense_equations(std::span<const double> jac, std::span<const double> f, std::span<const double> w,
                     std::size_t m, DenseNormalSystem& system, std::span<double> g) noexcept {
  const std::size_t n = system.n;
  double* h = system.matrix.data();
  std::fill(system.matrix.begin(), system.matrix.end(), 0.0);
  std::fill(g.begin(), g.end(), 0.0);
  for (std::size_t i = 0; i < m; ++i) {
    const double* row = jac.data() + i * n;
    for (std::size_t j = 0; j < n; ++j) {
      const double weighted = w[i] * row[j];
      g[j] += f[i] * weighted;
      for (std::size_t k = 0; k <= j; ++k) h[j * n + k] += row[k] * weighted;
    }
  }
  mirror_lower(h, n);
}

void structured_equations(std::span<const double> jac, std::span<const double> f, std::span<const double> w,
                          std::size_t m, StructuredNormalSystem& system, std::span<double> g) noexcept {
  const StructuredLayout& s = system.layout;
  const std::size_t G = s.global_parameter_count, P = s.point_count, L = s.latent_coordinate_count;
  const std::size_t width = G + L;
  std::fill(system.global_block.begin(), system.global_block.end(), 0.0);
  std::fill(system.cross_blocks.begin(), system.cross_blocks.end(), 0.0);
  std::fill(system.latent_blocks.begin(), system.latent_blocks.end(), 0.0);
  std::fill(g.begin(), g.end(), 0.0);
  double* hgg = system.global_block.data();
  for (std::size_t r = 0; r < m; ++r) {
    const std::size_t p = r % P;
    const double* row = jac.data() + r * width;
    const double* latent = row + G;
    double* hgz = system.cross_blocks.data() + p * G * L;
    double* hzz = system.latent_blocks.data() + p * L * L;
    for (std::size_t j = 0; j < G; ++j) {
      const double weighted = w[r] * row[j];
      g[j] += f[r] * weighted;
      for (std::size_t k = 0; k <= j; ++k) hgg[j * G + k] += row[k] * weighted;
      for (std::size_t a = 0; a < L; ++a) hgz[j * L + a] += latent[a] * weighted;
    }
    for (std::size_t a = 0; a < L; ++a) {
      const double weighted = w[r] * latent[a];
      g[latent_index(s, a, p)] += f[r] * weighted;
      for (std::size_t b = 0; b <= a; ++b) hzz[a * L + b] += latent[b] * weighted;
    }
  }
  mirror_lower(hgg, G);
  for (std::size_t p = 0; p < P; ++p) mirror_lower(system.latent_blocks.data() + p * L * L, L);
}

FitExpected<void> dense_step(const DenseNormalSystem& system, std::span<const double> g, double lambda,
                             std::vector<double>& damped, ScaledLu& lu, std::span<double> step) noexcept {
  const std::size_t n = system.n;
  std::copy(system.matrix.begin(), system.matrix.end(), damped.begin());
  for (std::size_t i = 0; i < n; ++i) damped[i * n + i] = system.matrix[i * n + i] + lambda * damping_scale(system.matrix[i * n + i]);
  const ScaledLuView f = lu.view();
  if (auto ok = scaled_lu_factor(damped, f); !ok) return ok;
  for (std::size_t i = 0; i < n; ++i) step[i] = -g[i];
  scaled_lu_solve(f, step);
  return {};
}

}  // namespace

NormalSystem make_normal_system(std::size_t n, const std::optional<StructuredLayout>& layout) {
  if (!layout) return DenseNormalSystem{std::vector<double>(n * n, 0.0), n};
  const std::size_t G = layout->global_parameter_count, P = layout->point_count, L = layout->latent_coordinate_count;
  return StructuredNormalSystem{std::vector<double>(G * G, 0.0), std::vector<double>(P * G * L, 0.0),
                                std::vector<double>(P * L * L, 0.0), *layout};
}

void normal_equations_for_layout(std::span<const double> jacobian, std::span<const double> residuals,
                                 std::span<const double> weights, std::size_t m, NormalSystem& system,
                                 std::span<double> gradient) noexcept {
  std::visit(overloaded{
                 [&](DenseNormalSystem& d) { dense_equations(jacobian, residuals, weights, m, d, gradient); },
                 [&](StructuredNormalSystem& s) { structured_equations(jacobian, residuals, weights, m, s, gradient); },
             },
             system);
}

void hold_variables(NormalSystem& system, std::span<double> gradient, std::span<const unsigned char> held) noexcept {
  const auto decouple = [](double* a, std::size_t n, std::size_t j) {
    for (std::size_t k = 0; k < n; ++k) a[j * n + k] = a[k * n + j] = 0.0;
    a[j * n + j] = 1.0;
  };
  for (std::size_t i = 0; i < held.size(); ++i)
    if (held[i]) gradient[i] = 0.0;
  if (auto* d = std::get_if<DenseNormalSystem>(&system)) {
    for (std::size_t j = 0; j < d->n; ++j)
      if (held[j]) decouple(d->matrix.data(), d->n, j);
    return;
  }
  auto& s = std::get<StructuredNormalSystem>(system);
  const std::size_t G = s.layout.global_parameter_count, P = s.layout.point_count, L = s.layout.latent_coordinate_count;
  for (std::size_t j = 0; j < G; ++j) {
    if (!held[j]) continue;
    decouple(s.global_block.data(), G, j);
    for (std::size_t p = 0; p < P; ++p)
      for (std::size_t a = 0; a < L; ++a) s.cross_blocks[(p * G + j) * L + a] = 0.0;
  }
  for (std::size_t p = 0; p < P; ++p)
    for (std::size_t a = 0; a < L; ++a) {
      if (!held[latent_index(s.layout, a, p)]) continue;
      decouple(s.latent_blocks.data() + p * L * L, L, a);
      for (std::size_t j = 0; j < G; ++j) s.cross_blocks[(p * G + j) * L + a] = 0.0;
    }
}

StepWorkspace::StepWorkspace(const NormalSystem& system) {
  if (const auto* d = std::get_if<DenseNormalSystem>(&system)) {
    damped_.resize(d->n * d->n);
    global_ = ScaledLu(d->n);
    return;
  }
  const StructuredLayout& s = std::get<StructuredNormalSystem>(system).layout;
  const std::size_t G = s.global_parameter_count, P = s.point_count, L = s.latent_coordinate_count;
  damped_.resize(G * G);
  global_ = ScaledLu(G);
  rhs_.resize(G);
  point_lu_.resize(P * L * L);
  point_scale_.resize(P * L);
  point_pivot_.resize(P * L);
  latent_.resize(L);
}

FitExpected<void> solve_normal_step(const NormalSystem& system, std::span<const double> g, double lambda,
                                    StepWorkspace& ws, std::span<double> step) noexcept {
  if (const auto* d = std::get_if<DenseNormalSystem>(&system)) return dense_step(*d, g, lambda, ws.damped_, ws.global_, step);

  const StructuredNormalSystem& sys = std::get<StructuredNormalSystem>(system);
  const StructuredLayout& s = sys.layout;
  const std::size_t G = s.global_parameter_count, P = s.point_count, L = s.latent_coordinate_count;
  double* a = ws.damped_.data();
  std::copy(sys.global_block.begin(), sys.global_block.end(), ws.damped_.begin());
  for (std::size_t j = 0; j < G; ++j) a[j * G + j] += lambda * damping_scale(sys.global_block[j * G + j]);
  double* b = ws.rhs_.data();
  for (std::size_t j = 0; j < G; ++j) b[j] = -g[j];
  double* y = ws.latent_.data();

  for (std::size_t p = 0; p < P; ++p) {
    const double* hgz = sys.cross_blocks.data() + p * G * L;
    const double* hzz = sys.latent_blocks.data() + p * L * L;
    const ScaledLuView dp{std::span(ws.point_lu_).subspan(p * L * L, L * L),
                          std::span(ws.point_scale_).subspan(p * L, L),
                          std::span(ws.point_pivot_).subspan(p * L, L), L};
    // The damped block is built in the factor's storage and factored in place.
    std::copy(hzz, hzz + L * L, dp.lu.begin());
    for (std::size_t c = 0; c < L; ++c) dp.lu[c * L + c] += lambda * damping_scale(hzz[c * L + c]);
    if (auto ok = scaled_lu_factor(dp.lu, dp); !ok) return ok;

    for (std::size_t c = 0; c < L; ++c) y[c] = g[latent_index(s, c, p)];
    scaled_lu_solve(dp, std::span(y, L));
    for (std::size_t k = 0; k < G; ++k) {
      double sum = 0.0;
      for (std::size_t c = 0; c < L; ++c) sum += hgz[k * L + c] * y[c];
      b[k] += sum;
    }
    for (std::size_t u = 0; u < G; ++u) {
      for (std::size_t c = 0; c < L; ++c) y[c] = hgz[u * L + c];
      scaled_lu_solve(dp, std::span(y, L));
      for (std::size_t k = 0; k < G; ++k) {
        double sum = 0.0;
        for (std::size_t c = 0; c < L; ++c) sum += hgz[k * L + c] * y[c];
        a[k * G + u] -= sum;
      }
    }
  }

  const ScaledLuView global = ws.global_.view();
  if (auto ok = scaled_lu_factor(ws.damped_, global); !ok) return ok;
  scaled_lu_solve(global, std::span(b, G));
  for (std::size_t j = 0; j < G; ++j) step[j] = b[j];

  for (std::size_t p = 0; p < P; ++p) {
    const double* hgz = sys.cross_blocks.data() + p * G * L;
    const ScaledLuView dp{std::span(ws.point_lu_).subspan(p * L * L, L * L),
                          std::span(ws.point_scale_).subspan(p * L, L),
                          std::span(ws.point_pivot_).subspan(p * L, L), L};
    for (std::size_t c = 0; c < L; ++c) {
      double v = -g[latent_index(s, c, p)];
      for (std::size_t k = 0; k < G; ++k) v -= hgz[k * L + c] * b[k];
      y[c] = v;
    }
    scaled_lu_solve(dp, std::span(y, L));
    for (std::size_t c = 0; c < L; ++c) step[latent_index(s, c, p)] = y[c];
  }
  return {};
}

FitExpected<std::vector<double>> solve_normal_step(const NormalSystem& system, std::span<const double> gradient,
                                                   double lambda) {
  StepWorkspace ws(system);
  std::vector<double> step(gradient.size());
  if (auto ok = solve_normal_step(system, gradient, lambda, ws, step); !ok) return std::unexpected(ok.error());
  return step;
}

}  // namespace quorvel::fit
