// Native fits of equations of state to pressure-volume(-temperature) data.
//
// The k model parameters lead the optimizer vector. With volume_sigma (and,
// for thermal fits, temperature_sigma) the true volumes (temperatures) of the
// points are unknowns too, fitted with the model: errors in variables. With
// n points and L latent kinds (volume before temperature):
//
//   x = [ θ_0 .. θ_k-1 | V_0 .. V_n-1 | T_0 .. T_n-1 ]       k + n L
//   r = [ rP_0 .. rP_n-1 | rV_0 .. rV_n-1 | rT_0 .. rT_n-1 ]  n (L + 1)
//
//   rP_i = (P_model(V_i[, T_i]) - P_i)/σP_i,  rV_i = (V_i - V_i^obs)/σV_i,
//   rT_i = (T_i - T_i^obs)/σT_i
//
// which is exactly the structured layout (G = k, P = n, L) of the solver, so
// the solve and the covariance stay linear in n. V_i (T_i) is the measured
// value when that coordinate is not latent.
//
// Correlated errors: a lower-triangular q x q factor L_i of each point's
// observation covariance (q = 2: P, V; q = 3: P, V, T; all of them latent).
// The raw differences d_i = (P, V[, T] differences) are whitened by forward
// substitution, z_i = L_i^-1 d_i, and component j of z_i is residual j n + i;
// the sigma vectors then only say which coordinates are latent.
//
// The model is rebuilt from the leading k entries through a builder function
// object at every residual evaluation; a builder FitError ends the fit
// unchanged and a model EosError ends it as FitError Eos. Afterwards the fitted
// model predicts the pressure of every point at its fitted coordinates, and
// the covariance of the k parameters is the pseudo-inverse of the profiled
// Gauss-Newton information matrix (latent coordinates profiled out).
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "error/eos_error.hpp"
#include "error/fit_error.hpp"
#include "fit/least_squares.hpp"
#include "fit/structured_layout.hpp"
#include "isothermal/block_evaluation.hpp"

namespace quorvel::fit {

using OptionalValues = std::optional<std::span<const double>>;

struct IsothermalObservations {
  std::span<const double> pressure;
  std::span<const double> volume;
  std::span<const double> pressure_sigma;
  OptionalValues volume_sigma;
  OptionalValues observation_cholesky;  // n blocks of 2 x 2, row-major
};

struct ThermalObservations {
  std::span<const double> pressure;
  std::span<const double> volume;
  std::span<const double> temperature;
  std::span<const double> pressure_sigma;
  OptionalValues volume_sigma;
  OptionalValues temperature_sigma;
  OptionalValues observation_cholesky;  // n blocks of 3 x 3, row-major
};

struct NativeFitResult {
  std::vector<double> parameters;          // k
  std::vector<double> covariance;          // k x k, row-major
  std::vector<double> predicted_pressure;  // n
  SolverResult solver;
};

// Smallest positive normal double: the lower bound of every latent coordinate.
inline constexpr double kLatentLowerBound = std::numeric_limits<double>::min();

// --- Checks, in the order the fits run them ----------------------------------

// Equal non-zero lengths; finite pressures, positive finite volumes and
// pressure sigmas.
FitExpected<void> validate_common(std::span<const double> pressure, std::span<const double> volume,
                                  std::span<const double> pressure_sigma);
// Absent, or n positive finite values ("{name} must contain ...").
FitExpected<void> validate_optional_sigma(const OptionalValues& values, std::size_t n, std::string_view name);
// n positive finite temperatures.
FitExpected<void> validate_temperatures(std::span<const double> temperature, std::size_t n);
// Absent, or n q x q finite lower-triangular blocks with positive diagonals.
FitExpected<void> validate_cholesky(const OptionalValues& values, std::size_t n, std::size_t q);

struct OptimizerVectors {
  std::vector<double> initial, lower, upper;
};
// The parameters' start and bounds followed by each latent kind's measured
// values, bounded below by kLatentLowerBound and unbounded above.
FitExpected<OptimizerVectors> optimizer_vectors(std::span<const double> initial, std::span<const double> lower,
                                                std::span<const double> upper,
                                                std::span<const std::span<const double>> latent);

// z = L^-1 d for every point; d holds q blocks of n raw differences and is
// overwritten with the whitened residuals in the same order.
void whiten_correlated(std::span<double> differences, std::span<const double> cholesky, std::size_t n,
                       std::size_t q) noexcept;

// The fitted coordinates of one kind: the latent block of the solution at
// `offset`, or a copy of the measured values.
std::vector<double> latent_slice(std::span<const double> solution, std::size_t offset, std::size_t n, bool latent,
                                 std::span<const double> measured);

// Covariance of the k leading parameters from the solver result (profiling
// out the latent coordinates) and the parameters themselves.
FitExpected<NativeFitResult> interpret_result(SolverResult solver, std::size_t k, std::size_t n, std::size_t latent,
                                              std::vector<double> predicted_pressure);

namespace detail {

// Everything the residual function needs, fixed for the whole fit.
struct ResidualFrame {
  std::size_t k = 0, n = 0;
  std::span<const double> pressure, volume, temperature, pressure_sigma;
  std::span<const double> volume_sigma, temperature_sigma;  // empty unless latent
  std::span<const double> cholesky;                         // empty unless correlated
  bool latent_volume = false, latent_temperature = false;

