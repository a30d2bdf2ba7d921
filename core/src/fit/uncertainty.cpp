#include "fit/uncertainty.hpp"

#include "fit/dense_linear_algebra.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvel::fit {

namespace {

bool all_finite(std::span<const double> values) noexcept {
  return std::all_of(values.begin(), values.end(), [](double x) { return std::isfinite(x); });
}

// n · k without wrapping; false when the product does not fit.
bool product(std::size_t n, std::size_t k, std::size_t& out) noexcept {
  if (k != 0 && n > std::numeric_limits<std::size_t>::max() / k) return false;
  out = n * k;
  return true;
}

// A sample count as it enters the arithmetic: exact (as a double) for every
// count a vector can hold, so means and variances stay right however many
// samples there are.
double count_as_double(std::size_t n) noexcept { return static_cast<double>(n); }

// IEEE total order restricted to finite values: -0 sorts before +0.
bool total_order_less(double a, double b) noexcept {
  if (a < b) return true;
  if (a > b) return false;
  return std::signbit(a) && !std::signbit(b);
}

double quantile(const std::vector<double>& sorted, double position) noexcept {
  const std::size_t n = sorted.size();
  const std::size_t i = static_cast<std::size_t>(std::floor(position));
  const std::size_t next = std::min(i + 1, n - 1);
  return sorted[i] + (sorted[next] - sorted[i]) * (position - static_cast<double>(i));
}

}  // namespace

FitExpected<LinearPropagationResult> propagate_linear_uncertainty(std::span<const double> jacobian, std::size_t m,
                                                                  std::size_t p, std::span<const double> covariance,
                                                                  std::span<const double> state_variance,
                                                                  bool full_covariance) {
  std::size_t mp = 0, pp = 0;
  if (m == 0 || !product(m, p, mp) || !product(p, p, pp) || jacobian.size() != mp || covariance.size() != pp ||
      state_variance.size() != m)
    return std::unexpected(FitError::invalid_input("invalid dimensions for linear uncertainty propagation"));
  if (!all_finite(jacobian) || !all_finite(covariance) || !all_finite(state_variance))
    return std::unexpected(FitError::invalid_input("linear uncertainty inputs must be finite"));
  if (std::any_of(state_variance.begin(), state_variance.end(), [](double v) { return v < 0.0; }))
    return std::unexpected(FitError::invalid_input("state variances must be nonnegative"));
  // Only J·C·Jᵀ is needed, but C must be a covariance: it has to factor.
  if (auto factor = positive_semidefinite_factor(covariance, p); !factor) return std::unexpected(factor.error());

  std::vector<double> jc(m * p, 0.0);  // M = J·C
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t k = 0; k < p; ++k) {
      double sum = 0.0;
      for (std::size_t j = 0; j < p; ++j) sum += jacobian[i * p + j] * covariance[j * p + k];
      jc[i * p + k] = sum;
    }
  }
  auto quadratic = [&](std::size_t i, std::size_t l) {
    double sum = 0.0;
    for (std::size_t k = 0; k < p; ++k) sum += jc[i * p + k] * jacobian[l * p + k];
    return sum;
  };

  LinearPropagationResult result;
  result.variance.resize(m);
  for (std::size_t i = 0; i < m; ++i) result.variance[i] = std::max(quadratic(i, i) + state_variance[i], 0.0);
  if (full_covariance) {
    std::vector<double> cov(m * m);
    for (std::size_t i = 0; i < m; ++i)
      for (std::size_t l = 0; l < m; ++l) cov[i * m + l] = quadratic(i, l);
    for (std::size_t i = 0; i < m; ++i) cov[i * m + i] += state_variance[i];
    result.covariance = std::move(cov);
  }
  return result;
}

FitExpected<MonteCarloSummaryResult> summarize_monte_carlo(std::span<const double> samples, std::size_t s,
                                                           std::size_t q, bool full_covariance, double confidence) {
  std::size_t sq = 0;
  if (!std::isfinite(confidence) || !product(s, q, sq) || samples.size() != sq || q == 0 || s <= 1 ||
      !(confidence >= 0.0 && confidence < 1.0) || !all_finite(samples))
    return std::unexpected(FitError::invalid_input("invalid Monte Carlo samples or confidence"));

  const double count = count_as_double(s);
  std::vector<double> mean(q, 0.0);
  for (std::size_t j = 0; j < q; ++j) {
    double sum = 0.0;
    for (std::size_t i = 0; i < s; ++i) sum += samples[i * q + j];
    mean[j] = sum / count;
  }

  MonteCarloSummaryResult result;
  result.standard_error.resize(q);
  result.lower.resize(q);
  result.upper.resize(q);
  const double alpha = (1.0 - confidence) * 0.5;
  const double last = count_as_double(s - 1);
  std::vector<double> column(s);
  for (std::size_t j = 0; j < q; ++j) {
    double squares = 0.0;
    for (std::size_t i = 0; i < s; ++i) {
      const double d = samples[i * q + j] - mean[j];
      squares += d * d;
    }
    result.standard_error[j] = std::sqrt(squares / last);
    for (std::size_t i = 0; i < s; ++i) column[i] = samples[i * q + j];
    std::sort(column.begin(), column.end(), total_order_less);
    result.lower[j] = quantile(column, alpha * last);
    result.upper[j] = quantile(column, last * (1.0 - alpha));
  }
  if (full_covariance) {
    std::vector<double> cov(q * q);
    for (std::size_t j = 0; j < q; ++j) {
      for (std::size_t k = 0; k <= j; ++k) {
        double sum = 0.0;
        for (std::size_t i = 0; i < s; ++i) sum += (samples[i * q + j] - mean[j]) * (samples[i * q + k] - mean[k]);
        cov[j * q + k] = cov[k * q + j] = sum / last;
      }
    }
    result.covariance = std::move(cov);
  }
  return result;
}

}  // namespace quorvel::fit
