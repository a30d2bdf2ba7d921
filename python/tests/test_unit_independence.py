"""Volume searches give the same answer in any unit of volume and pressure.

The isothermal models depend on V/V0 only, so MgO in SI units (m3/mol, Pa)
must invert exactly as in cm3/mol and GPa: the volume found at 1e5 to 1e12 Pa
is 1e-6 times the one found at 1e-4 to 1e3 GPa, to the search's own accuracy.
The thermal models have fixed units (GPa, J/bar per mole, K): P V 10000 must
be an energy in J/mol, so a model cannot be rewritten in SI units without
changing what it means. What carries over to them is the range: the same
pressures, written in GPa, invert at low, room and high temperature, through
the same volume search.
"""

import numpy as np
import pytest

from quorvel._engine import RtEos, ThermalEos

PASCALS = [1e5, 3e6, 1e8, 2.5e9, 1e10, 4e10, 1e11, 3e11, 1e12]
SI_MODELS = [("bm3", (4.0,)), ("vinet", (4.0,)), ("natural_strain3", (4.0,)), ("morse3", (4.0,)),
             ("rydberg_stacey", (4.0, 2.5))]


@pytest.mark.parametrize("name, extra", SI_MODELS, ids=[m[0] for m in SI_MODELS])
@pytest.mark.parametrize("pascals", PASCALS)
def test_si_units_invert_like_gpa(name, extra, pascals):
    si = getattr(RtEos, name)(1.1248e-5, 1.6e11, *extra)
    gpa = getattr(RtEos, name)(11.248, 160.0, *extra)
    v_si = si.volume_scalar(pascals)
    v_gpa = gpa.volume_scalar(pascals * 1e-9)
    assert si.pressure_scalar(v_si) == pytest.approx(pascals, rel=1e-8)
    assert v_si == pytest.approx(v_gpa * 1e-6, rel=1e-10)


def test_reported_failures_now_invert():
    bm3 = RtEos.bm3(1.1248e-5, 1.6e11, 4.0)
    v = bm3.volume_scalar(1e8)
    assert bm3.pressure_scalar(v) == pytest.approx(1e8, rel=1e-10)
    vinet = RtEos.vinet(11.248, 160, 4)
    v = vinet.volume_scalar(1e10)
    assert vinet.pressure_scalar(v) == pytest.approx(1e10, rel=1e-8)


def test_results_that_succeeded_before_are_unchanged():
    # In GPa and cm3/mol the search never needed more than its first
    # bisection; these volumes are the ones it has always returned.
    model = RtEos.bm3(11.248, 160.0, 4.0)
    assert model.volume_scalar(10.0).hex() == model.volume_array(np.array([10.0]))[0].hex()
    assert model.pressure_scalar(model.volume_scalar(10.0)) == pytest.approx(10.0, rel=1e-12)


THERMAL = [
    ("mie_gruneisen_debye", (300.0, 773.0, 1.5, 1.5, 2.0)),
    ("mie_gruneisen_einstein", (300.0, 773.0, 1.5, 1.5, 2.0)),
    ("asymptotic_power_law_mie_gruneisen_debye", (300.0, 773.0, 1.5, 0.4, 2.5, 2.0)),
]


@pytest.mark.parametrize("factory, args", THERMAL, ids=[t[0] for t in THERMAL])
@pytest.mark.parametrize("temperature", [1.0, 300.0, 2000.0])
def test_thermal_volume_inverts_over_the_range(factory, args, temperature):
    model = getattr(ThermalEos, factory)(RtEos.bm3(1.1248, 160.0, 4.0), *args)  # MgO, J/bar
    for pascals in PASCALS:
        gpa = pascals * 1e-9
        v = model.evaluate_scalar("volume", gpa, temperature)
        assert abs(model.evaluate_scalar("pressure", v, temperature) - gpa) <= 1e-8 * max(gpa, 1.0)
        assert model.volume_with_dac_confinement_scalar(gpa, temperature, 0.0) == v
