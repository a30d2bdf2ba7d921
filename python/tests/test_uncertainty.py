"""linear_uncertainty and monte_carlo_summary against NumPy references."""

import numpy as np
import pytest

from conftest import assert_error
from quorvel import _engine

# A BM3 fit result: parameters (V0, K0, K0') and a plausible covariance.
PARAMS = np.array([11.248, 160.0, 4.0])
COV = np.array(
    [
        [1.0e-6, 2.0e-5, -1.0e-6],
        [2.0e-5, 4.0, -0.3],
        [-1.0e-6, -0.3, 0.04],
    ]
)
VOLUMES = np.array([11.2, 10.5, 9.8, 9.0])


def pressures(params):
    model = _engine.RtEos.bm3(*params)
    return model.pressure_array(VOLUMES)


def finite_difference_jacobian(f, x, rel=1e-6):
    columns = []
    for j in range(x.size):
        h = rel * abs(x[j])
        up, down = x.copy(), x.copy()
        up[j] += h
        down[j] -= h
        columns.append((f(up) - f(down)) / (2 * h))
    return np.stack(columns, axis=1)


def test_delta_method_of_bm3_pressures():
    jac = finite_difference_jacobian(pressures, PARAMS)
    state_variance = np.array([0.01, 0.0, 0.02, 0.0])
    result = _engine.linear_uncertainty(jac, COV, state_variance, full_covariance=True)
    expected = jac @ COV @ jac.T + np.diag(state_variance)
    np.testing.assert_allclose(result.covariance, expected, rtol=1e-12, atol=1e-15)
    np.testing.assert_allclose(result.variance, np.diag(expected), rtol=1e-12)
    assert result.variance.shape == (4,) and result.covariance.shape == (4, 4)


def test_delta_method_agrees_with_sampling_the_parameters():
    """For a small covariance the delta method matches the spread of sampled models."""
    jac = finite_difference_jacobian(pressures, PARAMS)
    result = _engine.linear_uncertainty(jac, COV, np.zeros(4))
    rng = np.random.default_rng(7)
    draws = rng.multivariate_normal(PARAMS, COV, size=4000)
    sampled = np.array([pressures(p) for p in draws])
    summary = _engine.monte_carlo_summary(sampled, 0.68)
    np.testing.assert_allclose(summary.standard_error, np.sqrt(result.variance), rtol=0.05)


def test_without_full_covariance_and_with_flat_covariance():
    jac = np.array([[1.0, 2.0], [0.0, 3.0]])
    result = _engine.linear_uncertainty(jac, np.array([4.0, 1.0, 1.0, 2.0]), np.zeros(2))
    assert result.covariance is None
    np.testing.assert_array_equal(result.variance, [16.0, 18.0])
    # Every access gives a new array.
    assert result.variance is not result.variance


def test_strided_inputs_are_read_in_row_major_order():
    jac = np.asfortranarray(np.array([[1.0, 2.0], [0.0, 3.0], [5.0, -1.0]]))
    cov = np.array([[4.0, 1.0], [1.0, 2.0]])
    sv = np.array([0.0, 9.0, 0.0, 1.0, 0.0, 2.0])[::2]
    result = _engine.linear_uncertainty(jac, cov.T.copy(order="F"), sv, True)
    np.testing.assert_allclose(result.covariance, jac @ cov @ jac.T + np.diag(sv))


@pytest.mark.parametrize(
    "jac, cov, sv, message",
    [
        (np.ones((1, 2)), np.eye(3), np.zeros(1), "invalid dimensions for linear uncertainty propagation"),
        (np.ones((0, 2)), np.eye(2), np.zeros(0), "invalid dimensions for linear uncertainty propagation"),
        (np.ones((1, 2)), np.eye(2), np.zeros(2), "invalid dimensions for linear uncertainty propagation"),
        (np.array([[1.0, np.nan]]), np.eye(2), np.zeros(1), "linear uncertainty inputs must be finite"),
        (np.ones((1, 2)), np.eye(2), np.array([-1.0]), "state variances must be nonnegative"),
        (np.ones((1, 2)), np.array([[1.0, 0.5], [0.0, 1.0]]), np.zeros(1), "parameter covariance must be symmetric"),
        (np.ones((1, 2)), np.array([[1.0, 2.0], [2.0, 1.0]]), np.zeros(1),
         "parameter covariance must be positive semidefinite"),
    ],
)
def test_linear_uncertainty_errors(jac, cov, sv, message):
    with pytest.raises(Exception) as excinfo:
        _engine.linear_uncertainty(jac, cov, sv)
    assert_error(excinfo, "FitValidationError", "fit.invalid_input", message, operation="fit")


