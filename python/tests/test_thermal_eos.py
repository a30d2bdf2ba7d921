"""ThermalEos: the quasi-harmonic Mie-Grueneisen thermal models of quorvel._engine.

Reference values are computed here, independently of the module, from the
oscillator sums of a Mie-Grueneisen solid (x = V/V0, u = theta/T, R the gas
constant, D3 the third Debye function evaluated by Gauss-Legendre quadrature):

    gamma(V) = gamma0 x^q                            (Debye, Einstein)
               gamma0 (1 + a (x^b - 1))              (asymptotic power law)
    theta(V) = theta0 exp(-gamma0 (x^q - 1)/q)       (integrated Grueneisen)
               theta0 x^(-gamma(V))                  (variable exponent)
               theta0 exp(-gamma0 (a (x^b - 1)/b + (1 - a) ln x))
    E_th     = T Cvmax D3(u)          |  3nR theta/(e^u - 1)        (Einstein)
    S_th     = Cvmax/3 (4 D3(u) - 3 ln(1 - e^-u))
                                      |  3nR (u/(e^u - 1) - ln(1 - e^-u))
    Cv       = Cvmax (4 D3(u) - 3u/(e^u - 1))
                                      |  3nR u^2 e^u/(e^u - 1)^2
    P_th     = gamma (E_th(V, T) - E_th(V, T_ref))/(10000 V)

with T_ref = Tr, the isentrope temperature Tr theta(V)/theta0, or no
subtraction at all (absolute zero). Volumes are in J/bar, pressures in GPa.
Thermodynamic identities (alpha K_T = (dP/dT)_V = gamma Cv/(10000 V),
K_S = K_T Cp/Cv, F = E - TS, ...) are checked against finite differences of
the module's own pressure.
"""

import math

import numpy as np
import pytest

from conftest import assert_error, run_together
from quorvel import _engine

RtEos = _engine.RtEos
ThermalEos = _engine.ThermalEos

R = 8.31446261815324
V0 = 1.1248
TR = 300.0
THETA0 = 773.0
GAMMA0 = 1.5
Q = 1.5
N = 2.0
APL_A = 0.4
APL_B = 2.5

POSITIVE_FINITE = "must be positive and finite"
FINITE = "must be finite"
LAW_MESSAGE = "debye_temperature_law must be 'integrated_gruneisen' or 'variable_exponent'"
REFERENCE_MESSAGE = ("thermal_pressure_reference must be 'reference_temperature', "
                     "'reference_isentrope', or 'absolute_zero'")
SHAPE_MESSAGE = "native array inputs must have matching broadcasted shapes"


def unavailable(name):
    return f"quantity '{name}' is unavailable for this thermal model"


def invalid_state(field, message=POSITIVE_FINITE):
    return f"invalid state variable {field}: {message}"


def invalid_parameter(field, message):
    return f"invalid parameter {field}: {message}"


def rt_eos():
    return RtEos.bm3(V0, 160.0, 4.0)


# ------------------------------------------------------------ model catalogue

# id -> (factory, positional arguments after rt_eos, keyword arguments)
MODELS = {
    "debye": ("mie_gruneisen_debye", (TR, THETA0, GAMMA0, Q, N), {}),
    "debye_variable_exponent": ("mie_gruneisen_debye", (TR, THETA0, GAMMA0, Q, N),
                                {"debye_temperature_law": "variable_exponent"}),
    "debye_isentrope": ("mie_gruneisen_debye", (TR, THETA0, GAMMA0, Q, N),
                        {"thermal_pressure_reference": "reference_isentrope"}),
    "debye_absolute_zero": ("mie_gruneisen_debye", (TR, THETA0, GAMMA0, Q, N),
                            {"thermal_pressure_reference": "absolute_zero"}),
    "debye_cvmax": ("mie_gruneisen_debye", (TR, THETA0, GAMMA0, Q, N), {"cvmax": 2.0 * 3.0 * N * R}),
    "einstein": ("mie_gruneisen_einstein", (TR, THETA0, GAMMA0, Q, N), {}),
    "asymptotic": ("asymptotic_power_law_mie_gruneisen_debye", (TR, THETA0, GAMMA0, APL_A, APL_B, N), {}),
}
MODEL_IDS = list(MODELS)
MODEL_NAMES = {
    "mie_gruneisen_debye": "MieGruneisenDebye",
    "mie_gruneisen_einstein": "MieGruneisenEinstein",
    "asymptotic_power_law_mie_gruneisen_debye": "AsymptoticPowerLawMieGruneisenDebye",
}
# One model per variant, for the tests that do not depend on the options.
VARIANT_IDS = ["debye", "einstein", "asymptotic"]


def build(model_id):
    factory, args, kwargs = MODELS[model_id]
    return getattr(ThermalEos, factory)(rt_eos(), *args, **kwargs)


@pytest.fixture(scope="module")
def models():
    return {model_id: build(model_id) for model_id in MODELS}


# ------------------------------------------------------------ independent reference

_NODES, _WEIGHTS = np.polynomial.legendre.leggauss(80)


def debye3(u):
    """D3(u) = 3/u^3 int_0^u t^3/(e^t - 1) dt."""
    t = 0.5 * u * (_NODES + 1.0)
    integral = 0.5 * u * float(np.sum(_WEIGHTS * t**3 / np.expm1(t)))
    return 3.0 * integral / u**3


