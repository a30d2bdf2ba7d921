#include "fit/eos/native_fit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <string_view>
#include <vector>

#include "isothermal/bm3.hpp"
#include "thermal/mie_gruneisen.hpp"

namespace quorvel::fit {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
using V = std::vector<double>;

// Quartz-like BM3: V0 = 112.98 Å^3, K0 = 37.1 GPa, K0' = 5.99.
const V kTruth{112.98, 37.1, 5.99};

FitExpected<BM3> build_bm3(std::span<const double> p) {
  auto m = BM3::make(p[0], p[1], p[2]);
  if (!m) return std::unexpected(FitError::eos(m.error()));
  return *m;
}

struct Data {
  V pressure, volume, pressure_sigma, volume_sigma;
};

// n points between 0 and 9 GPa on the true curve, optionally perturbed.
Data bm3_data(std::size_t n, double noise_p = 0.0, double noise_v = 0.0, unsigned seed = 1) {
  const BM3 model = build_bm3(kTruth).value();
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> normal;
  Data d;
  for (std::size_t i = 0; i < n; ++i) {
    const double p = 9.0 * static_cast<double>(i) / static_cast<double>(n - 1);
    const double v = model.volume(p).value();
    d.pressure.push_back(p + noise_p * normal(rng));
    d.volume.push_back(v + noise_v * normal(rng));
    d.pressure_sigma.push_back(0.01 + 0.002 * static_cast<double>(i % 3));
    d.volume_sigma.push_back(0.02 + 0.005 * static_cast<double>(i % 2));
  }
  return d;
}

IsothermalObservations observations(const Data& d, bool latent = false) {
  IsothermalObservations o{d.pressure, d.volume, d.pressure_sigma, std::nullopt, std::nullopt};
  if (latent) o.volume_sigma = std::span<const double>(d.volume_sigma);
  return o;
}

const V kLower{100.0, 10.0, 1.0}, kUpper{130.0, 100.0, 12.0};
SolverOptions options() { return SolverOptions{}; }

// Central differences of a residual function (independent of the solver's).
template <class R>
V numerical_jacobian(R&& residual, const V& x, std::size_t m) {
  const std::size_t n = x.size();
  V j(m * n);
  for (std::size_t c = 0; c < n; ++c) {
    const double h = 1e-6 * std::max(std::fabs(x[c]), 1.0);
    V up = x, down = x;
    up[c] += h;
    down[c] -= h;
    const V fu = residual(up), fd = residual(down);
    for (std::size_t r = 0; r < m; ++r) j[r * n + c] = (fu[r] - fd[r]) / (2.0 * h);
  }
  return j;
}

// Inverse of a small symmetric positive-definite matrix by Gauss-Jordan.
V inverse(V a, std::size_t n) {
  V inv(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) inv[i * n + i] = 1.0;
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t pivot = c;
    for (std::size_t r = c + 1; r < n; ++r)
      if (std::fabs(a[r * n + c]) > std::fabs(a[pivot * n + c])) pivot = r;
    for (std::size_t k = 0; k < n; ++k) std::swap(a[c * n + k], a[pivot * n + k]), std::swap(inv[c * n + k], inv[pivot * n + k]);
    const double d = a[c * n + c];
    for (std::size_t k = 0; k < n; ++k) a[c * n + k] /= d, inv[c * n + k] /= d;
    for (std::size_t r = 0; r < n; ++r) {
      if (r == c) continue;
      const double f = a[r * n + c];
      for (std::size_t k = 0; k < n; ++k) a[r * n + k] -= f * a[c * n + k], inv[r * n + k] -= f * inv[c * n + k];
    }
  }
  return inv;
}

