"""Properties every model must have for every valid input (Hypothesis).

For each of the seventeen isothermal models and each thermal variant, drawn
over physically sensible parameters and states:

- no valid input yields a refusal or a non-finite value;
- the volume search inverts the pressure: V(P(V)) = V;
- the bulk modulus is -V dP/dV (against a central difference of P);
- array methods give the scalar methods' values bit for bit.

The thermal variants are one table: a model joins it with one row, a
Hypothesis strategy that builds it. Examples are derandomised and bounded so
that the run is reproducible and short.
"""

import math
from dataclasses import dataclass

import numpy as np
import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

from quorvel._engine import RtEos, ThermalEos

settings.register_profile("quorvel", derandomize=True, max_examples=30, deadline=None, database=None,
                          suppress_health_check=[HealthCheck.too_slow])
settings.load_profile("quorvel")


def between(lo, hi):
    return st.floats(lo, hi, allow_nan=False, allow_infinity=False)


V0 = between(1e-6, 1e4)          # any unit: the models depend on V/V0 only
K0 = between(1.0, 1000.0)
K0P = between(3.5, 6.0)


@dataclass(frozen=True)
class Isothermal:
    name: str
    params: st.SearchStrategy      # the factory's arguments, V0 first
    ratios: tuple                  # V/V0 range where the model is single-valued


@st.composite
def bm4_params(draw):
    v0, k0, k0p, d = draw(V0), draw(K0), draw(K0P), draw(between(-0.5, 0.5))
    return v0, k0, k0p, (-((3 - k0p) * (4 - k0p) + 35 / 9) + d) / k0   # near the implied K0''


@st.composite
def natural_strain4_params(draw):
    v0, k0, k0p, d = draw(V0), draw(K0), draw(K0P), draw(between(-0.5, 0.5))
    return v0, k0, k0p, (-((k0p - 2) ** 2 + k0p - 1) + d) / k0


@st.composite
def second_order_murnaghan_params(draw):
    v0, k0, k0p = draw(V0), draw(K0), draw(K0P)
    return v0, k0, k0p, -draw(between(0.0, 1.0)) * k0p / k0, draw(between(-2.0, 2.0))


@st.composite
def modified_tait_params(draw):
    v0, k0, k0p = draw(V0), draw(K0), draw(K0P)
    return v0, k0, k0p, -k0p / k0 * draw(between(0.7, 1.3))


@st.composite
def holzapfel_params(draw):
    return (draw(between(0.5, 5.0)), draw(between(50.0, 400.0)), draw(K0P), float(draw(st.integers(1, 4))),
            float(draw(st.integers(3, 80))))


@st.composite
def density_polynomial_params(draw):
    v0, rho0 = draw(V0), draw(between(1.0, 5.0))
    c1, c2, c3 = draw(between(10.0, 200.0)), draw(between(0.0, 50.0)), draw(between(1.0, 20.0))
    return v0, rho0, -(c1 * rho0 + c2 * rho0**2 + c3 * rho0**3), c1, c2, c3


ISOTHERMAL = [
    Isothermal("bm2", st.tuples(V0, K0), (0.5, 1.1)),
    Isothermal("bm3", st.tuples(V0, K0, K0P), (0.5, 1.1)),
    Isothermal("bm4", bm4_params(), (0.6, 1.1)),
    Isothermal("natural_strain2", st.tuples(V0, K0), (0.5, 1.1)),
    Isothermal("natural_strain3", st.tuples(V0, K0, K0P), (0.5, 1.1)),
    Isothermal("natural_strain4", natural_strain4_params(), (0.6, 1.1)),
    Isothermal("vinet", st.tuples(V0, K0, between(2.0, 8.0)), (0.4, 1.15)),
    Isothermal("murnaghan", st.tuples(V0, K0, between(0.0, 8.0)), (0.4, 1.2)),
    Isothermal("second_order_murnaghan", second_order_murnaghan_params(), (0.7, 1.1)),
    Isothermal("modified_tait", modified_tait_params(), (0.6, 1.1)),
    Isothermal("rydberg_stacey", st.tuples(V0, K0, between(3.0, 6.0), between(1.5, 3.0)), (0.5, 1.1)),
    Isothermal("holzapfel", holzapfel_params(), (0.5, 1.1)),
    Isothermal("morse3", st.tuples(V0, K0, between(2.0, 7.0)), (0.5, 1.15)),
    Isothermal("sun_morse3", st.tuples(V0, K0, between(2.0, 7.0)), (0.5, 1.15)),
    Isothermal("sun_morse4", st.tuples(V0, K0, between(2.0, 7.0)), (0.5, 1.15)),
    Isothermal("baonza", st.tuples(V0, K0, between(2.0, 7.0)), (0.5, 1.15)),
    Isothermal("density_polynomial_3", density_polynomial_params(), (0.5, 1.5)),
]


