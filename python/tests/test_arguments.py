"""Float arguments of every factory, method and function, and class instantiation.

Every float argument accepts what float() accepts. A value that float()
refuses raises TypeError (OverflowError for an int beyond the float range)
whose message names the argument and whose __cause__ is the original error.
"""

import numpy as np
import pytest

from models import RT_MODELS
import thermal_catalogue
from quorvel import _engine
from quorvel._engine import HugoniotEos, RtEos, ThermalEos


class FloatRaises:
    def __init__(self, exc):
        self.exc = exc

    def __float__(self):
        raise self.exc


class Interrupt(BaseException):
    pass


def mgo():
    return RtEos.bm3(1.1248, 160.0, 4.0)


def holzapfel():
    return RtEos.holzapfel(1.1248, 160.0, 4.0, 2.0, 10.0)


def mie_gruneisen():
    return ThermalEos.mie_gruneisen_debye(mgo(), 300.0, 773.0, 1.5, 1.5, 2.0)


HUGONIOT_ARGS = (1.1248, 3.58, 6.6, 1.4, 0.0)


def named(function):
    """The argument names of a binding, read from its text signature."""
    inside = function.__doc__.split("(", 1)[1].rsplit(")", 1)[0]
    return [part.split("=")[0].strip() for part in inside.split(",") if part.strip() != "self"]


# (id, callable, valid keyword arguments, the float arguments among them)
def _cases():
    cases = [(f"RtEos.{name}", getattr(RtEos, name), dict(zip(named(getattr(RtEos, name)), args)), None)
             for name, args, _, _ in RT_MODELS]
    arrays = np.array([1.0, 1.1])
    cases += [
        ("pressure_scalar", mgo().pressure_scalar, {"volume": 1.0}, None),
        ("bulk_modulus_scalar", mgo().bulk_modulus_scalar, {"volume": 1.0}, None),
        ("volume_scalar", mgo().volume_scalar, {"pressure": 1.0}, None),
        ("bulk_modulus_derivative_scalar", holzapfel().bulk_modulus_derivative_scalar,
         {"volume": 1.0, "epsilon": 1e-4}, None),
        ("bulk_modulus_derivative_array", holzapfel().bulk_modulus_derivative_array,
         {"volumes": arrays, "epsilon": 1e-4}, ["epsilon"]),
        ("holzapfel_derivative_analytical", _engine.holzapfel_derivative_analytical,
         {"v0": 1.0, "volume": 1.0, "bulk_modulus": 160.0, "k0": 160.0, "c0": 1.0, "c2": 1.0}, None),
        ("linear_us_up", HugoniotEos.linear_us_up, dict(zip(["v0", "rho0", "c0", "s", "p0"], HUGONIOT_ARGS)), None),
        ("HugoniotEos.evaluate_scalar", HugoniotEos.linear_us_up(*HUGONIOT_ARGS).evaluate_scalar,
         {"quantity": "pressure", "value": 1.0}, ["value"]),
        ("mie_gruneisen_debye", ThermalEos.mie_gruneisen_debye,
         {"rt_eos": mgo(), "tr": 300.0, "theta0": 773.0, "gamma0": 1.5, "q": 1.5, "n": 2.0, "cvmax": 50.0},
         ["tr", "theta0", "gamma0", "q", "n", "cvmax"]),
        ("mie_gruneisen_einstein", ThermalEos.mie_gruneisen_einstein,
         {"rt_eos": mgo(), "tr": 300.0, "theta0": 773.0, "gamma0": 1.5, "q": 1.5, "n": 2.0},
         ["tr", "theta0", "gamma0", "q", "n"]),
        ("asymptotic_power_law_mie_gruneisen_debye", ThermalEos.asymptotic_power_law_mie_gruneisen_debye,
         {"rt_eos": mgo(), "tr": 300.0, "theta0": 773.0, "gamma0": 1.5, "a": 0.4, "b": 2.5, "n": 2.0},
         ["tr", "theta0", "gamma0", "a", "b", "n"]),
        ("ThermalEos.evaluate_scalar", mie_gruneisen().evaluate_scalar,
         {"quantity": "pressure", "first": 1.0, "second": 300.0}, ["first", "second"]),
        ("volume_with_dac_confinement_scalar", mie_gruneisen().volume_with_dac_confinement_scalar,
         {"cold_pressure": 1.0, "temperature": 300.0, "f_dac": 0.5}, None),
        ("volume_with_dac_confinement_array", mie_gruneisen().volume_with_dac_confinement_array,
         {"cold_pressures": arrays, "temperatures": arrays * 300, "f_dac": 0.5}, ["f_dac"]),
    ]
    # Every thermal factory of the catalogue, with all its float arguments.
    for code in thermal_catalogue.CODES:
        factory, (rt_factory, rt_args), args, extra, _ = thermal_catalogue.MODELS[code]
        function = getattr(ThermalEos, factory)
        kwargs = {"rt_eos": getattr(RtEos, rt_factory)(*rt_args), **dict(zip(named(function)[1:], args)), **extra}
        floats = [name for name, value in kwargs.items() if name != "rt_eos" and not isinstance(value, str)]
        cases.append((f"{factory}[{code}]", function, kwargs, floats))
    out = []
    for case_id, function, kwargs, floats in cases:
        for name in floats or list(kwargs):
            out.append(pytest.param(function, kwargs, name, id=f"{case_id}-{name}"))
    return out


