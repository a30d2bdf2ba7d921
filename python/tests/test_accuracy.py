"""Accuracy of every closed form against a 50-digit evaluation.

Each isothermal pressure is written here again, straight from the published
form of its model, and evaluated with mpmath at the exact double inputs; the
bulk modulus reference is -V dP/dV of that pressure by mpmath's high-precision
differentiation, so it does not repeat any closed form of the module. The
points include the places where a formula has a removable singularity: volumes
within a few ulp of V0 (every pressure vanishes there), a Morse exponent
K0' - 1 or a Sun-Morse coefficient (n K0' + 1)/3 next to zero, Murnaghan and
Baonza K0' tending to zero, a vanishing Vinet or Rydberg-Stacey exponent, a
modified Tait f = K0'^2 + K0' - K0 K0'' and a second-order Murnaghan
K0'^2 - 2 K0 K0'' next to zero. Everywhere the module must agree to 1e-12
relative.
"""

import math

import mpmath
import pytest
from mpmath import mpf

from quorvel._engine import RtEos, ThermalEos

mpmath.mp.dps = 50
REL = 1e-12


def cbrt(x):
    return mpmath.cbrt(x)


def bm(order):
    def p(v, v0, k0, k0p=4.0, k0pp=0.0):
        f = ((v0 / v) ** (mpf(2) / 3) - 1) / 2
        poly = 1
        if order >= 3:
            poly += mpf(3) / 2 * (k0p - 4) * f
        if order == 4:
            q = (k0p - 3) * (k0p - 4) + k0 * k0pp + mpf(35) / 9
            poly += mpf(3) / 2 * q * f**2
        return 3 * k0 * f * (1 + 2 * f) ** (mpf(5) / 2) * poly
    return p


def natural(order):
    def p(v, v0, k0, k0p=2.0, k0pp=0.0):
        r = v0 / v
        fn = mpmath.log(r) / 3
        poly = fn
        if order >= 3:
            poly += mpf(3) / 2 * (k0p - 2) * fn**2
        if order == 4:
            qn = (k0p - 2) ** 2 + k0 * k0pp + k0p - 1
            poly += mpf(3) / 2 * qn * fn**3
        return 3 * k0 * r * poly
    return p


def vinet(v, v0, k0, k0p):
    x = cbrt(v / v0)
    return 3 * k0 * (1 - x) / x**2 * mpmath.exp(mpf(3) / 2 * (k0p - 1) * (1 - x))


def murnaghan(v, v0, k0, k0p):
    if k0p == 0:
        return k0 * mpmath.log(v0 / v)
    return k0 * mpmath.expm1(k0p * mpmath.log(v0 / v)) / k0p


def second_order_murnaghan(v, v0, k0, k0p, k0pp, p0):
    s = mpmath.sqrt(k0p**2 - 2 * k0 * k0pp)
    y = mpmath.expm1(s * mpmath.log(v0 / v))
    return 2 * k0 * y / ((2 + y) * s - k0p * y) + p0


def modified_tait(v, v0, k0, k0p, k0pp):
    a = (1 + k0p) / (1 + k0p + k0 * k0pp)
    b = k0p / k0 - k0pp / (1 + k0p)
    c = (1 + k0p + k0 * k0pp) / (k0p**2 + k0p - k0 * k0pp)
    t = 1 + (v / v0 - 1) / a
    return mpmath.expm1(-mpmath.log(t) / c) / b


def rydberg_stacey(v, v0, k0, k0p, kinf):
    x = cbrt(v / v0)
    e = mpf(3) / 2 * k0p - 3 * kinf + mpf(1) / 2
    return 3 * k0 * (1 - x) * x ** (-3 * kinf) * mpmath.exp(e * (1 - x))


def holzapfel(v, v0, k0, k0p, n, z):
    p_fg0 = mpf("1003.6") * (n * z / (10 * v0)) ** (mpf(5) / 3)
    c0 = -mpmath.log(3 * k0 / p_fg0)
    c2 = mpf(3) / 2 * (k0p - 3) - c0
    x = cbrt(v / v0)
    return 3 * k0 * (1 - x) / x**5 * mpmath.exp(c0 * (1 - x)) * (1 + c2 * x - c2 * x**2)