// Leading k x k block of (JᵀJ)^-1: the covariance with every other column
// profiled out, computed densely.
V dense_profiled_covariance(const V& j, std::size_t m, std::size_t n, std::size_t k) {
  V f(n * n, 0.0);
  for (std::size_t r = 0; r < m; ++r)
    for (std::size_t a = 0; a < n; ++a)
      for (std::size_t b = 0; b < n; ++b) f[a * n + b] += j[r * n + a] * j[r * n + b];
  const V full = inverse(f, n);
  V lead(k * k);
  for (std::size_t a = 0; a < k; ++a)
    for (std::size_t b = 0; b < k; ++b) lead[a * k + b] = full[a * n + b];
  return lead;
}

void expect_close(const V& actual, const V& expected, double relative) {
  ASSERT_EQ(actual.size(), expected.size());
  double scale = 0.0;
  for (double e : expected) scale = std::max(scale, std::fabs(e));
  for (std::size_t i = 0; i < actual.size(); ++i)
    EXPECT_NEAR(actual[i], expected[i], relative * std::max(std::fabs(expected[i]), 1e-3 * scale)) << i;
}

TEST(FitIsothermalEos, ExactDataFromTheTruthStopsAtOnce) {
  const Data d = bm3_data(20);
  const auto r = fit_isothermal_eos(observations(d), kTruth, kLower, kUpper, options(), build_bm3).value();
  EXPECT_EQ(r.solver.status, 1);
  EXPECT_EQ(r.solver.nfev, 1u);
  EXPECT_EQ(r.solver.njev, 2u);
  EXPECT_EQ(r.parameters, kTruth);
  for (std::size_t i = 0; i < d.pressure.size(); ++i) EXPECT_NEAR(r.predicted_pressure[i], d.pressure[i], 1e-12);
}

