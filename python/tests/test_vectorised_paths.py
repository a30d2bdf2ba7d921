"""Vectorised evaluation paths against the scalar methods and an independent Debye function.

The lock-step volume searches (BM2, BM3, BM4, Vinet) and the batched Debye
quadrature of the thermal models must give the scalar answers to the bit, on
both sides of every parallel threshold (511 for isothermal volumes, 2047 for
thermal quantities) and across block boundaries (256 elements); errors are
those of the first failing element. The thermal energies and pressures must
agree with a Debye function integrated by mpmath to 1e-10 relative.
"""

import math

import numpy as np
import pytest

from quorvel import _engine

V0 = 11.248
BLOCK_MODELS = [
    ("bm2", (V0, 160.0)),
    ("bm3", (V0, 160.0, 4.0)),
    ("bm4", (V0, 160.0, 4.0, -0.025)),
    ("vinet", (V0, 160.0, 4.0)),
    ("vinet", (22.5, 37.0, 6.0)),
]
BLOCK_IDS = ["bm2", "bm3", "bm4", "vinet", "vinet-soft"]
# Around the block size and the isothermal-volume threshold.
VOLUME_SIZES = [1, 255, 256, 257, 511, 512, 1500]


def bits(a):
    return np.ascontiguousarray(a, dtype=np.float64).view(np.uint64)


def pressures_for(n, seed):
    """Compressions and tensions mixed, so that lanes finish at different steps."""
    rng = np.random.default_rng(seed)
    p = np.where(rng.random(n) < 0.2, rng.uniform(-3.0, 0.0, n), rng.uniform(0.0, 300.0, n))
    p[::97] = 0.0
    return p


@pytest.mark.parametrize("n", VOLUME_SIZES)
@pytest.mark.parametrize(("name", "args"), BLOCK_MODELS, ids=BLOCK_IDS)
def test_volume_array_is_volume_scalar_to_the_bit(name, args, n):
    model = getattr(_engine.RtEos, name)(*args)
    p = pressures_for(n, n)
    expected = np.array([model.volume_scalar(float(x)) for x in p])
    np.testing.assert_array_equal(bits(model.volume_array(p)), bits(expected))
    # Any shape and strides read the same elements.
    np.testing.assert_array_equal(bits(model.volume_array(p[::-1])), bits(expected[::-1]))


def scalar_error(fn, value):
    with pytest.raises(Exception) as excinfo:
        fn(value)
    return excinfo.value


@pytest.mark.parametrize("n", [300, 511, 512, 1500])
@pytest.mark.parametrize("bad", [math.nan, -1e6])
def test_volume_array_raises_the_first_failing_elements_error(n, bad):
    # A failing element inside a block sends that block element by element:
    # the error is the scalar one of the first failing element.
    model = _engine.RtEos.bm3(V0, 160.0, 4.0)
    p = pressures_for(n, 1)
    p[n - 7] = bad
    p[n - 3] = math.inf
    expected = scalar_error(model.volume_scalar, bad)
    with pytest.raises(type(expected)) as excinfo:
        model.volume_array(p)
    assert str(excinfo.value) == str(expected)
    assert excinfo.value.code == expected.code


def mgo_debye():
    rt = _engine.RtEos.bm3(1.1248, 160.0, 4.0)
    return _engine.ThermalEos.mie_gruneisen_debye(rt, 300.0, 773.0, 1.5, 1.5, 2.0)


@pytest.mark.parametrize("n", [2047, 2048])
@pytest.mark.parametrize("quantity", ["pressure", "thermal_energy", "thermal_entropy", "thermal_pressure"])
def test_thermal_array_is_scalar_to_the_bit(quantity, n):
    model = mgo_debye()
    rng = np.random.default_rng(n)
    v = rng.uniform(0.6, 1.2, n)
    t = np.exp(rng.uniform(math.log(5.0), math.log(6000.0), n))  # theta/T from about 0.1 to 250
    expected = np.array([model.evaluate_scalar(quantity, float(a), float(b)) for a, b in zip(v, t)])
    np.testing.assert_array_equal(bits(model.evaluate_array(quantity, v, t)), bits(expected))


@pytest.mark.parametrize("n", [200, 2048])
def test_thermal_volume_and_temperature_arrays_are_scalar_to_the_bit(n):
    model = mgo_debye()
    rng = np.random.default_rng(5)
    v = rng.uniform(0.9, 1.15, n)
    t = rng.uniform(300.0, 2500.0, n)
    p = model.evaluate_array("pressure", v, t)
    m = 50  # the scalar searches are slow: compare a sample, the array path runs on all of them
    volumes = model.evaluate_array("volume", p, t)
    temperatures = model.evaluate_array("temperature", p, v)
    idx = np.linspace(0, n - 1, m).astype(int)
    np.testing.assert_array_equal(
        bits(volumes[idx]), bits([model.evaluate_scalar("volume", float(p[i]), float(t[i])) for i in idx]))
    np.testing.assert_array_equal(
        bits(temperatures[idx]), bits([model.evaluate_scalar("temperature", float(p[i]), float(v[i])) for i in idx]))
    np.testing.assert_allclose(volumes, v, rtol=1e-9)
    np.testing.assert_allclose(temperatures, t, rtol=1e-7)


# ---------------------------------------------------------------------------
# Against an independent Debye function.

mpmath = pytest.importorskip("mpmath")
R = 8.31446261815324


def debye_3(x):
    """D3(x) = 3/x^3 * integral_0^x t^3/(e^t - 1) dt, to 30 digits."""
    with mpmath.workdps(30):
        x = mpmath.mpf(x)
        integral = mpmath.quad(lambda t: t**3 / mpmath.expm1(t) if t != 0 else mpmath.mpf(0), [0, x / 4, x])
        return 3 * integral / x**3


# theta/T across the series (< 0.001), quadrature and asymptotic (> 150) branches.
RATIOS = [1e-4, 0.0015, 0.02, 0.3, 1.0, 2.577, 5.0, 7.7, 15.0, 42.0, 99.0, 149.5, 180.0]


@pytest.mark.parametrize("ratio", RATIOS)
def test_thermal_energy_against_mpmath(ratio):
    model = mgo_debye()
    v = 1.05
    theta = model.evaluate_scalar("characteristic_temperature", v, 300.0)
    t = theta / ratio
    expected = float(t * 3.0 * 2.0 * R * debye_3(theta / t))
    assert model.evaluate_scalar("thermal_energy", v, t) == pytest.approx(expected, rel=1e-10, abs=0.0)


@pytest.mark.parametrize("temperature", [50.0, 150.0, 1000.0, 2000.0, 4000.0])
@pytest.mark.parametrize("v", [0.7, 1.0, 1.1248, 1.2])
def test_thermal_pressure_against_mpmath(v, temperature):
    model = mgo_debye()
    theta = model.evaluate_scalar("characteristic_temperature", v, temperature)
    gamma = model.evaluate_scalar("gruneisen_parameter", v, temperature)
    cv = 3.0 * 2.0 * R
    with mpmath.workdps(30):
        energy = lambda tt: tt * cv * debye_3(theta / tt)  # noqa: E731
        expected = float(gamma * (energy(temperature) - energy(300.0)) / v / 10000.0)
    got = model.evaluate_scalar("thermal_pressure", v, temperature)
    assert got == pytest.approx(expected, rel=1e-10, abs=0.0)