def morse3(v, v0, k0, k0p):
    a = k0p - 1
    x = cbrt(v / v0)
    u = a * (1 - x)
    return 3 * k0 / (a * x**2) * (mpmath.exp(2 * u) - mpmath.exp(u))


def sun_morse(n):
    # The model's power uses the double nearest 1/n.
    exponent = mpf(0.3333333333333333) if n == 3 else mpf(0.25)

    def p(v, v0, k0, k0p):
        a = (n * k0p + 1) / 3
        u = a * (1 - (v / v0) ** exponent)
        return n * k0 / a * (mpmath.exp(2 * u) - mpmath.exp(u))
    return p


def baonza(v, v0, k0, k0p):
    # B^(1/0.15) and P_sp cancel to about K0' relative: carry enough digits.
    with mpmath.extradps(int(max(0, -mpmath.log10(k0p)))):
        return _baonza(v, v0, k0, k0p)


def _baonza(v, v0, k0, k0p):
    beta = mpf(17) / 20
    p_sp = beta * k0 / k0p
    a = p_sp**beta / k0
    b = p_sp ** (1 - beta) - (1 - beta) * mpmath.log(v / v0) / a
    return b ** (1 / (1 - beta)) - p_sp


def density_polynomial_3(v, v0, rho0, c0, c1, c2, c3):
    rho = rho0 * v0 / v
    return c0 + c1 * rho + c2 * rho**2 + c3 * rho**3


# Near-singular parameters, as doubles.
TAIT_K0PP = (4.0**2 + 4.0) / 160.0 * (1 - 2e-12)   # f = K0'^2 + K0' - K0 K0'' next to zero
SOM_K0PP = 4.0**2 / (2 * 160.0) * (1 - 1e-12)     # q^2 = K0'^2 - 2 K0 K0'' next to zero
RS_KINF = (1.5 * 4.0 + 0.5) / 3.0                 # Rydberg-Stacey exponent e = 0 (to rounding)

# (factory, arguments, reference pressure)
CASES = [
    ("bm2", (11.248, 160.0), bm(2)),
    ("bm3", (11.248, 160.0, 4.0), bm(3)),
    ("bm3", (11.248, 160.0, -3.0), bm(3)),
    ("bm4", (11.248, 160.0, 4.0, -0.025), bm(4)),
    ("natural_strain2", (11.248, 160.0), natural(2)),
    ("natural_strain3", (11.248, 160.0, 4.0), natural(3)),
    ("natural_strain4", (11.248, 160.0, 4.0, -0.025), natural(4)),
    ("vinet", (11.248, 160.0, 4.0), vinet),
    ("vinet", (11.248, 160.0, 1.0), vinet),
    ("vinet", (11.248, 160.0, 1.0 + 1e-15), vinet),
    ("murnaghan", (11.248, 160.0, 4.0), murnaghan),
    ("murnaghan", (11.248, 160.0, 0.0), murnaghan),
    ("murnaghan", (11.248, 160.0, 1e-17), murnaghan),
    ("murnaghan", (11.248, 160.0, 1e-300), murnaghan),
    ("murnaghan", (11.248, 160.0, 5e-324), murnaghan),
    ("second_order_murnaghan", (11.248, 160.0, 4.0, -0.025, 1.5), second_order_murnaghan),
    # (its pressure has a pole where (2 + y) s = K0' y, near V = 0.6 V0 here)
    ("second_order_murnaghan", (11.248, 160.0, 4.0, SOM_K0PP, 0.0), second_order_murnaghan, 0.8),
    ("modified_tait", (11.248, 160.0, 4.0, -0.025), modified_tait),
    # (a = 0.2: its domain ends at V = 0.8 V0)
    ("modified_tait", (11.248, 160.0, 4.0, TAIT_K0PP), modified_tait, 0.85),
    ("rydberg_stacey", (11.248, 160.0, 4.0, 2.5), rydberg_stacey),
    ("rydberg_stacey", (11.248, 160.0, 4.0, RS_KINF), rydberg_stacey),
    ("holzapfel", (1.1248, 160.0, 4.0, 2.0, 10.0), holzapfel),
    ("morse3", (11.248, 160.0, 4.0), morse3),
    ("morse3", (11.248, 160.0, 1.0 + 1e-15), morse3),
    ("morse3", (11.248, 160.0, 1.0 + 4.5e-16), morse3),
    ("morse3", (11.248, 160.0, 1.0 - 1e-15), morse3),
    ("morse3", (11.248, 160.0, 1.0 + 1e-9), morse3),
    ("sun_morse3", (11.248, 160.0, 4.0), sun_morse(3)),
    ("sun_morse3", (11.248, 160.0, -1 / 3 + 1e-15), sun_morse(3)),
    ("sun_morse3", (11.248, 160.0, -1 / 3 - 1e-15), sun_morse(3)),
    ("sun_morse4", (11.248, 160.0, 4.0), sun_morse(4)),
    ("sun_morse4", (11.248, 160.0, -0.25 + 1e-15), sun_morse(4)),
    ("baonza", (11.248, 160.0, 4.0), baonza),
    ("baonza", (11.248, 160.0, 1e-9), baonza),
    ("baonza", (11.248, 160.0, 1e-300), baonza),
    ("density_polynomial_3", (11.248, 1.0, -210.0, 150.0, 50.0, 10.0), density_polynomial_3),
]