@pytest.mark.parametrize("case", ISOTHERMAL, ids=[c.name for c in ISOTHERMAL])
def test_isothermal_properties(case):
    @given(params=case.params, ratios=st.lists(between(*case.ratios), min_size=1, max_size=4))
    def check(params, ratios):
        model = getattr(RtEos, case.name)(*params)
        v0 = params[0]
        volumes = np.array([v0 * r for r in ratios])
        for v in volumes:
            p = model.pressure_scalar(v)
            k = model.bulk_modulus_scalar(v)
            assert math.isfinite(p) and math.isfinite(k) and k > 0
            found = model.volume_scalar(p)
            assert found == pytest.approx(v, rel=1e-7)
            h = 1e-5 * v
            dp = model.pressure_scalar(v + h) - model.pressure_scalar(v - h)
            assert k == pytest.approx(-v * dp / (2 * h), rel=1e-5)
        pressures = np.array([model.pressure_scalar(v) for v in volumes])
        assert model.pressure_array(volumes).tobytes() == pressures.tobytes()
        assert model.bulk_modulus_array(volumes).tobytes() == np.array(
            [model.bulk_modulus_scalar(v) for v in volumes]).tobytes()
        assert model.volume_array(pressures).tobytes() == np.array(
            [model.volume_scalar(p) for p in pressures]).tobytes()

    check()


# ---------------------------------------------------------------- thermal variants

def mgo_like():
    """An isothermal part in the thermal models' units (J/bar, GPa)."""
    return st.builds(RtEos.bm3, between(0.5, 5.0), between(50.0, 400.0), K0P)


THETA0 = between(200.0, 1500.0)
GAMMA0 = between(0.5, 2.5)
TR = between(250.0, 350.0)
N = between(1.0, 5.0)

# (id, strategy building the model). One row per thermal variant.
THERMAL_VARIANTS = [
    ("mie_gruneisen_debye", st.builds(
        ThermalEos.mie_gruneisen_debye, mgo_like(), TR, THETA0, GAMMA0, between(0.0, 3.0), N,
        st.sampled_from(["integrated_gruneisen", "variable_exponent"]),
        st.sampled_from(["reference_temperature", "reference_isentrope", "absolute_zero"]))),
    ("mie_gruneisen_einstein", st.builds(
        ThermalEos.mie_gruneisen_einstein, mgo_like(), TR, THETA0, GAMMA0, between(0.0, 3.0), N)),
    ("asymptotic_power_law_mie_gruneisen_debye", st.builds(
        ThermalEos.asymptotic_power_law_mie_gruneisen_debye, mgo_like(), TR, THETA0, GAMMA0, between(0.0, 1.0),
        between(0.0, 5.0), N)),
]

# Quantities compared between evaluate_scalar and evaluate_array.
ARRAY_QUANTITIES = ["pressure", "thermal_pressure", "bulk_modulus", "thermal_expansivity", "heat_capacity_v",
                    "gruneisen_parameter"]


@pytest.mark.parametrize("variant", THERMAL_VARIANTS, ids=[v[0] for v in THERMAL_VARIANTS])
def test_thermal_properties(variant):
    @settings(max_examples=15)
    @given(model=variant[1], ratio=between(0.7, 1.05), temperature=between(10.0, 3000.0))
    def check(model, ratio, temperature):
        v = ratio * volume_at_zero_pressure(model)
        t = temperature
        p = model.evaluate_scalar("pressure", v, t)
        k = model.evaluate_scalar("bulk_modulus", v, t)
        assert math.isfinite(p) and math.isfinite(k) and k > 0
        assert model.evaluate_scalar("volume", p, t) == pytest.approx(v, rel=1e-7)
        h = 1e-4 * v
        dp = model.evaluate_scalar("pressure", v + h, t) - model.evaluate_scalar("pressure", v - h, t)
        assert k == pytest.approx(-v * dp / (2 * h), rel=1e-4)
        vs, ts = np.array([v, 0.99 * v]), np.array([t, 1.1 * t])
        for name in ARRAY_QUANTITIES:
            scalars = np.array([model.evaluate_scalar(name, a, b) for a, b in zip(vs, ts)])
            assert np.isfinite(scalars).all(), name
            assert model.evaluate_array(name, vs, ts).tobytes() == scalars.tobytes(), name

    check()


def volume_at_zero_pressure(model):
    """The volume of the model at zero pressure and its reference temperature."""
    return model.evaluate_scalar("volume", 0.0, 300.0)