CASES = _cases()
# Float arguments for which None means "not given", by function.
OPTIONAL_FLOATS = {"mie_gruneisen_debye": ("cvmax",), "multi_oscillator_gruneisen": ("n",), "sokolova2016": ("n",)}


def test_the_valid_calls_succeed():
    for param in CASES:
        function, kwargs, _ = param.values
        function(**kwargs)


@pytest.mark.parametrize("function, kwargs, name", CASES)
@pytest.mark.parametrize("bad, error, original", [
    ("1.0", TypeError, TypeError),
    (None, TypeError, TypeError),
    ([1.0], TypeError, TypeError),
    (10**400, OverflowError, OverflowError),
    (FloatRaises(ValueError("no float here")), TypeError, ValueError),
    (FloatRaises(ZeroDivisionError("division")), TypeError, ZeroDivisionError),
], ids=["str", "none", "list", "huge-int", "float-raises-value-error", "float-raises-arithmetic-error"])
def test_conversion_errors_name_the_argument(function, kwargs, name, bad, error, original):
    if bad is None and name in OPTIONAL_FLOATS.get(function.__name__, ()):
        pytest.skip(f"None means 'not given' for {name}")
    with pytest.raises(error) as excinfo:
        function(**{**kwargs, name: bad})
    assert type(excinfo.value) is error
    assert str(excinfo.value).startswith(f"argument '{name}' cannot be converted to float: ")
    cause = excinfo.value.__cause__
    assert type(cause) is original
    assert str(excinfo.value).endswith(str(cause))


def test_conversion_error_texts():
    with pytest.raises(OverflowError) as excinfo:
        RtEos.bm3(10**400, 160.0, 4.0)
    assert str(excinfo.value) == "argument 'v0' cannot be converted to float: int too large to convert to float"
    with pytest.raises(TypeError) as excinfo:
        RtEos.bm3(11.248, 160.0, k0_prime="4")
    assert str(excinfo.value) == "argument 'k0_prime' cannot be converted to float: must be real number, not str"


def test_the_first_bad_argument_is_reported():
    with pytest.raises(TypeError, match="argument 'k0'"):
        RtEos.bm3(11.248, "a", "b")


def test_interrupts_from_float_pass_through_unchanged():
    interrupt = Interrupt()
    with pytest.raises(Interrupt) as excinfo:
        RtEos.bm3(FloatRaises(interrupt), 160.0, 4.0)
    assert excinfo.value is interrupt


class Index:
    def __index__(self):
        return 11


class FloatSubclass(float):
    pass


@pytest.mark.parametrize("value", [11, True, Index(), FloatSubclass(11.0), np.float32(11.0), np.int64(11),
                                   np.float64(11.0), np.array(11.0)],
                         ids=["int", "bool", "index", "float-subclass", "float32", "int64", "float64", "0d-array"])
def test_everything_float_accepts_is_accepted(value):
    model = RtEos.bm2(value, 100.0)
    assert model.reference_volume == float(value)
    assert model.pressure_scalar(value) == 0.0


def test_cvmax_none_means_not_given():
    rt = mgo()
    a = ThermalEos.mie_gruneisen_debye(rt, 300.0, 773.0, 1.5, 1.5, 2.0, cvmax=None)
    b = ThermalEos.mie_gruneisen_debye(rt, 300.0, 773.0, 1.5, 1.5, 2.0)
    assert a.evaluate_scalar("pressure", 1.0, 2000.0) == b.evaluate_scalar("pressure", 1.0, 2000.0)


def test_structural_argument_errors_keep_the_binding_text():
    # Missing, unexpected or non-float-typed arguments are not float conversions.
    with pytest.raises(TypeError, match="incompatible function arguments"):
        RtEos.bm3(11.248, 160.0)
    with pytest.raises(TypeError, match="incompatible function arguments"):
        RtEos.bm2(v0=10.0, k=100.0)
    with pytest.raises(TypeError, match="incompatible function arguments"):
        ThermalEos.mie_gruneisen_einstein("not a model", 300.0, 773.0, 1.5, 1.5, 2.0)


# ---------------------------------------------------------------- instantiation

@pytest.mark.parametrize("cls", [RtEos, HugoniotEos, ThermalEos])
def test_classes_cannot_be_instantiated_from_python(cls):
    message = f"cannot create 'quorvel._engine.{cls.__name__}' instances"
    with pytest.raises(TypeError, match=message):
        cls()
    with pytest.raises(TypeError, match=message):
        cls.__new__(cls)
    with pytest.raises(TypeError):
        object.__new__(cls)


def test_objects_cannot_be_copied_into_half_built_instances():
    import copy

    model = mgo()
    with pytest.raises(TypeError):
        copy.copy(model)