RATIOS = [0.55, 0.8, 0.95, 1 - 1e-4, 1 - 1e-7, 1 - 1e-10, 1 - 2**-50, 1.0, 1 + 2**-50, 1 + 1e-10,
          1 + 1e-7, 1 + 1e-4, 1.05, 1.15]


def case_id(case):
    name, args = case[:2]
    return f"{name}{args[1:]}"


def assert_close(got, ref, what):
    ref = float(ref) if not isinstance(ref, float) else ref
    if abs(ref) < 1e-30:  # zero, up to the reference's own 50-digit rounding
        assert abs(got) < 1e-30, what
    else:
        assert abs(got - ref) <= REL * abs(ref), f"{what}: {got!r} vs {ref!r}, rel {abs(got - ref) / abs(ref):.2e}"


@pytest.mark.parametrize("case", CASES, ids=[case_id(c) for c in CASES])
def test_pressure_and_bulk_modulus_against_50_digits(case):
    name, args, reference = case[:3]
    smallest = case[3] if len(case) > 3 else 0.0
    model = getattr(RtEos, name)(*args)
    v0 = args[0]
    exact = [mpf(a) for a in args]
    for ratio in (r for r in RATIOS if r >= smallest):
        v = v0 * ratio
        if name == "density_polynomial_3" and abs(ratio - 1) < 0.01:
            continue  # P(V0) = c0 + c1 + c2 + c3 = 0 is a true zero of the polynomial, not a removable singularity
        mv = mpf(v)
        p_ref = reference(mv, *exact)
        assert_close(model.pressure_scalar(v), p_ref, f"P at V/V0 = {ratio}")
        k_ref = -mv * mpmath.diff(lambda x: reference(x, *exact), mv)
        assert_close(model.bulk_modulus_scalar(v), k_ref, f"K at V/V0 = {ratio}")


@pytest.mark.parametrize("name, k0_prime, expected", [
    ("morse3", 1 + 1e-15, 64.68),
    ("morse3", 1 + 4.5e-16, 64.68),
    ("sun_morse3", -1 / 3 + 1e-15, 51.54),
    ("sun_morse4", -0.25 + 1e-15, 52.26),
])
def test_reported_cancellations(name, k0_prime, expected):
    model = getattr(RtEos, name)(11.248, 160.0, k0_prime)
    p = model.pressure_scalar(8.0)
    assert p == pytest.approx(expected, abs=0.005)
    # ... and the volume search finds the volume back.
    assert model.volume_scalar(p) == pytest.approx(8.0, rel=1e-12)


@pytest.mark.parametrize("k0pp", [SOM_K0PP, 4.0**2 / (2 * 160.0) * (1 - 1e-6), -0.025])
@pytest.mark.parametrize("pressure", [-3.0, 1e-6, 0.5, 25.0, 300.0])
def test_second_order_murnaghan_closed_form_inverse(k0pp, pressure):
    model = RtEos.second_order_murnaghan(11.248, 160.0, 4.0, k0pp, 0.0)
    k0, k0p = mpf(160.0), mpf(4.0)
    s = mpmath.sqrt(k0p**2 - 2 * k0 * mpf(k0pp))
    p = mpf(pressure)
    u1 = p * (k0p + s) / (2 * k0)
    u2 = p * (k0p - s) / (2 * k0)
    v_ref = mpf(11.248) * mpmath.exp(-(mpmath.log1p(u1) - mpmath.log1p(u2)) / s)
    assert_close(model.volume_scalar(pressure), v_ref, f"V at P = {pressure}")