class Reference:
    """The model of `model_id`, written from its defining formulas."""

    def __init__(self, model_id):
        factory, args, kwargs = MODELS[model_id]
        self.einstein = factory == "mie_gruneisen_einstein"
        self.asymptotic = factory == "asymptotic_power_law_mie_gruneisen_debye"
        self.variable_exponent = kwargs.get("debye_temperature_law") == "variable_exponent"
        self.reference = kwargs.get("thermal_pressure_reference", "reference_temperature")
        self.cvmax = kwargs.get("cvmax") or 3.0 * N * R

    def gamma(self, v):
        x = v / V0
        if self.asymptotic:
            return GAMMA0 * (1.0 + APL_A * (x**APL_B - 1.0))
        return GAMMA0 * x**Q

    def theta(self, v):
        x = v / V0
        if self.asymptotic:
            return THETA0 * math.exp(-GAMMA0 * (APL_A * (x**APL_B - 1.0) / APL_B + (1.0 - APL_A) * math.log(x)))
        if self.variable_exponent:
            return THETA0 * x ** (-self.gamma(v))
        return THETA0 * math.exp(-GAMMA0 * (x**Q - 1.0) / Q)

    def energy(self, v, t):
        u = self.theta(v) / t
        if self.einstein:
            return 3.0 * N * R * self.theta(v) / math.expm1(u)
        return t * self.cvmax * debye3(u)

    def entropy(self, v, t):
        u = self.theta(v) / t
        if self.einstein:
            return 3.0 * N * R * (u / math.expm1(u) - math.log(-math.expm1(-u)))
        return self.cvmax / 3.0 * (4.0 * debye3(u) - 3.0 * math.log(-math.expm1(-u)))

    def cv(self, v, t):
        u = self.theta(v) / t
        if self.einstein:
            return 3.0 * N * R * u * u * math.exp(u) / math.expm1(u) ** 2
        return self.cvmax * (4.0 * debye3(u) - 3.0 * u / math.expm1(u))

    def thermal_pressure(self, v, t):
        if self.reference == "absolute_zero":
            delta = self.energy(v, t)
        elif self.reference == "reference_isentrope":
            delta = self.energy(v, t) - self.energy(v, TR * self.theta(v) / THETA0)
        else:
            delta = self.energy(v, t) - self.energy(v, TR)
        return self.gamma(v) * delta / (1e4 * v)

    def increment(self, v, t):
        return self.gamma(v) * (self.energy(v, t) - self.energy(v, TR)) / (1e4 * v)

    def vibrational_pressure(self, v, t):
        return self.gamma(v) * self.energy(v, t) / (1e4 * v)

    def helmholtz(self, v, t):
        return self.energy(v, t) - t * self.entropy(v, t)

    def quantity(self, name, v, t):
        return {
            "pressure": lambda: rt_eos().pressure_scalar(v) + self.thermal_pressure(v, t),
            "thermal_pressure": lambda: self.thermal_pressure(v, t),
            "thermal_pressure_increment": lambda: self.increment(v, t),
            "thermal_energy": lambda: self.energy(v, t),
            "thermal_internal_energy": lambda: self.energy(v, t),
            "thermal_entropy": lambda: self.entropy(v, t),
            "thermal_helmholtz_free_energy": lambda: self.helmholtz(v, t),
            "vibrational_pressure": lambda: self.vibrational_pressure(v, t),
            "thermal_enthalpy": lambda: self.energy(v, t) + 1e4 * v * self.vibrational_pressure(v, t),
            "thermal_gibbs_free_energy": lambda: self.helmholtz(v, t) + 1e4 * v * self.vibrational_pressure(v, t),
            "characteristic_temperature": lambda: self.theta(v),
            "gruneisen_parameter": lambda: self.gamma(v),
            "molar_heat_capacity_v": lambda: self.cv(v, t),
            "heat_capacity_v": lambda: self.cv(v, t),
        }[name]()


STATES = [(0.9 * V0, 300.0), (V0, 1000.0), (0.95 * V0, 2500.0), (1.04 * V0, 150.0), (0.8 * V0, 4000.0)]
# Closed forms agree to rounding; Cv is a central difference in T (dT = 1e-5 T).
REFERENCE_TOLERANCE = {"molar_heat_capacity_v": 1e-7, "heat_capacity_v": 1e-7}


@pytest.mark.parametrize("model_id", MODEL_IDS)
@pytest.mark.parametrize("name", [
    "pressure", "thermal_pressure", "thermal_pressure_increment", "thermal_energy", "thermal_internal_energy",
    "thermal_entropy", "thermal_helmholtz_free_energy", "vibrational_pressure", "thermal_enthalpy",
    "thermal_gibbs_free_energy", "characteristic_temperature", "gruneisen_parameter", "molar_heat_capacity_v",
    "heat_capacity_v",
])
def test_quantities_match_the_oscillator_model(models, model_id, name):
    model, ref = models[model_id], Reference(model_id)
    for v, t in STATES:
        expected = ref.quantity(name, v, t)
        got = model.evaluate_scalar(name, v, t)
        assert got == pytest.approx(expected, rel=REFERENCE_TOLERANCE.get(name, 1e-10), abs=1e-12), (v, t)


# ------------------------------------------------------------ thermodynamic identities

def central(f, x, h):
    return (f(x + h) - f(x - h)) / (2.0 * h)


@pytest.mark.parametrize("model_id", MODEL_IDS)
@pytest.mark.parametrize("v, t", STATES)
def test_derivatives_agree_with_finite_differences_of_the_pressure(models, model_id, v, t):
    m = models[model_id]
    ev = m.evaluate_scalar
    k_t = ev("bulk_modulus", v, t)
    alpha = ev("thermal_expansivity", v, t)
    cv = ev("molar_heat_capacity_v", v, t)
    cp = ev("molar_heat_capacity_p", v, t)

    # K_T = -V (dP/dV)_T and alpha K_T = (dP/dT)_V, both with other steps.
    assert k_t == pytest.approx(-v * central(lambda x: ev("pressure", x, t), v, 1e-4 * v), rel=1e-6)
    dp_dt = central(lambda x: ev("pressure", v, x), t, 1e-3 * t)
    assert alpha * k_t == pytest.approx(dp_dt, rel=1e-6)
    # Quasi-harmonic Mie-Grueneisen solid: (dP/dT)_V = gamma(V) Cv/V.
    gamma = ev("gruneisen_parameter", v, t)
    assert alpha * k_t == pytest.approx(gamma * cv / (1e4 * v), rel=1e-6)

    assert ev("isothermal_compressibility", v, t) == pytest.approx(1.0 / k_t, rel=1e-14)
    assert cp == pytest.approx(cv + 1e4 * t * v * alpha**2 * k_t, rel=1e-13)
    assert cp > cv
    assert ev("adiabatic_bulk_modulus", v, t) == pytest.approx(k_t * cp / cv, rel=1e-13)


@pytest.mark.parametrize("model_id", MODEL_IDS)
@pytest.mark.parametrize("v, t", STATES)
def test_free_energies_and_enthalpy(models, model_id, v, t):
    ev = models[model_id].evaluate_scalar
    e, s = ev("thermal_energy", v, t), ev("thermal_entropy", v, t)
    f = ev("thermal_helmholtz_free_energy", v, t)
    p_vib = ev("vibrational_pressure", v, t)
    assert f == pytest.approx(e - t * s, rel=1e-13, abs=1e-9)
    assert ev("thermal_enthalpy", v, t) == pytest.approx(e + 1e4 * v * p_vib, rel=1e-13)
    assert ev("thermal_gibbs_free_energy", v, t) == pytest.approx(f + 1e4 * v * p_vib, rel=1e-13, abs=1e-9)
    # S = -(dF/dT)_V.
    assert s == pytest.approx(-central(lambda x: ev("thermal_helmholtz_free_energy", v, x), t, 1e-4 * t), rel=1e-6)


