"""The type stubs: in step with the module, fully typed, shipped, and true."""

import importlib.resources
import pathlib
import re
import runpy
import subprocess
import sys
import types

import numpy as np
import pytest

from quorvel import _engine

ROOT = pathlib.Path(__file__).resolve().parents[2]
STUB = ROOT / "python" / "quorvel" / "_engine.pyi"


@pytest.fixture(scope="module")
def stubs():
    """scripts/engine_stubs.py, loaded as a module."""
    pytest.importorskip("nanobind.stubgen")
    return types.SimpleNamespace(**runpy.run_path(str(ROOT / "scripts" / "engine_stubs.py")))


@pytest.fixture(scope="module")
def raw(stubs):
    return stubs.raw_stub(_engine)


def test_stub_is_in_step_with_the_module(stubs, raw):
    found = stubs.differences(STUB.read_text(encoding="utf-8"), raw)
    assert not found, "run scripts/engine_stubs.py:\n" + "\n".join(found)


def test_regenerated_stub_is_in_step_and_typed(stubs, raw):
    assert stubs.differences(stubs.typed_stub(raw), raw) == []


SAMPLE = '''\
class RtEos:
    """doc"""

    @staticmethod
    def bm2(v0, k0): ...

    def pressure_scalar(self, volume): ...
'''


@pytest.mark.parametrize(
    ("stub", "reported"),
    [
        # a member the module lost
        (SAMPLE.replace("def bm2(v0, k0)", "def bm2(v0: float, k0: float) -> RtEos")
         .replace("def pressure_scalar(self, volume)", "def pressure_scalar(self, volume: float) -> float")
         + "\n    def volume_scalar(self, pressure: float) -> float: ...\n",
         "+def RtEos.volume_scalar(self, pressure)"),
        # a renamed parameter
        (SAMPLE.replace("def bm2(v0, k0)", "def bm2(v0: float, k: float) -> RtEos")
         .replace("def pressure_scalar(self, volume)", "def pressure_scalar(self, volume: float) -> float"),
         "+@staticmethod def RtEos.bm2(v0, k)"),
        # a static method turned into an instance method
        (SAMPLE.replace("    @staticmethod\n", "").replace("def bm2(v0, k0)", "def bm2(v0: float, k0: float) -> RtEos")
         .replace("def pressure_scalar(self, volume)", "def pressure_scalar(self, volume: float) -> float"),
         "-@staticmethod def RtEos.bm2(v0, k0)"),
        # a missing type
        (SAMPLE.replace("def bm2(v0, k0)", "def bm2(v0: float, k0) -> RtEos")
         .replace("def pressure_scalar(self, volume)", "def pressure_scalar(self, volume: float) -> float"),
         "no type: parameter 'k0' of bm2"),
        (SAMPLE.replace("def bm2(v0, k0)", "def bm2(v0: float, k0: float) -> RtEos")
         .replace("def pressure_scalar(self, volume)", "def pressure_scalar(self, volume: float)"),
         "no type: return of pressure_scalar"),
        (SAMPLE.replace("def bm2(v0, k0)", "def bm2(v0: float, k0: float) -> RtEos")
         .replace("def pressure_scalar(self, volume)", "def pressure_scalar(self, volume: float) -> object"),
         "no type: return of pressure_scalar"),
    ],
    ids=["extra member", "renamed parameter", "lost decorator", "untyped parameter", "untyped return",
         "object return"],
)
def test_check_reports_departures(stubs, stub, reported):
    assert reported in stubs.differences(stub, SAMPLE)


def test_generator_names_what_its_tables_miss(stubs):
    with pytest.raises(SystemExit, match=r"parameter 'grid' of RtEos\.pressure_scalar"):
        stubs.typed_stub(SAMPLE.replace("(self, volume)", "(self, grid)"))


def test_stub_and_marker_ship_with_the_package():
    files = importlib.resources.files("quorvel")
    assert files.joinpath("_engine.pyi").is_file()
    assert files.joinpath("py.typed").is_file()