TEST(FitIsothermalEos, RecoversParametersAndReportsTheProfiledCovariance) {
  const Data d = bm3_data(40, 0.01);
  const V start{110.0, 45.0, 4.0};
  const auto r = fit_isothermal_eos(observations(d), start, kLower, kUpper, options(), build_bm3).value();
  ASSERT_TRUE(r.solver.success) << r.solver.message;
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(r.parameters[i], kTruth[i], 0.05 * kTruth[i]);
  // Restarting at the solution changes nothing beyond the solver tolerances.
  const auto again = fit_isothermal_eos(observations(d), r.parameters, kLower, kUpper, options(), build_bm3).value();
  expect_close(again.parameters, r.parameters, 1e-7);
  EXPECT_NEAR(again.solver.cost, r.solver.cost, 1e-8 * r.solver.cost);
  // Predicted pressures are the model's at the measured volumes.
  const BM3 fitted = build_bm3(r.parameters).value();
  for (std::size_t i = 0; i < d.volume.size(); ++i) EXPECT_EQ(r.predicted_pressure[i], fitted.pressure(d.volume[i]).value());
  // Residuals (P_model - P)/σP; covariance (JᵀJ)^-1 from independent differences.
  auto residual = [&](const V& x) {
    const BM3 m = build_bm3(x).value();
    V out(d.pressure.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = (m.pressure(d.volume[i]).value() - d.pressure[i]) / d.pressure_sigma[i];
    return out;
  };
  const V fun = residual(r.solver.x);
  expect_close(r.solver.fun, fun, 1e-12);
  const V jac = numerical_jacobian(residual, r.parameters, d.pressure.size());
  expect_close(r.covariance, dense_profiled_covariance(jac, d.pressure.size(), 3, 3), 1e-5);
}

TEST(FitIsothermalEos, LatentVolumesAreProfiledOut) {
  const Data d = bm3_data(25, 0.01, 0.02, 5);
  const std::size_t n = d.pressure.size();
  const auto r = fit_isothermal_eos(observations(d, true), V{110.0, 45.0, 4.0}, kLower, kUpper, options(), build_bm3)
                     .value();
  ASSERT_TRUE(r.solver.success) << r.solver.message;
  ASSERT_EQ(r.solver.x.size(), 3 + n);
  ASSERT_EQ(r.solver.fun.size(), 2 * n);
  ASSERT_EQ(r.covariance.size(), 9u);
  // Predicted pressures at the fitted (latent) volumes.
  const BM3 fitted = build_bm3(r.parameters).value();
  for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(r.predicted_pressure[i], fitted.pressure(r.solver.x[3 + i]).value());
  // The full errors-in-variables residual, differenced densely.
  auto residual = [&](const V& x) {
    const BM3 m = build_bm3(x).value();
    V out(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
      out[i] = (m.pressure(x[3 + i]).value() - d.pressure[i]) / d.pressure_sigma[i];
      out[n + i] = (x[3 + i] - d.volume[i]) / d.volume_sigma[i];
    }
    return out;
  };
  expect_close(r.solver.fun, residual(r.solver.x), 1e-12);
  const V jac = numerical_jacobian(residual, r.solver.x, 2 * n);
  expect_close(r.covariance, dense_profiled_covariance(jac, 2 * n, 3 + n, 3), 1e-5);
}

TEST(FitIsothermalEos, DiagonalCholeskyFactorsEqualTheSigmas) {
  const Data d = bm3_data(15, 0.01, 0.02, 9);
  const std::size_t n = d.pressure.size();
  V cholesky(4 * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) cholesky[4 * i] = d.pressure_sigma[i], cholesky[4 * i + 3] = d.volume_sigma[i];
  // With factors the sigma vectors only mark the volumes as latent.
  Data other = d;
  for (double& s : other.pressure_sigma) s = 1.0;
  for (double& s : other.volume_sigma) s = 1.0;
  IsothermalObservations correlated = observations(other, true);
  correlated.pressure = d.pressure;
  correlated.volume = d.volume;
  correlated.observation_cholesky = std::span<const double>(cholesky);
  const V start{110.0, 45.0, 4.0};
  const auto a = fit_isothermal_eos(correlated, start, kLower, kUpper, options(), build_bm3).value();
  const auto b = fit_isothermal_eos(observations(d, true), start, kLower, kUpper, options(), build_bm3).value();
  expect_close(a.parameters, b.parameters, 1e-12);
  expect_close(a.covariance, b.covariance, 1e-10);
}

TEST(FitIsothermalEos, CorrelatedErrorsAreWhitened) {
  // One point: residuals z = L^-1 (P_model - P, V - V_obs).
  const V l{2.0, 0.0, 1.0, 4.0};
  V r{3.0, -4.0};
  whiten_correlated(r, l, 1, 2);
  EXPECT_EQ(r[0], 1.5);
  EXPECT_EQ(r[1], (-4.0 - 1.5) / 4.0);
  // Two points, three quantities: component j of point i at j n + i.
  const V l3{1, 0, 0, 1, 2, 0, 1, 1, 4, 2, 0, 0, 0, 1, 0, 0, 0, 1};
  V r3{1.0, 2.0, 3.0, 4.0, 5.0, 6.0};  // P: 1, 2; V: 3, 4; T: 5, 6
  whiten_correlated(r3, l3, 2, 3);
  EXPECT_EQ(r3, (V{1.0, 1.0, 1.0, 4.0, (5.0 - 1.0 - 1.0) / 4.0, 6.0}));
}

TEST(FitIsothermalEos, ValidationInOrder) {
  const Data d = bm3_data(4);
  struct Case {
    std::string_view label;
    V p, v, sp;
    std::optional<V> sv, chol;
    V initial, lower, upper;
    std::string_view message;
  };
  const V P = d.pressure, Vv = d.volume, S = d.pressure_sigma, SV = d.volume_sigma;
  const V chol{1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1};
  const Case cases[] = {
      {"empty", {}, {}, {}, {}, {}, kTruth, kLower, kUpper, "EOS observation arrays must have the same non-zero length"},
      {"lengths", P, V(Vv.begin(), Vv.end() - 1), S, {}, {}, kTruth, kLower, kUpper,
       "EOS observation arrays must have the same non-zero length"},
      {"pressure", V{nan, 1, 2, 3}, Vv, S, {}, {}, kTruth, kLower, kUpper,
       "EOS observations and uncertainties must be finite and valid"},
      {"volume", P, V{Vv[0], 0.0, Vv[2], Vv[3]}, S, {}, {}, kTruth, kLower, kUpper,
       "EOS observations and uncertainties must be finite and valid"},
      {"sigma", P, Vv, V{1, 1, -1, 1}, {}, {}, kTruth, kLower, kUpper,
       "EOS observations and uncertainties must be finite and valid"},
      {"volume_sigma length", P, Vv, S, V{1, 1, 1}, {}, kTruth, kLower, kUpper,
       "volume_sigma must contain one positive finite value per observation"},
      {"volume_sigma value", P, Vv, S, V{1, 1, inf, 1}, {}, kTruth, kLower, kUpper,
       "volume_sigma must contain one positive finite value per observation"},
      {"cholesky size", P, Vv, S, SV, V(15, 1.0), kTruth, kLower, kUpper,
       "observation Cholesky factors have invalid dimensions or values"},
      {"cholesky NaN", P, Vv, S, SV, V{1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, nan}, kTruth, kLower, kUpper,
       "observation Cholesky factors have invalid dimensions or values"},
      {"cholesky diagonal", P, Vv, S, SV, V{1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 1}, kTruth, kLower, kUpper,
       "observation Cholesky factors must have positive diagonals"},
      {"diagonal of a row before its upper entries", P, Vv, S, SV, V{0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1},
       kTruth, kLower, kUpper, "observation Cholesky factors must have positive diagonals"},
      {"cholesky upper", P, Vv, S, SV, V{1, 0, 0, 1, 1, 0.5, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1}, kTruth, kLower, kUpper,
       "observation Cholesky factors must be lower triangular"},
      {"cholesky without latent volumes", P, Vv, S, {}, chol, kTruth, kLower, kUpper,
       "correlated pressure-volume errors require latent volumes"},
      {"no parameters", P, Vv, S, {}, {}, V{}, V{}, V{}, "EOS initial parameters and bounds must have the same non-zero length"},
      {"bounds length", P, Vv, S, {}, {}, kTruth, V{1, 1}, kUpper,
       "EOS initial parameters and bounds must have the same non-zero length"},
      {"start outside bounds", P, Vv, S, {}, {}, V{99.0, 37.1, 5.99}, kLower, kUpper,
       "invalid initial value or bounds at parameter 0"},
  };
  for (const Case& c : cases) {
    IsothermalObservations o{c.p, c.v, c.sp, std::nullopt, std::nullopt};
    if (c.sv) o.volume_sigma = std::span<const double>(*c.sv);
    if (c.chol) o.observation_cholesky = std::span<const double>(*c.chol);
    int evaluations = 0;
    auto builder = [&](std::span<const double> x) {
      ++evaluations;
      return build_bm3(x);
    };
    const auto r = fit_isothermal_eos(o, c.initial, c.lower, c.upper, options(), builder);
    ASSERT_FALSE(r.has_value()) << c.label;
    EXPECT_TRUE(r.error().is<FitError::InvalidInput>()) << c.label;
    EXPECT_EQ(r.error().message(), c.message) << c.label;
    EXPECT_EQ(evaluations, 0) << c.label;
  }
}

TEST(FitIsothermalEos, ModelErrorsEndTheFit) {
  const Data d = bm3_data(5);
  // A builder error comes back unchanged.
  auto refusing = [](std::span<const double>) -> FitExpected<BM3> {
    return std::unexpected(FitError::invalid_input("parameter \"x\" is unavailable for the native EOS"));
  };
  const auto a = fit_isothermal_eos(observations(d), kTruth, kLower, kUpper, options(), refusing);
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error().message(), "parameter \"x\" is unavailable for the native EOS");
  // A construction error inside the builder, wrapped by it as Eos.
  auto negative_k0 = [](std::span<const double> p) -> FitExpected<BM3> {
    auto m = BM3::make(p[0], -p[1], p[2]);
    if (!m) return std::unexpected(FitError::eos(m.error()));
    return *m;
  };
  const auto b = fit_isothermal_eos(observations(d), kTruth, kLower, kUpper, options(), negative_k0);
  ASSERT_FALSE(b);
  ASSERT_TRUE(b.error().is<FitError::Eos>());
  EXPECT_EQ(b.error().code(), "eos.invalid_parameter");
}