@pytest.mark.parametrize("model_id", MODEL_IDS)
@pytest.mark.parametrize("v, t", STATES)
def test_round_trips(models, model_id, v, t):
    ev = models[model_id].evaluate_scalar
    p = ev("pressure", v, t)
    assert ev("temperature", p, v) == pytest.approx(t, rel=1e-7)
    assert ev("volume", p, t) == pytest.approx(v, rel=1e-8)


@pytest.mark.parametrize("model_id", MODEL_IDS)
def test_temperature_at_the_reference_pressure_is_tr(models, model_id):
    ev = models[model_id].evaluate_scalar
    for v in (0.85 * V0, V0, 1.03 * V0):
        p = rt_eos().pressure_scalar(v) + ev("thermal_pressure", v, TR)
        assert ev("temperature", p, v) == TR


VOLUMES = (0.7 * V0, 0.9 * V0, V0, 1.05 * V0)


@pytest.mark.parametrize("model_id", ["debye", "debye_variable_exponent", "debye_cvmax", "einstein", "asymptotic"])
def test_thermal_pressure_vanishes_at_tr_when_measured_from_tr(models, model_id):
    ev = models[model_id].evaluate_scalar
    for v in VOLUMES:
        assert ev("thermal_pressure", v, TR) == 0.0
        assert ev("thermal_pressure_increment", v, TR) == 0.0
        assert ev("thermal_pressure_increment", v, 1800.0) == ev("thermal_pressure", v, 1800.0)
        assert ev("pressure", v, TR) == pytest.approx(rt_eos().pressure_scalar(v), rel=1e-15, abs=1e-15)


def test_reference_isentrope(models):
    ev = models["debye_isentrope"].evaluate_scalar
    assert ev("thermal_pressure", V0, TR) == 0.0
    for v in VOLUMES:
        t_s = TR * ev("characteristic_temperature", v, TR) / THETA0
        assert ev("thermal_pressure", v, t_s) == pytest.approx(0.0, abs=1e-12)
        assert ev("thermal_pressure_increment", v, TR) == 0.0
        if v != V0:
            assert ev("thermal_pressure", v, TR) != 0.0
        assert ev("thermal_pressure_increment", v, 2000.0) == pytest.approx(
            ev("thermal_pressure", v, 2000.0) - ev("thermal_pressure", v, TR), rel=1e-15)


def test_absolute_zero_reference_is_the_vibrational_pressure(models):
    ev = models["debye_absolute_zero"].evaluate_scalar
    for v in VOLUMES:
        for t in (TR, 1000.0, 3000.0):
            assert ev("thermal_pressure", v, t) == pytest.approx(ev("vibrational_pressure", v, t), rel=1e-15)
        assert ev("thermal_pressure", v, TR) > 0.0
        assert ev("thermal_pressure_increment", v, TR) == 0.0


@pytest.mark.parametrize("model_id", ["debye_isentrope", "debye_absolute_zero"])
def test_increment_is_measured_from_tr_in_every_mode(models, model_id):
    ev, ref = models[model_id].evaluate_scalar, Reference("debye")
    for v in VOLUMES:
        for t in (500.0, 2500.0):
            assert ev("thermal_pressure_increment", v, t) == pytest.approx(ref.increment(v, t), rel=1e-10)
    # The same increment whatever the origin of the thermal pressure.
    assert ev("thermal_pressure_increment", 0.9 * V0, 2000.0) == pytest.approx(
        models["debye"].evaluate_scalar("thermal_pressure", 0.9 * V0, 2000.0), rel=1e-12)


@pytest.mark.parametrize("model_id, ceiling", [
    ("debye", 6.0 * R), ("einstein", 6.0 * R), ("asymptotic", 6.0 * R), ("debye_cvmax", 12.0 * R),
])
def test_heat_capacity_reaches_its_high_temperature_limit(models, model_id, ceiling):
    ev = models[model_id].evaluate_scalar
    # u = theta/T ~ 0.008: Cv = Cvmax (1 - u^2/20) (Debye), (1 - u^2/12) (Einstein).
    assert ev("molar_heat_capacity_v", V0, 1e5) == pytest.approx(ceiling, rel=1e-5)
    assert ev("molar_heat_capacity_v", V0, 100.0) < 0.5 * ceiling


def test_cvmax_scales_debye_energies_only(models):
    plain, doubled = models["debye"].evaluate_scalar, models["debye_cvmax"].evaluate_scalar
    for name in ("thermal_energy", "molar_heat_capacity_v", "thermal_entropy", "vibrational_pressure"):
        assert doubled(name, 0.9 * V0, 1200.0) == pytest.approx(2.0 * plain(name, 0.9 * V0, 1200.0), rel=1e-14)


def test_cvmax_none_is_3nr(models):
    explicit = ThermalEos.mie_gruneisen_debye(rt_eos(), TR, THETA0, GAMMA0, Q, N, cvmax=3.0 * N * R)
    implicit = ThermalEos.mie_gruneisen_debye(rt_eos(), TR, THETA0, GAMMA0, Q, N, cvmax=None)
    for name in ("thermal_energy", "molar_heat_capacity_v", "pressure"):
        assert implicit.evaluate_scalar(name, 0.9 * V0, 1500.0) == explicit.evaluate_scalar(name, 0.9 * V0, 1500.0)
        assert models["debye"].evaluate_scalar(name, 0.9 * V0, 1500.0) == explicit.evaluate_scalar(
            name, 0.9 * V0, 1500.0)


def test_einstein_energy_underflows_to_zero(models):
    ev = models["einstein"].evaluate_scalar
    t = THETA0 / 1000.0
    assert ev("thermal_energy", V0, t) == 0.0
    assert ev("vibrational_pressure", V0, t) == 0.0


@pytest.mark.parametrize("model_id", VARIANT_IDS)
def test_reference_volume_values(models, model_id):
    ev = models[model_id].evaluate_scalar
    assert ev("characteristic_temperature", V0, 1.0) == THETA0
    assert ev("gruneisen_parameter", V0, 1.0) == GAMMA0


@pytest.mark.parametrize("model_id", VARIANT_IDS)
def test_volume_functions_ignore_the_temperature(models, model_id):
    ev = models[model_id].evaluate_scalar
    for name in ("gruneisen_parameter", "characteristic_temperature"):
        values = {ev(name, 0.9 * V0, t) for t in (10.0, 300.0, 5000.0)}
        assert len(values) == 1
    # theta(V) never reads its second argument.
    assert ev("characteristic_temperature", 0.9 * V0, math.nan) == ev("characteristic_temperature", 0.9 * V0, 1.0)