def test_annotated_types_hold_at_run_time():
    mgo = _engine.RtEos.bm3(11.248, 160.0, 4.0)
    einstein = _engine.ThermalEos.mie_gruneisen_einstein(mgo, 300.0, 600.0, 1.5, 1.0, 2.0)
    shock = _engine.HugoniotEos.linear_us_up(11.248, 3.58, 6.6, 1.37, 0.0)
    volumes = np.linspace(10.0, 11.0, 5)
    assert type(mgo) is _engine.RtEos and type(einstein) is _engine.ThermalEos
    assert type(shock) is _engine.HugoniotEos
    for value in (mgo.pressure_scalar(10.0), mgo.volume_scalar(10.0), einstein.evaluate_scalar("pressure", 10.0, 1000.0),
                  _engine.holzapfel_derivative_analytical(1.0, 0.9, 200.0, 160.0, 1.0, 2.0)):
        assert type(value) is float
    for array in (mgo.pressure_array(volumes), einstein.evaluate_array("pressure", volumes, volumes * 100.0)):
        assert type(array) is np.ndarray and array.dtype == np.float64


def test_package_passes_mypy_strict():
    pytest.importorskip("mypy")
    out = subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--cache-dir", "/dev/null", "--config-file", str(ROOT / "pyproject.toml"),
         str(ROOT / "python" / "quorvel")],
        capture_output=True, text=True, cwd=ROOT)
    assert out.returncode == 0, out.stdout + out.stderr


def test_callers_code_is_checked_against_the_stub(tmp_path):
    pytest.importorskip("mypy")
    caller = tmp_path / "caller.py"
    caller.write_text(
        "import numpy as np\n"
        "from quorvel._engine import RtEos, ThermalEos\n"
        "mgo = RtEos.bm3(v0=11.248, k0=160.0, k0_prime=4.0)\n"
        "reveal_type(mgo.pressure_scalar(10.0))\n"
        "reveal_type(mgo.pressure_array(np.ones(3)))\n"
        "reveal_type(ThermalEos.mie_gruneisen_einstein(mgo, 300.0, 600.0, 1.5, 1.0, 2.0))\n"
        "RtEos.bm3('11.248', 160.0, 4.0)\n"
        "mgo.pressure_scalar(volume=[10.0])\n")
    out = subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--cache-dir", "/dev/null", "--no-error-summary",
         "--hide-error-context", str(caller)],
        capture_output=True, text=True, cwd=tmp_path)
    # The exact spelling of revealed types varies between mypy and NumPy releases.
    expected = [
        r'note: Revealed type is "(builtins\.)?float"',
        r'note: Revealed type is "numpy\.ndarray\[.*numpy\.dtype\[numpy\.float64\]\]"',
        r'note: Revealed type is "quorvel\._engine\.ThermalEos"',
        r'error: Argument 1 to "bm3" of "RtEos" has incompatible type "str"; expected "float"',
        r'error: Argument "volume" to "pressure_scalar" of "RtEos" has incompatible type "list\[float\]"; '
        r'expected "float"',
    ]
    lines = [line.split(": ", 1)[1] for line in out.stdout.splitlines()]
    assert len(lines) == len(expected), out.stdout + out.stderr
    for line, pattern in zip(lines, expected):
        assert re.match(pattern, line), line


RAW_FITS = '''\
class LeastSquaresResult:
    @property
    def predicted_pressure(self) -> object:
        """Pressure predictions are present for end-to-end native EOS fits."""

    @property
    def nfev(self) -> int: ...

class ThermalEos:
    @staticmethod
    def multi_oscillator_gruneisen(rt_eos, tr, qe1o, beta=0.0, n=None): ...

def fit_rt_eos_native(model, parameter_names, initial, lower, upper, pressure, volume, pressure_sigma, volume_sigma=None, observation_cholesky=None, loss="linear", f_scale=1.0, max_nfev=None): ...
'''


def test_generator_types_the_fit_and_result_surface(stubs):
    typed = stubs.typed_stub(RAW_FITS)
    assert "    def predicted_pressure(self) -> NDArray[np.float64] | None:\n        \"\"\"Pressure" in typed
    assert "    def nfev(self) -> int: ...\n" in typed
    assert ("def fit_rt_eos_native(model: RtEos, parameter_names: Sequence[str], initial: NDArray[np.float64], "
            "lower: NDArray[np.float64], upper: NDArray[np.float64], pressure: NDArray[np.float64], "
            "volume: NDArray[np.float64], pressure_sigma: NDArray[np.float64], "
            "volume_sigma: NDArray[np.float64] | None = None, "
            "observation_cholesky: NDArray[np.float64] | None = None, loss: str = \"linear\", f_scale: float = 1.0, "
            "max_nfev: int | None = None) -> LeastSquaresResult: ...\n") in typed
    assert ("def multi_oscillator_gruneisen(rt_eos: RtEos, tr: float, qe1o: float, beta: float = 0.0, "
            "n: float | None = None) -> ThermalEos: ...\n") in typed
    assert stubs.differences(typed, RAW_FITS) == []
