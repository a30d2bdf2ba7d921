"""Units of the public layer: volumes in cm3/mol (or A3 per cell with Z), converted
to the engine's J/bar per mole by the package.

MgO's Mie-Grueneisen-Debye thermal pressure and expansivity are checked against
a hand computation in cm3/mol, from the Debye energy and heat capacity
(n = 2 atoms per formula unit, R the gas constant, u = theta0/T):

    E_th(T) = 3 n R T D3(u),   D3(u) = 3/u^3 int_0^u x^3/(e^x - 1) dx
    C_V(T)  = 3 n R (4 D3(u) - 3u/(e^u - 1))
    P(V0, T) = gamma0 (E_th(T) - E_th(Tr)) / V0          (J/cm3 = MPa)
    alpha(V0, Tr) = gamma0 C_V(Tr) / (V0 K0)             (K_T(V0, Tr) = K0)
"""

import math

import numpy as np
import pytest
from scipy.integrate import quad

import quorvel
from quorvel import _engine
from quorvel._units import CM3_PER_MOL_PER_A3, VolumeUnit

R = 8.31446261815324
MGO = dict(v0=11.248, k0=160.0, k0_prime=4.0)
THERMAL = dict(theta0=773.0, gamma0=1.5, q=1.5, n=2.0)
MGO_CELL_A3 = 11.248 / CM3_PER_MOL_PER_A3 * 4  # Z = 4 formula units per cell


def debye3(u):
    return 3.0 / u**3 * quad(lambda x: x**3 / math.expm1(x), 0.0, u, epsabs=0, epsrel=1e-13)[0]


def energy(t):
    return 3.0 * 2.0 * R * t * debye3(773.0 / t)


def heat_capacity(t):
    u = 773.0 / t
    return 3.0 * 2.0 * R * (4.0 * debye3(u) - 3.0 * u / math.expm1(u))


def mgo(**unit):
    v0 = MGO_CELL_A3 if unit else MGO["v0"]
    iso = quorvel.BM3(v0, MGO["k0"], MGO["k0_prime"], **unit)
    return quorvel.MieGruneisenDebye(iso, 300.0, **THERMAL)


def test_mgo_thermal_pressure_and_expansivity_by_hand_in_cm3_per_mol():
    eos = mgo()
    p_hand = 1.5 * (energy(2000.0) - energy(300.0)) / 11.248 / 1000.0  # GPa
    assert eos.pressure(11.248, 2000.0) == pytest.approx(p_hand, rel=1e-9)
    assert eos.thermal_pressure_increment(11.248, 2000.0) == pytest.approx(p_hand, rel=1e-9)
    alpha_hand = 1.5 * heat_capacity(300.0) / (11.248 * 160.0) / 1000.0  # 1/K
    assert eos.thermal_expansivity(11.248, 300.0) == pytest.approx(alpha_hand, rel=1e-6)
    assert eos.heat_capacity_v(11.248, 300.0) == pytest.approx(heat_capacity(300.0), rel=1e-9)
    assert 10.0 < p_hand < 12.0 and 3.0e-5 < alpha_hand < 3.2e-5  # alpha K_T ~ 6.5 MPa/K for MgO


def test_engine_volumes_given_in_cm3_per_mol_would_give_a_tenth_of_the_thermal_pressure():
    # The pitfall the package removes: the engine reads V0 as J/bar per mole.
    naive = _engine.ThermalEos.mie_gruneisen_debye(_engine.RtEos.bm3(11.248, 160.0, 4.0), 300.0, **THERMAL)
    public = mgo().pressure(11.248, 2000.0)
    assert naive.evaluate_scalar("pressure", 11.248, 2000.0) == pytest.approx(public / 10.0, rel=1e-12)


def test_cell_volumes_with_z_give_the_molar_results():
    molar, cell = mgo(), mgo(volume_unit="A3", z=4)
    v_cell = np.array([MGO_CELL_A3, 70.0, 65.0])
    v_molar = v_cell * CM3_PER_MOL_PER_A3 / 4
    temperatures = np.array([300.0, 1500.0, 2500.0])
    assert np.allclose(cell.pressure(v_cell, temperatures), molar.pressure(v_molar, temperatures), rtol=1e-12)
    assert np.allclose(cell.thermal_expansivity(v_cell, temperatures),
                       molar.thermal_expansivity(v_molar, temperatures), rtol=1e-9)
    assert np.allclose(cell.volume(40.0, temperatures) * CM3_PER_MOL_PER_A3 / 4, molar.volume(40.0, temperatures),
                       rtol=1e-12)
    assert cell.thermal_energy(70.0, 2000.0) == pytest.approx(molar.thermal_energy(70.0 * CM3_PER_MOL_PER_A3 / 4, 2000.0))


def test_isothermal_models_depend_on_v_over_v0_only():
    molar = quorvel.BM3(**MGO)
    cell = quorvel.BM3(MGO_CELL_A3, 160.0, 4.0, volume_unit="A3")
    assert cell.pressure(MGO_CELL_A3 * 0.9) == pytest.approx(molar.pressure(11.248 * 0.9), rel=1e-14)


@pytest.mark.parametrize(
    "name, z, factor",
    [("cm3/mol", None, 1.0), ("A3", 4, 0.602214076 / 4), ("a3", 1, 0.602214076), ("cm3", None, 1.0)],
)
def test_volume_unit_factors(name, z, factor):
    unit = VolumeUnit.parse(name, z)
    assert unit.cm3_per_mol_factor() == pytest.approx(factor, rel=1e-15)
    assert unit.engine_divisor() == pytest.approx(10.0 / factor, rel=1e-15)