def test_zero_q_gives_a_constant_gruneisen_parameter():
    m = ThermalEos.mie_gruneisen_debye(rt_eos(), TR, THETA0, GAMMA0, 0.0, N)
    for v in VOLUMES:
        assert m.evaluate_scalar("gruneisen_parameter", v, TR) == GAMMA0
        assert m.evaluate_scalar("characteristic_temperature", v, TR) == pytest.approx(
            THETA0 * (V0 / v) ** GAMMA0, rel=1e-14)


@pytest.mark.parametrize("a, b, limit", [(0.0, 2.5, GAMMA0), (1.0, 2.5, 0.0), (0.4, 2.5, GAMMA0 * 0.6)])
def test_asymptotic_gruneisen_limits(a, b, limit):
    m = ThermalEos.asymptotic_power_law_mie_gruneisen_debye(rt_eos(), TR, THETA0, GAMMA0, a, b, N)
    assert m.evaluate_scalar("gruneisen_parameter", V0, TR) == GAMMA0
    assert m.evaluate_scalar("gruneisen_parameter", 1e-6 * V0, TR) == pytest.approx(limit, abs=1e-12)
    if a == 0.0:
        assert m.evaluate_scalar("gruneisen_parameter", 0.7 * V0, TR) == GAMMA0


# ------------------------------------------------------------ names

COMMON_NAMES = ["pressure", "volume", "temperature", "bulk_modulus", "isothermal_compressibility",
                "thermal_expansivity", "thermal_pressure", "thermal_pressure_increment"]
ACCEPTED_NAMES = COMMON_NAMES + [
    "molar_heat_capacity_v", "heat_capacity_v", "molar_heat_capacity_p", "heat_capacity_p",
    "adiabatic_bulk_modulus", "gruneisen_parameter", "thermal_energy", "thermal_internal_energy",
    "thermal_entropy", "thermal_enthalpy", "thermal_gibbs_free_energy", "thermal_helmholtz_free_energy",
    "vibrational_pressure", "characteristic_temperature",
]
ALIASES = [("molar_heat_capacity_v", "heat_capacity_v"), ("molar_heat_capacity_p", "heat_capacity_p"),
           ("thermal_energy", "thermal_internal_energy")]
UNAVAILABLE_NAMES = ["Pressure", "pressure ", "", "heat_capacity", "entropy", "anharmonic_pressure_increment",
                     "internal_energy", "absolute_thermal_pressure", "PRESSURE", "pressure\x00", "thermal_energy2"]

GRID_V = np.array([[0.9, 0.97], [1.0, 1.03]]) * V0
GRID_T = np.array([[400.0, 1500.0], [300.0, 2200.0]])


def arguments(model, name, v, t):
    """(first, second) of a quantity at state (v, t)."""
    if name == "volume":
        return model.evaluate_array("pressure", v, t), t
    if name == "temperature":
        return model.evaluate_array("pressure", v, t), v
    return v, t


@pytest.mark.parametrize("model_id", MODEL_IDS)
@pytest.mark.parametrize("name", ACCEPTED_NAMES)
def test_every_accepted_name_on_scalars_and_arrays(models, model_id, name):
    m = models[model_id]
    first, second = arguments(m, name, GRID_V, GRID_T)
    got = m.evaluate_array(name, first, second)
    assert got.shape == GRID_V.shape and got.dtype == np.float64
    assert np.all(np.isfinite(got))
    for idx in np.ndindex(GRID_V.shape):
        assert got[idx] == m.evaluate_scalar(name, float(first[idx]), float(second[idx]))
    if name == "volume":
        np.testing.assert_allclose(got, GRID_V, rtol=1e-8)
    if name == "temperature":
        np.testing.assert_allclose(got, GRID_T, rtol=1e-7)


@pytest.mark.parametrize("model_id", VARIANT_IDS)
@pytest.mark.parametrize("name, alias", ALIASES)
def test_aliases_are_identical(models, model_id, name, alias):
    m = models[model_id]
    np.testing.assert_array_equal(m.evaluate_array(name, GRID_V, GRID_T), m.evaluate_array(alias, GRID_V, GRID_T))
    assert m.evaluate_scalar(name, 0.93 * V0, 777.0) == m.evaluate_scalar(alias, 0.93 * V0, 777.0)


@pytest.mark.parametrize("model_id", VARIANT_IDS)
@pytest.mark.parametrize("name", UNAVAILABLE_NAMES)
def test_unavailable_names_are_rejected(models, model_id, name):
    m = models[model_id]
    with pytest.raises(Exception) as excinfo:
        m.evaluate_scalar(name, V0, TR)
    assert_error(excinfo, "UnsupportedOperationError", "operation.unsupported", unavailable(name), operation=None)
    with pytest.raises(Exception) as excinfo:
        m.evaluate_array(name, GRID_V, GRID_T)
    assert_error(excinfo, "UnsupportedOperationError", "operation.unsupported", unavailable(name), operation=None)


@pytest.mark.parametrize("model_id", VARIANT_IDS)
def test_name_is_checked_before_the_state(models, model_id):
    with pytest.raises(Exception) as excinfo:
        models[model_id].evaluate_scalar("entropy", -1.0, math.nan)
    assert_error(excinfo, "UnsupportedOperationError", "operation.unsupported", unavailable("entropy"),
                 operation=None)