// A model whose pressure fails beyond a volume: the evaluation error ends the
// fit as FitError Eos, unchanged.
struct BrittleModel {
  double limit;
  EosResult pressure(double volume) const noexcept {
    if (volume > limit) return std::unexpected(EosError::invalid_state("volume", "is outside the modified Tait EOS domain"));
    return 10.0 * (limit - volume);
  }
};

TEST(FitIsothermalEos, ModelEvaluationErrorsAreWrapped) {
  const Data d = bm3_data(5);
  auto builder = [](std::span<const double> p) -> FitExpected<BrittleModel> { return BrittleModel{p[0]}; };
  const V start{105.0}, lower{100.0}, upper{200.0};  // below the largest measured volume
  const auto r = fit_isothermal_eos(observations(d), start, lower, upper, options(), builder);
  ASSERT_FALSE(r);
  const auto* eos = std::get_if<FitError::Eos>(&r.error().variant());
  ASSERT_NE(eos, nullptr);
  EXPECT_EQ(eos->error, EosError::invalid_state("volume", "is outside the modified Tait EOS domain"));
}

// --- Thermal fits ---------------------------------------------------------------

using MGD = MieGruneisen<BM3>;
// (V0, K0, K0', gamma0, q) over a Debye model with theta0 = 773 K, n = 2, Tr = 300.
FitExpected<MGD> build_mgd(std::span<const double> p) {
  auto iso = BM3::make(p[0], p[1], p[2]);
  if (!iso) return std::unexpected(FitError::eos(iso.error()));
  auto m = MGD::make_debye(*iso, 300.0, 773.0, p[3], p[4], 2.0);
  if (!m) return std::unexpected(FitError::eos(m.error()));
  return *m;
}
EosResult mgd_pressure(const MGD& m, double v, double t) { return thermal::pressure(m, v, t); }