def test_one_dimensional_jacobian_is_refused_first():
    with pytest.raises(Exception) as excinfo:
        _engine.linear_uncertainty(np.ones(2), np.eye(2), np.zeros(1))
    assert_error(excinfo, "ValidationError", "validation.invalid_input", "jacobian must be two-dimensional",
                 operation=None)


@pytest.mark.parametrize("arg", ["jacobian", "covariance", "state_variance"])
def test_linear_uncertainty_refuses_other_dtypes(arg):
    args = {"jacobian": np.ones((1, 2)), "covariance": np.eye(2), "state_variance": np.zeros(1)}
    args[arg] = args[arg].astype(np.float32)
    with pytest.raises(TypeError):
        _engine.linear_uncertainty(**args)


def test_monte_carlo_summary_against_numpy():
    rng = np.random.default_rng(3)
    samples = rng.normal(size=(1000, 3)) * [1.0, 2.0, 0.5] + [0.0, 10.0, -3.0]
    result = _engine.monte_carlo_summary(samples, 0.95, full_covariance=True)
    np.testing.assert_allclose(result.standard_error, samples.std(axis=0, ddof=1), rtol=1e-12)
    np.testing.assert_allclose(result.lower, np.percentile(samples, 2.5, axis=0), rtol=1e-12)
    np.testing.assert_allclose(result.upper, np.percentile(samples, 97.5, axis=0), rtol=1e-12)
    np.testing.assert_allclose(result.covariance, np.cov(samples, rowvar=False), rtol=1e-12, atol=1e-15)
    plain = _engine.monte_carlo_summary(samples, 0.95)
    assert plain.covariance is None
    assert plain.standard_error.shape == plain.lower.shape == plain.upper.shape == (3,)


def test_monte_carlo_median_and_known_percentiles():
    column = np.arange(101.0)[::-1].reshape(101, 1)
    result = _engine.monte_carlo_summary(column, 0.95)
    np.testing.assert_allclose([result.lower[0], result.upper[0]], [2.5, 97.5], rtol=1e-12)
    median = _engine.monte_carlo_summary(np.array([[4.0], [1.0], [3.0], [2.0]]), 0.0)
    assert median.lower[0] == median.upper[0] == 2.5


@pytest.mark.parametrize(
    "samples, confidence",
    [
        (np.ones((1, 3)), 0.9),
        (np.ones((5, 0)), 0.9),
        (np.ones((5, 2)), 1.0),
        (np.ones((5, 2)), -0.5),
        (np.ones((5, 2)), float("nan")),
        (np.array([[1.0], [np.inf]]), 0.5),
    ],
)
def test_monte_carlo_summary_errors(samples, confidence):
    with pytest.raises(Exception) as excinfo:
        _engine.monte_carlo_summary(samples, confidence)
    assert_error(excinfo, "FitValidationError", "fit.invalid_input", "invalid Monte Carlo samples or confidence",
                 operation="fit")


def test_samples_must_be_two_dimensional():
    with pytest.raises(Exception) as excinfo:
        _engine.monte_carlo_summary(np.ones(10), 0.9)
    assert_error(excinfo, "ValidationError", "validation.invalid_input", "samples must be two-dimensional",
                 operation=None)


def test_result_classes_cannot_be_created_or_changed():
    result = _engine.monte_carlo_summary(np.ones((3, 1)), 0.5)
    with pytest.raises(TypeError):
        _engine.MonteCarloSummary()
    with pytest.raises(AttributeError):
        result.lower = np.zeros(1)
    assert _engine.LinearPropagation.__doc__ == "Private result of native delta-method covariance propagation."
    assert _engine.MonteCarloSummary.__doc__ == "Private result of native Monte Carlo summary statistics."
    assert _engine.LinearPropagation.__module__ == "quorvel._engine"


def test_text_signatures_and_named_float():
    assert _engine.linear_uncertainty.__doc__ == (
        "linear_uncertainty(jacobian, covariance, state_variance, full_covariance=False)")
    assert _engine.monte_carlo_summary.__doc__ == "monte_carlo_summary(samples, confidence, full_covariance=False)"
    with pytest.raises(TypeError, match="confidence"):
        _engine.monte_carlo_summary(np.ones((3, 1)), "high")