@pytest.mark.parametrize("model_id, name, first, second, field, message", [
    # Mie-Grueneisen checks V before T; the asymptotic model T before V.
    ("debye", "pressure", -1.0, 0.0, "volume", POSITIVE_FINITE),
    ("einstein", "thermal_pressure", math.nan, 0.0, "volume", POSITIVE_FINITE),
    ("asymptotic", "pressure", -1.0, 0.0, "temperature", POSITIVE_FINITE),
    ("asymptotic", "thermal_energy", -1.0, 0.0, "temperature", POSITIVE_FINITE),
    ("debye", "thermal_energy", -1.0, 0.0, "volume", POSITIVE_FINITE),
    # Cv tests the temperature first in every model.
    ("debye", "heat_capacity_v", -1.0, 0.0, "temperature", POSITIVE_FINITE),
    ("einstein", "molar_heat_capacity_p", -1.0, 0.0, "temperature", POSITIVE_FINITE),
    ("debye", "bulk_modulus", 0.0, 0.0, "volume", POSITIVE_FINITE),
    ("debye", "thermal_expansivity", V0, math.inf, "temperature", POSITIVE_FINITE),
    ("debye", "gruneisen_parameter", 0.0, TR, "volume", POSITIVE_FINITE),
    ("asymptotic", "characteristic_temperature", -2.0, TR, "volume", POSITIVE_FINITE),
    ("einstein", "vibrational_pressure", -2.0, 0.0, "volume", POSITIVE_FINITE),
    # "temperature" takes (P, V): the pressure is tested first.
    ("debye", "temperature", math.inf, -1.0, "pressure", FINITE),
    ("debye", "temperature", 10.0, -1.0, "volume", POSITIVE_FINITE),
    ("asymptotic", "volume", 10.0, 0.0, "temperature", POSITIVE_FINITE),
    ("einstein", "volume", math.nan, TR, "pressure", FINITE),
])
def test_invalid_states_are_reported(models, model_id, name, first, second, field, message):
    with pytest.raises(Exception) as excinfo:
        models[model_id].evaluate_scalar(name, first, second)
    assert_error(excinfo, "EosValidationError", "eos.invalid_state", invalid_state(field, message), field=field)


def test_evaluate_scalar_converts_its_arguments(models):
    m = models["debye"]
    assert m.evaluate_scalar(quantity="pressure", first=1, second=300) == m.evaluate_scalar("pressure", 1.0, 300.0)
    for call in (lambda: m.evaluate_scalar(1, V0, TR), lambda: m.evaluate_scalar("pressure", "1", TR),
                 lambda: m.evaluate_scalar("pressure", V0), lambda: m.evaluate_scalar(b"pressure", V0, TR)):
        with pytest.raises(TypeError):
            call()


# ------------------------------------------------------------ factories

def factory_call(factory, **overrides):
    """Calls a factory by keyword with valid MgO arguments, some replaced."""
    kwargs = {"rt_eos": rt_eos(), "tr": TR, "theta0": THETA0, "gamma0": GAMMA0, "n": N}
    if factory == "asymptotic_power_law_mie_gruneisen_debye":
        kwargs.update(a=APL_A, b=APL_B)
    else:
        kwargs.update(q=Q)
    kwargs.update(overrides)
    return getattr(ThermalEos, factory)(**kwargs)


# (keyword, bad value, field, message), in the order the checks run.
MIE_GRUNEISEN_CHECKS = [
    ("tr", 0.0, "Tr", POSITIVE_FINITE),
    ("theta0", -1.0, "theta0", POSITIVE_FINITE),
    ("gamma0", math.inf, "gamma0", FINITE),
    ("q", math.nan, "q", FINITE),
    ("n", 0.0, "n", POSITIVE_FINITE),
    ("cvmax", 0.0, "Cvmax", POSITIVE_FINITE),
]
ASYMPTOTIC_CHECKS = [
    ("a", 1.5, "a", "must lie between zero and one"),
    ("tr", -300.0, "Tr", POSITIVE_FINITE),
    ("theta0", math.nan, "theta0", POSITIVE_FINITE),
    ("gamma0", -math.inf, "gamma0", FINITE),
    ("b", math.nan, "b", FINITE),
    ("n", math.inf, "n", POSITIVE_FINITE),
]
ORDERED_CHECKS = (
    [("mie_gruneisen_debye", MIE_GRUNEISEN_CHECKS, k) for k in range(len(MIE_GRUNEISEN_CHECKS))]
    + [("mie_gruneisen_einstein", MIE_GRUNEISEN_CHECKS[:-1], k) for k in range(len(MIE_GRUNEISEN_CHECKS) - 1)]
    + [("asymptotic_power_law_mie_gruneisen_debye", ASYMPTOTIC_CHECKS, k) for k in range(len(ASYMPTOTIC_CHECKS))]
)


@pytest.mark.parametrize("factory, checks, k", ORDERED_CHECKS,
                         ids=[f"{f}-{c[k][2]}" for f, c, k in ORDERED_CHECKS])
def test_parameter_checks_run_in_order(factory, checks, k):
    """With parameter k and every later one invalid, parameter k is reported."""
    _, _, field, message = checks[k]
    for bad in ({checks[k][0]: checks[k][1]}, {key: value for key, value, _, _ in checks[k:]}):
        with pytest.raises(Exception) as excinfo:
            factory_call(factory, **bad)
        assert_error(excinfo, "EosValidationError", "eos.invalid_parameter", invalid_parameter(field, message),
                     field=field)


@pytest.mark.parametrize("factory, overrides, field, message", [
    ("asymptotic_power_law_mie_gruneisen_debye", {"a": math.nan, "tr": 0.0}, "a", FINITE),
    ("asymptotic_power_law_mie_gruneisen_debye", {"a": -0.1}, "a", "must lie between zero and one"),
    ("asymptotic_power_law_mie_gruneisen_debye", {"a": 1.0 + 1e-12}, "a", "must lie between zero and one"),
    ("mie_gruneisen_debye", {"cvmax": -1.0}, "Cvmax", POSITIVE_FINITE),
    ("mie_gruneisen_debye", {"cvmax": math.inf}, "Cvmax", POSITIVE_FINITE),
    ("mie_gruneisen_debye", {"cvmax": math.nan}, "Cvmax", POSITIVE_FINITE),
    ("mie_gruneisen_debye", {"tr": math.inf}, "Tr", POSITIVE_FINITE),
    ("mie_gruneisen_einstein", {"theta0": 0.0}, "theta0", POSITIVE_FINITE),
])
def test_single_parameter_checks(factory, overrides, field, message):
    with pytest.raises(Exception) as excinfo:
        factory_call(factory, **overrides)
    assert_error(excinfo, "EosValidationError", "eos.invalid_parameter", invalid_parameter(field, message),
                 field=field)


@pytest.mark.parametrize("factory, overrides", [
    ("asymptotic_power_law_mie_gruneisen_debye", {"a": 0.0}),
    ("asymptotic_power_law_mie_gruneisen_debye", {"a": 1.0}),
    ("asymptotic_power_law_mie_gruneisen_debye", {"b": 0.0, "gamma0": -0.5}),
    ("mie_gruneisen_debye", {"q": 0.0, "gamma0": 0.0}),
    ("mie_gruneisen_einstein", {"q": -2.0}),
    ("mie_gruneisen_debye", {"tr": 5e-324}),
])
def test_boundary_parameters_are_accepted(factory, overrides):
    m = factory_call(factory, **overrides)
    assert math.isfinite(m.evaluate_scalar("thermal_energy", 0.95 * V0, 1200.0))
    if "tr" not in overrides:
        assert math.isfinite(m.evaluate_scalar("pressure", 0.95 * V0, 1200.0))