# ---------------------------------------------------------------- thermal

def theta_integrated(v, v0, theta0, gamma0, q):
    ell = mpmath.log(v / v0)
    if q == 0:
        return theta0 * mpmath.exp(-gamma0 * ell)
    return theta0 * mpmath.exp(-gamma0 * mpmath.expm1(q * ell) / q)


def theta_asymptotic(v, v0, theta0, gamma0, a, b):
    ell = mpmath.log(v / v0)
    if b == 0:
        return theta0 * mpmath.exp(-gamma0 * ell)
    return theta0 * mpmath.exp(-gamma0 * (a * mpmath.expm1(b * ell) / b + (1 - a) * ell))


@pytest.mark.parametrize("q", [1.5, 0.0, 1e-17, 1e-300, 5e-324, -5e-324])
@pytest.mark.parametrize("factory", ["mie_gruneisen_debye", "mie_gruneisen_einstein"])
def test_characteristic_temperature_as_q_tends_to_zero(factory, q):
    v0 = 1.1248
    model = getattr(ThermalEos, factory)(RtEos.bm3(v0, 160.0, 4.0), 300.0, 773.0, 1.5, q, 2.0)
    for ratio in (0.5, 0.9, 1 - 1e-9, 1.0, 1.1):
        v = v0 * ratio
        ref = theta_integrated(mpf(v), mpf(v0), mpf(773.0), mpf(1.5), mpf(q))
        assert_close(model.evaluate_scalar("characteristic_temperature", v, 1000.0), ref, f"theta at {ratio}")


@pytest.mark.parametrize("b", [2.5, 0.0, 1e-17, 1e-300, 5e-324])
def test_asymptotic_characteristic_temperature_as_b_tends_to_zero(b):
    v0 = 1.1248
    model = ThermalEos.asymptotic_power_law_mie_gruneisen_debye(RtEos.bm3(v0, 160.0, 4.0), 300.0, 773.0, 1.5,
                                                                 0.4, b, 2.0)
    for ratio in (0.5, 0.9, 1 - 1e-9, 1.0, 1.1):
        v = v0 * ratio
        ref = theta_asymptotic(mpf(v), mpf(v0), mpf(773.0), mpf(1.5), mpf(0.4), mpf(b))
        assert_close(model.evaluate_scalar("characteristic_temperature", v, 1000.0), ref, f"theta at {ratio}")


def test_einstein_factory_signature_is_unchanged():
    # Guards the positional order the thermal tests above rely on.
    assert ThermalEos.mie_gruneisen_einstein.__doc__.startswith("mie_gruneisen_einstein(rt_eos, tr, theta0")
    assert math.isfinite(ThermalEos.mie_gruneisen_einstein(RtEos.bm3(1.0, 1.0, 4.0), 1, 1, 1, 1, 1)
                         .evaluate_scalar("pressure", 1.0, 300.0))


# ---------------------------------------------------------------- unevaluable models

@pytest.mark.parametrize("args, field", [
    ((1e300, 160.0, 4.0, 1.0, 1.0), "V0"),
    ((1e-300, 160.0, 4.0, 1.0, 1.0), "V0"),
    ((11.248, 1e308, 4.0, 1.0, 1.0), "K0"),
    ((1.1248, 5e-324, 4.0, 2.0, 10.0), "K0"),
])
def test_holzapfel_with_non_finite_coefficients_is_refused(args, field):
    from quorvel import errors

    with pytest.raises(errors.EosValidationError) as excinfo:
        RtEos.holzapfel(*args)
    assert excinfo.value.code == "eos.invalid_parameter"
    assert excinfo.value.field == field
    assert str(excinfo.value) == f"invalid parameter {field}: gives a non-finite Holzapfel coefficient c0"
