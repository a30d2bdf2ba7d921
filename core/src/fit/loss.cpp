#include "fit/loss.hpp"

#include <cmath>
#include <string>

namespace quorvel::fit {

namespace {

double at_least_epsilon(double v) noexcept { return (v < kMachineEpsilon || std::isnan(v)) ? kMachineEpsilon : v; }

}  // namespace

FitExpected<Loss> Loss::from_name(std::string_view name) {
  for (const LossName& entry : kLossNames)
    if (entry.name == name) return Loss(entry.kind);
  std::string message = "unsupported loss function: ";
  message += name;
  return std::unexpected(FitError::invalid_input(std::move(message)));
}

std::string_view Loss::name() const noexcept {
  for (const LossName& entry : kLossNames)
    if (entry.kind == kind_) return entry.name;
  return {};
}

Loss::Derivatives Loss::at(double z) const noexcept {
  switch (kind_) {
    case Kind::Linear:
      return {z, 1.0, 0.0};
    case Kind::SoftL1: {
      const double t = 1.0 + z;
      return {2.0 * (std::sqrt(t) - 1.0), 1.0 / std::sqrt(t), -0.5 / std::pow(t, 1.5)};
    }
    case Kind::Huber:
      if (z <= 1.0) return {z, 1.0, 0.0};
      return {2.0 * std::sqrt(z) - 1.0, 1.0 / std::sqrt(z), -0.5 / std::pow(z, 1.5)};
    case Kind::Cauchy: {
      const double t = 1.0 + z;
      return {std::log1p(z), 1.0 / t, -1.0 / (t * t)};
    }
    case Kind::Arctan: {
      const double t = 1.0 + z * z;
      return {std::atan(z), 1.0 / t, -2.0 * z / (t * t)};
    }
  }
  return {z, 1.0, 0.0};
}

double robust_cost(std::span<const double> residuals, Loss loss, double f_scale) noexcept {
  const double c2 = f_scale * f_scale;
  double sum = 0.0;
  for (double f : residuals) sum += loss.at(f * f / c2).rho;
  return (c2 * 0.5) * sum;
}

void robust_weights(std::span<const double> residuals, Loss loss, double f_scale, std::span<double> weights) noexcept {
  const double c2 = f_scale * f_scale;
  for (std::size_t i = 0; i < residuals.size(); ++i) {
    const double f = residuals[i];
    weights[i] = at_least_epsilon(loss.at(f * f / c2).first);
  }
}

std::vector<double> robust_weights(std::span<const double> residuals, Loss loss, double f_scale) {
  std::vector<double> weights(residuals.size());
  robust_weights(residuals, loss, f_scale, weights);
  return weights;
}

void scale_result_jacobian(std::span<double> jacobian, std::span<const double> residuals, std::size_t width,
                           Loss loss, double f_scale) noexcept {
  if (loss.kind() == Loss::Kind::Linear) return;
  const double c2 = f_scale * f_scale;
  for (std::size_t i = 0; i < residuals.size(); ++i) {
    const double f = residuals[i];
    const double z = f * f / c2;
    const Loss::Derivatives d = loss.at(z);
    const double factor = std::sqrt(at_least_epsilon(d.first + 2.0 * z * d.second));
    double* row = jacobian.data() + i * width;
    for (std::size_t j = 0; j < width; ++j) row[j] *= factor;
  }
}

std::vector<double> robust_result_jacobian(std::vector<double> jacobian, std::span<const double> residuals,
                                           std::size_t m, std::size_t n, Loss loss, double f_scale) {
  scale_result_jacobian(jacobian, residuals.first(m), n, loss, f_scale);
  return jacobian;
}

}  // namespace quorvel::fit