@pytest.mark.parametrize("law, reference, message", [
    ("integrated", "reference_temperature", LAW_MESSAGE),
    ("Variable_exponent", "reference_temperature", LAW_MESSAGE),
    ("", "reference_temperature", LAW_MESSAGE),
    ("integrated_gruneisen ", "reference_temperature", LAW_MESSAGE),
    ("bogus", "bogus", LAW_MESSAGE),
    ("integrated_gruneisen", "absolute", REFERENCE_MESSAGE),
    ("variable_exponent", "Absolute_zero", REFERENCE_MESSAGE),
    ("variable_exponent", "", REFERENCE_MESSAGE),
])
def test_option_texts_are_checked_before_numbers(law, reference, message):
    for overrides in ({}, {"tr": 0.0, "cvmax": -1.0}):
        with pytest.raises(Exception) as excinfo:
            factory_call("mie_gruneisen_debye", debye_temperature_law=law, thermal_pressure_reference=reference,
                         **overrides)
        assert_error(excinfo, "ValidationError", "validation.invalid_input", message, operation=None)


@pytest.mark.parametrize("not_an_rt_eos", [
    None, 1.0, "bm3", lambda: build("debye"), lambda: _engine.HugoniotEos.linear_us_up(11.2, 8.93, 3.94, 1.49, 0.0),
])
@pytest.mark.parametrize("factory", list(MODEL_NAMES))
def test_rt_eos_must_be_an_rt_eos(factory, not_an_rt_eos):
    value = not_an_rt_eos() if callable(not_an_rt_eos) else not_an_rt_eos
    # Argument conversion comes before validation: an invalid tr is not reported.
    for overrides in ({}, {"tr": 0.0}):
        with pytest.raises(TypeError, match=factory):
            factory_call(factory, rt_eos=value, **overrides)


@pytest.mark.parametrize("factory, overrides", [
    ("mie_gruneisen_debye", {"tr": "300"}),
    ("mie_gruneisen_debye", {"debye_temperature_law": 1}),
    ("mie_gruneisen_debye", {"thermal_pressure_reference": None}),
    ("mie_gruneisen_debye", {"cvmax": "1"}),
    ("mie_gruneisen_einstein", {"n": [2.0]}),
    ("asymptotic_power_law_mie_gruneisen_debye", {"b": None}),
])
def test_wrong_argument_types(factory, overrides):
    with pytest.raises(TypeError):
        factory_call(factory, **overrides)


def test_positional_calls_defaults_and_int_arguments():
    rt = rt_eos()
    positional = ThermalEos.mie_gruneisen_debye(rt, 300, 773, 1.5, 1.5, 2, "integrated_gruneisen",
                                                "reference_temperature", None)
    defaults = ThermalEos.mie_gruneisen_debye(rt, TR, THETA0, GAMMA0, Q, N)
    assert positional.evaluate_scalar("pressure", 1.0, 2000.0) == defaults.evaluate_scalar("pressure", 1.0, 2000.0)
    with pytest.raises(TypeError):
        ThermalEos.mie_gruneisen_einstein(rt, TR, THETA0, GAMMA0, Q)
    with pytest.raises(TypeError):
        ThermalEos.mie_gruneisen_einstein(rt, TR, THETA0, GAMMA0, Q, N, cvmax=1.0)


def test_isothermal_model_is_copied():
    rt = rt_eos()
    m = ThermalEos.mie_gruneisen_einstein(rt, TR, THETA0, GAMMA0, Q, N)
    expected = m.evaluate_scalar("pressure", 0.9 * V0, 1000.0)
    del rt
    assert m.evaluate_scalar("pressure", 0.9 * V0, 1000.0) == expected


def test_isothermal_part_is_the_given_model():
    vinet = RtEos.vinet(V0, 160.0, 4.0)
    m = ThermalEos.asymptotic_power_law_mie_gruneisen_debye(vinet, TR, THETA0, GAMMA0, APL_A, APL_B, N)
    v = 0.85 * V0
    assert m.evaluate_scalar("pressure", v, 1700.0) == pytest.approx(
        vinet.pressure_scalar(v) + m.evaluate_scalar("thermal_pressure", v, 1700.0), rel=1e-15)


# ------------------------------------------------------------ class surface

@pytest.mark.parametrize("model_id", MODEL_IDS)
def test_model_name_and_repr(models, model_id):
    name = MODEL_NAMES[MODELS[model_id][0]]
    assert models[model_id].model_name == name
    assert repr(models[model_id]) == f"ThermalEos(model_name='{name}')"


def test_class_surface(models):
    assert ThermalEos.__doc__ == "Private native representation of a built-in thermal EOS."
    assert ThermalEos.__module__ == "quorvel._engine"
    with pytest.raises(TypeError):
        ThermalEos()
    m = models["debye"]
    with pytest.raises(AttributeError):
        m.model_name = "Other"
    with pytest.raises(AttributeError):
        m.extra = 1


def test_registered_after_hugoniot_eos():
    names = [name for name in vars(_engine) if not name.startswith("_")]
    assert names.index("RtEos") < names.index("HugoniotEos") < names.index("ThermalEos")


@pytest.mark.parametrize("member, signature", [
    ("mie_gruneisen_debye",
     'mie_gruneisen_debye(rt_eos, tr, theta0, gamma0, q, n, debye_temperature_law="integrated_gruneisen", '
     'thermal_pressure_reference="reference_temperature", cvmax=None)'),
    ("mie_gruneisen_einstein", "mie_gruneisen_einstein(rt_eos, tr, theta0, gamma0, q, n)"),
    ("asymptotic_power_law_mie_gruneisen_debye",
     "asymptotic_power_law_mie_gruneisen_debye(rt_eos, tr, theta0, gamma0, a, b, n)"),
    ("evaluate_scalar", "evaluate_scalar(self, quantity, first, second)"),
    ("evaluate_array", "evaluate_array(self, quantity, first, second)"),
    ("volume_with_dac_confinement_scalar",
     "volume_with_dac_confinement_scalar(self, cold_pressure, temperature, f_dac)"),
    ("volume_with_dac_confinement_array",
     "volume_with_dac_confinement_array(self, cold_pressures, temperatures, f_dac)"),
])
def test_text_signatures(member, signature):
    assert getattr(ThermalEos, member).__doc__ == signature