const V kMgo{11.248, 160.0, 4.0, 1.5, 1.5};
const V kMgoLower{10.0, 100.0, 2.0, 0.5, 0.1}, kMgoUpper{12.5, 250.0, 7.0, 3.0, 4.0};

struct ThermalData {
  V p, v, t, sp, sv, st;
};
ThermalData mgd_data(double noise = 0.0) {
  const MGD model = build_mgd(kMgo).value();
  std::mt19937_64 rng(11);
  std::normal_distribution<double> normal;
  ThermalData d;
  for (double t : {300.0, 1000.0, 1700.0, 2400.0})
    for (double p : {5.0, 20.0, 40.0, 60.0, 80.0}) {
      const double v = thermal::volume(model, p, t).value();
      d.p.push_back(p + noise * normal(rng));
      d.v.push_back(v);
      d.t.push_back(t);
      d.sp.push_back(0.5);
      d.sv.push_back(0.005);
      d.st.push_back(50.0);
    }
  return d;
}

TEST(FitThermalEos, ExactDataAndLatentCoordinates) {
  const ThermalData d = mgd_data();
  const std::size_t n = d.p.size();
  ThermalObservations o{d.p, d.v, d.t, d.sp, std::nullopt, std::nullopt, std::nullopt};
  const auto exact = fit_thermal_eos_by(o, kMgo, kMgoLower, kMgoUpper, options(), build_mgd, mgd_pressure).value();
  EXPECT_EQ(exact.solver.status, 1);
  EXPECT_EQ(exact.solver.nfev, 1u);
  for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(exact.predicted_pressure[i], d.p[i], 1e-9);

  const ThermalData noisy = mgd_data(0.3);
  ThermalObservations latent{noisy.p, noisy.v, noisy.t, noisy.sp, std::span<const double>(noisy.sv),
                             std::span<const double>(noisy.st), std::nullopt};
  const V start{11.3, 150.0, 4.3, 1.3, 1.0};
  const auto r = fit_thermal_eos_by(latent, start, kMgoLower, kMgoUpper, options(), build_mgd, mgd_pressure).value();
  ASSERT_TRUE(r.solver.success) << r.solver.message;
  EXPECT_EQ(r.solver.x.size(), 5 + 2 * n);
  EXPECT_EQ(r.solver.fun.size(), 3 * n);
  for (std::size_t i = 0; i < n; ++i)
    EXPECT_EQ(r.predicted_pressure[i], mgd_pressure(build_mgd(r.parameters).value(), r.solver.x[5 + i],
                                                    r.solver.x[5 + n + i]).value());
  auto residual = [&](const V& x) {
    const MGD m = build_mgd(x).value();
    V out(3 * n);
    for (std::size_t i = 0; i < n; ++i) {
      out[i] = (mgd_pressure(m, x[5 + i], x[5 + n + i]).value() - noisy.p[i]) / noisy.sp[i];
      out[n + i] = (x[5 + i] - noisy.v[i]) / noisy.sv[i];
      out[2 * n + i] = (x[5 + n + i] - noisy.t[i]) / noisy.st[i];
    }
    return out;
  };
  expect_close(r.solver.fun, residual(r.solver.x), 1e-10);
  const V jac = numerical_jacobian(residual, r.solver.x, 3 * n);
  expect_close(r.covariance, dense_profiled_covariance(jac, 3 * n, 5 + 2 * n, 5), 1e-4);
}