  std::size_t latent_count() const noexcept { return (latent_volume ? 1 : 0) + (latent_temperature ? 1 : 0); }
  // Fitted coordinates at x: latent values or the measured ones.
  std::span<const double> volumes(std::span<const double> x) const noexcept {
    return latent_volume ? x.subspan(k, n) : volume;
  }
  std::span<const double> temperatures(std::span<const double> x) const noexcept {
    return latent_temperature ? x.subspan(k + (latent_volume ? n : 0), n) : temperature;
  }
  // The residual vector at x, from the model pressures already in r[0 .. n).
  void finish_residuals(std::span<const double> x, std::span<double> r) const noexcept;
};

// Dimension checks, then the solver on the structured layout (k, n, L) when
// coordinates are latent, or on a plain problem.
template <class Residual>
FitExpected<SolverResult> solve_native(Residual&& residual, const OptimizerVectors& vectors, std::size_t k,
                                       std::size_t n, std::size_t latent, const SolverOptions& options) {
  const auto expected = checked_multiply_add(n, latent, k);
  if (k == 0 || !expected || vectors.initial.size() != *expected)
    return std::unexpected(FitError::invalid_input("EOS parameter and latent-coordinate dimensions are inconsistent"));
  std::optional<StructuredLayout> layout;
  if (latent > 0) {
    if (n == 0) return std::unexpected(FitError::invalid_input("structured layout does not match the parameter vector"));
    layout = StructuredLayout{k, n, latent};
  }
  return least_squares_internal(std::forward<Residual>(residual), vectors.initial, vectors.lower, vectors.upper,
                                options, layout);
}

// The whole fit once the observations are checked: solve, rebuild, predict,
// covariance. pressures(model, V, T, out) fills the model pressures.
template <class Builder, class Pressures>
FitExpected<NativeFitResult> run_fit(const ResidualFrame& frame, std::span<const double> initial,
                                     std::span<const double> lower, std::span<const double> upper,
                                     const SolverOptions& options, Builder& builder, const Pressures& pressures) {
  std::vector<std::span<const double>> latent;
  if (frame.latent_volume) latent.push_back(frame.volume);
  if (frame.latent_temperature) latent.push_back(frame.temperature);
  auto vectors = optimizer_vectors(initial, lower, upper, latent);
  if (!vectors) return std::unexpected(vectors.error());
  const std::size_t k = initial.size(), n = frame.n;
  ResidualFrame f = frame;
  f.k = k;
  const std::size_t latent_count = f.latent_count();

  auto residual = [&](std::span<const double> x) -> FitExpected<std::vector<double>> {
    auto model = builder(x.first(k));
    if (!model) return std::unexpected(model.error());
    std::vector<double> r(n * (latent_count + 1));
    if (auto ok = pressures(*model, f.volumes(x), f.temperatures(x), std::span<double>(r).first(n)); !ok)
      return std::unexpected(ok.error());
    f.finish_residuals(x, r);
    return r;
  };
  auto solved = solve_native(residual, *vectors, k, n, latent_count, options);
  if (!solved) return std::unexpected(solved.error());

  const std::span<const double> solution = solved->x;
  auto model = builder(solution.first(k));
  if (!model) return std::unexpected(model.error());
  const std::vector<double> volumes = latent_slice(solution, k, n, f.latent_volume, f.volume);
  std::vector<double> temperatures;
  if (!f.temperature.empty())
    temperatures = latent_slice(solution, k + (f.latent_volume ? n : 0), n, f.latent_temperature, f.temperature);
  std::vector<double> predicted(n);
  if (auto ok = pressures(*model, volumes, temperatures, predicted); !ok) return std::unexpected(ok.error());
  return interpret_result(std::move(*solved), k, n, latent_count, std::move(predicted));
}

// P of an isothermal model at every volume; a model set is dispatched once
// for all points, and a model exposing its formula is evaluated by vectorised
// blocks (the same values as the checked evaluation; a failing block is
// evaluated again point by point for its error).
template <class Model>
FitExpected<void> isothermal_pressures(const Model& model, std::span<const double> volumes, std::span<double> out) {
  auto fill = [&](const auto& m) -> FitExpected<void> {
    if constexpr (isothermal::HasPressureFormula<std::decay_t<decltype(m)>>) {
      if (isothermal::evaluate_block([&m](double v) { return m.pressure_formula(v); }, volumes.data(), out.data(),
                                     out.size()))
        return {};
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
      const EosResult p = m.pressure(volumes[i]);
      if (!p) return std::unexpected(FitError::eos(p.error()));
      out[i] = *p;
    }
    return {};
  };
  if constexpr (requires { std::visit(fill, model.variant()); })
    return std::visit(fill, model.variant());
  else
    return fill(model);
}

}  // namespace detail

// Isothermal fit. builder: span of k doubles -> FitExpected<Model>, Model any
// type with pressure(V) -> EosResult. Checks, in order: common observations,
// volume_sigma, 2 x 2 Cholesky factors, factors only with latent volumes,
// then initial and bounds; all before the first evaluation.
template <class Builder>
auto fit_isothermal_eos(const IsothermalObservations& obs, std::span<const double> initial,
                        std::span<const double> lower, std::span<const double> upper, const SolverOptions& options,
                        Builder&& builder) -> FitExpected<NativeFitResult> {
  if (auto ok = validate_common(obs.pressure, obs.volume, obs.pressure_sigma); !ok) return std::unexpected(ok.error());
  const std::size_t n = obs.pressure.size();
  if (auto ok = validate_optional_sigma(obs.volume_sigma, n, "volume_sigma"); !ok) return std::unexpected(ok.error());
  if (auto ok = validate_cholesky(obs.observation_cholesky, n, 2); !ok) return std::unexpected(ok.error());
  if (obs.observation_cholesky && !obs.volume_sigma)
    return std::unexpected(FitError::invalid_input("correlated pressure-volume errors require latent volumes"));

  detail::ResidualFrame frame;
  frame.n = n;
  frame.pressure = obs.pressure;
  frame.volume = obs.volume;
  frame.pressure_sigma = obs.pressure_sigma;
  frame.latent_volume = obs.volume_sigma.has_value();
  if (obs.volume_sigma) frame.volume_sigma = *obs.volume_sigma;
  if (obs.observation_cholesky) frame.cholesky = *obs.observation_cholesky;
  auto pressures = [](const auto& model, std::span<const double> volumes, std::span<const double>,
                      std::span<double> out) { return detail::isothermal_pressures(model, volumes, out); };
  return detail::run_fit(frame, initial, lower, upper, options, builder, pressures);
}

// Thermal fit. builder: span of k doubles -> FitExpected<Model>; pressure:
// (model, V, T) -> EosResult, the model's total pressure. Checks, in order:
// common observations, temperatures, volume_sigma, temperature_sigma, 3 x 3
// Cholesky factors, factors only with both coordinates latent, then initial
// and bounds.
template <class Builder, class Pressure>
auto fit_thermal_eos_by(const ThermalObservations& obs, std::span<const double> initial,
                        std::span<const double> lower, std::span<const double> upper, const SolverOptions& options,
                        Builder&& builder, Pressure&& pressure) -> FitExpected<NativeFitResult> {
  if (auto ok = validate_common(obs.pressure, obs.volume, obs.pressure_sigma); !ok) return std::unexpected(ok.error());
  const std::size_t n = obs.pressure.size();
  if (auto ok = validate_temperatures(obs.temperature, n); !ok) return std::unexpected(ok.error());
  if (auto ok = validate_optional_sigma(obs.volume_sigma, n, "volume_sigma"); !ok) return std::unexpected(ok.error());
  if (auto ok = validate_optional_sigma(obs.temperature_sigma, n, "temperature_sigma"); !ok)
    return std::unexpected(ok.error());
  if (auto ok = validate_cholesky(obs.observation_cholesky, n, 3); !ok) return std::unexpected(ok.error());
  if (obs.observation_cholesky && !(obs.volume_sigma && obs.temperature_sigma))
    return std::unexpected(
        FitError::invalid_input("correlated pressure-volume-temperature errors require latent coordinates"));

  detail::ResidualFrame frame;
  frame.n = n;
  frame.pressure = obs.pressure;
  frame.volume = obs.volume;
  frame.temperature = obs.temperature;
  frame.pressure_sigma = obs.pressure_sigma;
  frame.latent_volume = obs.volume_sigma.has_value();
  frame.latent_temperature = obs.temperature_sigma.has_value();
  if (obs.volume_sigma) frame.volume_sigma = *obs.volume_sigma;
  if (obs.temperature_sigma) frame.temperature_sigma = *obs.temperature_sigma;
  if (obs.observation_cholesky) frame.cholesky = *obs.observation_cholesky;
  auto pressures = [&pressure](const auto& model, std::span<const double> volumes,
                               std::span<const double> temperatures, std::span<double> out) -> FitExpected<void> {
    for (std::size_t i = 0; i < out.size(); ++i) {
      const EosResult p = pressure(model, volumes[i], temperatures[i]);
      if (!p) return std::unexpected(FitError::eos(p.error()));
      out[i] = *p;
    }
    return {};
  };
  return detail::run_fit(frame, initial, lower, upper, options, builder, pressures);
}

}  // namespace quorvel::fit