# ------------------------------------------------------------ arrays

def test_zero_dimensional_pair_gives_zero_dimensional_result(models):
    m = models["debye"]
    got = m.evaluate_array("pressure", np.array(0.9 * V0), np.array(1500.0))
    assert got.shape == () and got.dtype == np.float64
    assert float(got) == m.evaluate_scalar("pressure", 0.9 * V0, 1500.0)


@pytest.mark.parametrize("shape", [(0,), (0, 3), (2, 0)])
@pytest.mark.parametrize("name", ["pressure", "no such quantity", "entropy"])
def test_empty_arrays_evaluate_nothing(models, shape, name):
    for model_id in VARIANT_IDS:
        got = models[model_id].evaluate_array(name, np.empty(shape), np.empty(shape))
        assert got.shape == shape and got.dtype == np.float64


@pytest.mark.parametrize("first_shape, second_shape", [((3,), (3, 1)), ((3,), (4,)), ((2, 3), (3, 2)), ((), (1,)),
                                                       ((0,), (0, 1))])
def test_shapes_must_match_exactly(models, first_shape, second_shape):
    m = models["einstein"]
    for name in ("pressure", "unknown"):
        with pytest.raises(Exception) as excinfo:
            m.evaluate_array(name, np.full(first_shape, V0), np.full(second_shape, TR))
        assert_error(excinfo, "ValidationError", "validation.invalid_input", SHAPE_MESSAGE, operation=None)
    with pytest.raises(Exception) as excinfo:
        m.volume_with_dac_confinement_array(np.full(first_shape, 10.0), np.full(second_shape, TR), 0.5)
    assert_error(excinfo, "ValidationError", "validation.invalid_input", SHAPE_MESSAGE, operation=None)


@pytest.mark.parametrize("bad_first, bad_second", [
    (np.ones(3, dtype=np.float32), np.ones(3)),
    (np.ones(3), np.ones(3, dtype=np.int64)),
    ([1.0, 1.0, 1.0], np.ones(3)),
    (np.ones(3), 1.0),
])
def test_non_float64_arrays_are_refused(models, bad_first, bad_second):
    m = models["asymptotic"]
    with pytest.raises(TypeError, match=r"evaluate_array\(self, quantity, first, second\)"):
        m.evaluate_array("pressure", bad_first, bad_second)
    with pytest.raises(TypeError, match=r"cold_pressures, temperatures"):
        m.volume_with_dac_confinement_array(bad_first, bad_second, 0.0)


def test_strided_inputs_are_read_in_logical_order(models):
    m = models["debye"]
    v = np.linspace(0.85, 1.05, 12).reshape(3, 4) * V0
    t = np.linspace(300.0, 3000.0, 12).reshape(3, 4)
    expected = m.evaluate_array("thermal_pressure", np.ascontiguousarray(v.T), np.ascontiguousarray(t.T))
    got = m.evaluate_array("thermal_pressure", v.T, np.asfortranarray(t).T)
    np.testing.assert_array_equal(got, expected)
    assert got.flags.c_contiguous
    reversed_got = m.evaluate_array("thermal_pressure", v[:, ::-1], t[:, ::-1])
    np.testing.assert_array_equal(reversed_got, m.evaluate_array("thermal_pressure", v, t)[:, ::-1])


def state_grid(count):
    v = np.linspace(0.8, 1.05, count) * V0
    t = np.linspace(200.0, 3000.0, count)[::-1].copy()
    return v, t


@pytest.mark.parametrize("model_id", VARIANT_IDS)
@pytest.mark.parametrize("name", ["pressure", "thermal_expansivity", "heat_capacity_p", "thermal_energy"])
def test_parallel_path_gives_the_sequential_values(models, model_id, name):
    m = models[model_id]
    v, t = state_grid(2100)
    parallel = m.evaluate_array(name, v.reshape(30, 70), t.reshape(30, 70))
    sequential = np.concatenate([m.evaluate_array(name, v[:2047], t[:2047]),
                                 m.evaluate_array(name, v[2047:], t[2047:])])
    np.testing.assert_array_equal(parallel.ravel(), sequential)
    assert parallel.shape == (30, 70)
    # 2047 elements stay sequential, 2048 go parallel: identical values.
    np.testing.assert_array_equal(m.evaluate_array(name, v[:2048], t[:2048])[:2047], sequential[:2047])
    for i in (0, 1000, 2099):
        assert parallel.ravel()[i] == m.evaluate_scalar(name, float(v[i]), float(t[i]))


@pytest.mark.parametrize("count", [1000, 2047, 2048, 5000])
@pytest.mark.parametrize("model_id", VARIANT_IDS)
def test_first_failing_element_is_reported(models, model_id, count):
    m = models[model_id]
    v, t = state_grid(count)
    # Element 10 fails on its volume, a later one on its temperature; and the
    # other way round. Only the first failure is raised, on both paths.
    for first_field, later_field in (("volume", "temperature"), ("temperature", "volume")):
        bad_v, bad_t = v.copy(), t.copy()
        for index, field in ((10, first_field), (count - 3, later_field)):
            if field == "volume":
                bad_v[index] = -1.0
            else:
                bad_t[index] = 0.0
        with pytest.raises(Exception) as excinfo:
            m.evaluate_array("thermal_pressure", bad_v, bad_t)
        assert_error(excinfo, "EosValidationError", "eos.invalid_state", invalid_state(first_field),
                     field=first_field)


@pytest.mark.parametrize("count", [5, 4000])
def test_unavailable_name_on_large_and_small_arrays(models, count):
    v, t = state_grid(count)
    with pytest.raises(Exception) as excinfo:
        models["asymptotic"].evaluate_array("Pressure", v, t)
    assert_error(excinfo, "UnsupportedOperationError", "operation.unsupported", unavailable("Pressure"),
                 operation=None)


def test_non_finite_result_is_a_numerical_error():
    # gamma0 = 1e308 makes gamma(V) overflow away from V0.
    m = ThermalEos.mie_gruneisen_debye(rt_eos(), TR, THETA0, 1e308, 0.0, N)
    with pytest.raises(Exception) as excinfo:
        m.evaluate_scalar("pressure", 0.9 * V0, 2000.0)
    assert_error(excinfo, "EosNumericalError", "eos.non_finite_result", "model returned a non-finite result")


# ------------------------------------------------------------ confined volume

@pytest.mark.parametrize("model_id", MODEL_IDS)
def test_confined_volume_without_confinement_is_the_volume(models, model_id):
    m = models[model_id]
    for p, t in ((0.0, 300.0), (25.0, 1500.0), (80.0, 2500.0)):
        assert m.volume_with_dac_confinement_scalar(p, t, 0.0) == m.evaluate_scalar("volume", p, t)