TEST(FitThermalEos, ValidationInOrder) {
  const ThermalData d = mgd_data();
  const std::size_t n = d.p.size();
  const V chol(9 * n, 0.0);
  auto fit = [&](ThermalObservations o) {
    return fit_thermal_eos_by(o, kMgo, kMgoLower, kMgoUpper, options(), build_mgd, mgd_pressure);
  };
  V bad_t = d.t;
  bad_t[3] = -1.0;
  auto a = fit({d.p, d.v, bad_t, d.sp, std::nullopt, std::nullopt, std::nullopt});
  EXPECT_EQ(a.error().message(), "temperature must contain one positive finite value per observation");
  auto b = fit({d.p, d.v, V(d.t.begin(), d.t.end() - 1), d.sp, std::nullopt, std::nullopt, std::nullopt});
  EXPECT_EQ(b.error().message(), "temperature must contain one positive finite value per observation");
  V bad_sigma = d.st;
  bad_sigma[0] = 0.0;
  auto c = fit({d.p, d.v, d.t, d.sp, std::span<const double>(d.sv), std::span<const double>(bad_sigma), std::nullopt});
  EXPECT_EQ(c.error().message(), "temperature_sigma must contain one positive finite value per observation");
  V identity(9 * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) identity[9 * i] = identity[9 * i + 4] = identity[9 * i + 8] = 1.0;
  auto e = fit({d.p, d.v, d.t, d.sp, std::span<const double>(d.sv), std::nullopt, std::span<const double>(identity)});
  EXPECT_EQ(e.error().message(), "correlated pressure-volume-temperature errors require latent coordinates");
  auto f = fit({d.p, d.v, d.t, d.sp, std::span<const double>(d.sv), std::span<const double>(d.st),
                std::span<const double>(chol)});
  EXPECT_EQ(f.error().message(), "observation Cholesky factors must have positive diagonals");
  auto g = fit({d.p, d.v, d.t, d.sp, std::span<const double>(d.sv), std::span<const double>(d.st),
                std::span<const double>(identity)});
  EXPECT_TRUE(g.has_value());
}

}  // namespace
}  // namespace quorvel::fit