@pytest.mark.parametrize("model_id", MODEL_IDS)
@pytest.mark.parametrize("f_dac", [0.25, 0.9])
def test_confined_volume_solves_the_confined_pressure(models, model_id, f_dac):
    m = models[model_id]
    for p_cold, t in ((10.0, 1200.0), (60.0, 2500.0)):
        v = m.volume_with_dac_confinement_scalar(p_cold, t, f_dac)
        confined = m.evaluate_scalar("pressure", v, t) - f_dac * m.evaluate_scalar("thermal_pressure_increment", v, t)
        assert confined == pytest.approx(p_cold, rel=1e-8)
        # Part of the thermal pressure is taken up by the cell: the sample is
        # compressed further than without confinement.
        assert v < m.evaluate_scalar("volume", p_cold, t)


@pytest.mark.parametrize("cold_pressure, temperature, f_dac, field, message", [
    (10.0, 1000.0, 1.5, "f_dac", "must lie in [0, 1)"),
    (10.0, 1000.0, 1.0, "f_dac", "must lie in [0, 1)"),
    (10.0, 1000.0, -0.1, "f_dac", "must lie in [0, 1)"),
    (10.0, 1000.0, math.nan, "f_dac", FINITE),
    (10.0, 1000.0, math.inf, "f_dac", FINITE),
    (10.0, 0.0, 2.0, "temperature", POSITIVE_FINITE),
    (10.0, math.nan, math.nan, "temperature", POSITIVE_FINITE),
    (math.inf, 1000.0, 0.5, "pressure", FINITE),
])
def test_confined_volume_errors(models, cold_pressure, temperature, f_dac, field, message):
    for model_id in VARIANT_IDS:
        m = models[model_id]
        with pytest.raises(Exception) as excinfo:
            m.volume_with_dac_confinement_scalar(cold_pressure, temperature, f_dac)
        assert_error(excinfo, "EosValidationError", "eos.invalid_state", invalid_state(field, message), field=field)
        # The first element has a valid state, so it fails only on a bad
        # f_dac (used by every element); otherwise the second one fails.
        first_fails = not (math.isfinite(f_dac) and 0.0 <= f_dac < 1.0)
        with pytest.raises(Exception) as excinfo:
            m.volume_with_dac_confinement_array(np.array([5.0, cold_pressure]), np.array([500.0, temperature]),
                                                f_dac)
        if first_fails:
            with pytest.raises(Exception) as first_info:
                m.volume_with_dac_confinement_scalar(5.0, 500.0, f_dac)
            assert str(excinfo.value) == str(first_info.value)
            assert excinfo.value.field == "f_dac"
        else:
            assert_error(excinfo, "EosValidationError", "eos.invalid_state", invalid_state(field, message),
                         field=field)


def test_confined_volume_arrays(models):
    # The Einstein energy is a closed form: cheap root searches for 2100 elements.
    m = models["einstein"]
    p = np.linspace(0.0, 80.0, 2100)
    t = np.linspace(300.0, 2500.0, 2100)
    for count in (7, 2100):
        got = m.volume_with_dac_confinement_array(p[:count], t[:count], 0.4)
        for i in (0, count // 2, count - 1):
            assert got[i] == m.volume_with_dac_confinement_scalar(float(p[i]), float(t[i]), 0.4)
    np.testing.assert_array_equal(m.volume_with_dac_confinement_array(p, t, 0.0), m.evaluate_array("volume", p, t))
    grid = m.volume_with_dac_confinement_array(p[:6].reshape(2, 3), t[:6].reshape(2, 3), 0.4)
    assert grid.shape == (2, 3)
    zero_d = m.volume_with_dac_confinement_array(np.array(10.0), np.array(1000.0), 0.4)
    assert zero_d.shape == () and float(zero_d) == m.volume_with_dac_confinement_scalar(10.0, 1000.0, 0.4)
    # Nothing to evaluate: f_dac is not looked at.
    for f_dac in (1.5, math.nan):
        empty = m.volume_with_dac_confinement_array(np.empty((0, 2)), np.empty((0, 2)), f_dac)
        assert empty.shape == (0, 2)


def test_confined_volume_first_failing_element(models):
    m = models["einstein"]
    for count in (100, 3000):
        p = np.full(count, 20.0)
        t = np.full(count, 1500.0)
        t[7] = -5.0
        p[count - 1] = math.nan
        with pytest.raises(Exception) as excinfo:
            m.volume_with_dac_confinement_array(p, t, 0.3)
        assert_error(excinfo, "EosValidationError", "eos.invalid_state", invalid_state("temperature"),
                     field="temperature")


# ------------------------------------------------------------ concurrency

def test_shared_models_from_several_threads(models):
    threads_count = 4
    shared = [models[model_id] for model_id in VARIANT_IDS]
    v, t = state_grid(3000)
    expected_big = [m.evaluate_array("thermal_expansivity", v, t) for m in shared]
    expected_scalar = [[m.evaluate_scalar("heat_capacity_p", float(v[i]), float(t[i])) for i in range(0, 3000, 97)]
                       for m in shared]
    expected_confined = [m.volume_with_dac_confinement_scalar(30.0, 1800.0, 0.5) for m in shared]
    einstein = models["einstein"]
    p = np.linspace(5.0, 60.0, 2500)
    tp = np.linspace(400.0, 2400.0, 2500)
    expected_einstein = einstein.volume_with_dac_confinement_array(p, tp, 0.5)

    def work(i):
        for _ in range(2):
            for k, m in enumerate(shared):
                if (i + k) % 2:
                    np.testing.assert_array_equal(m.evaluate_array("thermal_expansivity", v, t), expected_big[k])
                    got = [m.evaluate_scalar("heat_capacity_p", float(v[j]), float(t[j]))
                           for j in range(0, 3000, 97)]
                    assert got == expected_scalar[k]
                else:
                    assert m.volume_with_dac_confinement_scalar(30.0, 1800.0, 0.5) == expected_confined[k]
                    try:
                        m.evaluate_array("entropy", v, t)
                    except Exception as exc:  # noqa: BLE001 - checked below
                        assert str(exc) == unavailable("entropy")
                    else:
                        raise AssertionError("an unavailable quantity was evaluated")
            np.testing.assert_array_equal(einstein.volume_with_dac_confinement_array(p, tp, 0.5),
                                          expected_einstein)
    run_together(work, threads_count)
