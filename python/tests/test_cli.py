"""The command line, run as a subprocess (python -m quorvel) on the shipped data and
on each kind of bad input: exit 2 with one line on stderr and nothing written."""

import json
import os
import pathlib
import shutil
import subprocess
import sys

import pytest

import quorvel
from quorvel import _backend

ROOT = pathlib.Path(__file__).resolve().parents[2]
QUARTZ = "data/quartz_pv_angel1997.csv"
MGO = "data/mgo_pvt_dewaele2000.csv"
MGO_ARGS = ["--eos", "bm3", "--thermal", "mie_gruneisen_debye", "--volume-unit", "A3", "--z", "4",
            "--param", "v0=74.698", "--param", "k0=160", "--param", "k0_prime=4", "--param", "theta0=773",
            "--param", "gamma0=1.5", "--param", "q=1.5", "--param", "n=2", "--fix", "v0", "--weights", "pvt"]
needs_fit = pytest.mark.skipif(not _backend.fitting_available(), reason="no fitting backend")


def run(*args, cwd=ROOT):
    env = dict(os.environ, MPLBACKEND="Agg")
    return subprocess.run([sys.executable, "-m", "quorvel", *map(str, args)], cwd=cwd, env=env,
                          capture_output=True, text=True, timeout=300)


def assert_bad_input(proc, *fragments):
    assert proc.returncode == 2, proc.stderr
    lines = proc.stderr.splitlines()
    assert len(lines) == 1 and lines[0].startswith("quorvel: error: "), proc.stderr
    for fragment in fragments:
        assert fragment in lines[0], lines[0]
    assert proc.stdout == ""


@pytest.mark.parametrize("command", [[], ["fit"], ["eval"]])
def test_help_is_complete(command):
    proc = run(*command, "--help")
    assert proc.returncode == 0
    assert "usage: quorvel" in proc.stdout
    if command:
        assert "examples:" in proc.stdout and "--eos" in proc.stdout and "--param" in proc.stdout
    if command == ["fit"]:
        for option in ("--thermal", "--fix", "--weights", "--loss", "--f-scale", "--out", "--skip-invalid"):
            assert option in proc.stdout


def test_console_script_is_installed():
    script = shutil.which("quorvel", path=str(pathlib.Path(sys.executable).parent))
    if script is None:
        pytest.skip("the package is not installed with its console script in this environment")
    proc = subprocess.run([script, "--help"], capture_output=True, text=True, timeout=60)
    assert proc.returncode == 0 and "usage: quorvel" in proc.stdout


def test_eval_prints_a_table():
    proc = run("eval", "--eos", "bm3", "--param", "v0=11.248", "--param", "k0=160", "--param", "k0_prime=4",
               "--pressure", "0:100:11")
    assert proc.returncode == 0, proc.stderr
    lines = proc.stdout.splitlines()
    assert lines[0] == "BM3(v0=11.248, k0=160.0, k0_prime=4.0)"
    rows = [list(map(float, line.split())) for line in lines[2:]]
    assert len(rows) == 11 and rows[0][:2] == [0.0, 11.248]
    eos = quorvel.BM3(11.248, 160.0, 4.0)
    assert rows[5][1] == pytest.approx(eos.volume(50.0), rel=1e-5)


def test_eval_thermal_table():
    proc = run("eval", "--eos", "bm3", "--thermal", "mie_gruneisen_debye", "--param", "v0=11.248",
               "--param", "k0=160", "--param", "k0_prime=4", "--param", "theta0=773", "--param", "gamma0=1.5",
               "--param", "q=1.5", "--param", "n=2", "--volume", "11.248", "--temperature", "300,2000")
    assert proc.returncode == 0, proc.stderr
    rows = [list(map(float, line.split())) for line in proc.stdout.splitlines()[2:]]
    assert [r[0] for r in rows] == [300.0, 2000.0] and rows[0][1] == 0.0
    assert rows[1][1] == pytest.approx(10.793, abs=1e-3)  # thermal pressure of MgO at V0, 2000 K


@needs_fit
def test_fit_quartz_writes_report_json_and_plots(tmp_path):
    out = tmp_path / "quartz"
    proc = run("fit", QUARTZ, "--eos", "bm3", "--volume-unit", "A3", "--weights", "p", "--out", out)
    assert proc.returncode == 0, proc.stderr
    names = sorted(p.name for p in out.iterdir())
    expected = ["fit.json", "report.txt"]
    if _has_matplotlib():
        expected += ["ellipse_K0_K0_prime.png", "ff.png", "pv.png"]
    assert names == sorted(expected)
    assert (out / "report.txt").read_text() == proc.stdout
    # The report's numbers are those of the library call.
    data = quorvel.read_data(ROOT / QUARTZ)
    start = quorvel.BM3(*_cli_guess(data), volume_unit="A3")
    result = quorvel.fit(data, start, weights="p")
    for label, value, esd in zip(result.labels, result.values, result.standard_errors):
        assert f"{label} " in proc.stdout and quorvel.format_esd(value, esd) in proc.stdout
    saved = json.loads((out / "fit.json").read_text())
    assert saved["parameters"]["K0"]["value"] == pytest.approx(result["k0"].value, rel=1e-6)
    assert saved["chi2_w"] == pytest.approx(result.chi2_w, rel=1e-6)


def _cli_guess(data):
    from quorvel.cli import _guess

    guess = _guess(data, quorvel.BM3)
    return guess["v0"], guess["k0"], guess["k0_prime"]


def _has_matplotlib():
    try:
        import matplotlib  # noqa: F401
    except ImportError:
        return False
    return True


@needs_fit
def test_fit_mgo_needs_an_explicit_choice_about_zero_sigma(tmp_path):
    out = tmp_path / "mgo"
    proc = run("fit", MGO, *MGO_ARGS, "--out", out)
    assert_bad_input(proc, f"{MGO}:55: column sigma_P: uncertainty must be positive", "--skip-invalid")
    assert not out.exists()

    proc = run("fit", MGO, *MGO_ARGS, "--skip-invalid", "--out", out)
    assert proc.returncode == 0, proc.stderr
    assert "quorvel: warning: data/mgo_pvt_dewaele2000.csv:6: ignoring unknown column 'a_Pt'" in proc.stderr
    assert "skipped line 55: sigma_P = 0" in proc.stdout and "skipped line 57: sigma_P = 0" in proc.stdout
    assert "MieGruneisenDebye over BM3" in proc.stdout and "59 points" in proc.stdout
    assert (out / "report.txt").exists() and (out / "fit.json").exists()
    saved = json.loads((out / "fit.json").read_text())
    assert [row["line"] for row in saved["data"]["skipped"]] == [55, 57]
    assert saved["refined"] == ["K0", "K0_prime", "gamma0", "q"]


BAD_FILES = {
    "empty": ("", "the file is empty"),
    "no-header": ("1.0,10.0\n2.0,9.5\n", ":1: no header"),
    "no-V": ("P,sigma_P\n1.0,0.1\n", ":1: missing column V"),
    "text-cell": ("P,V\n0,11.2\n1.0,abc\n2.0,10.9\n3.0,10.8\n", ":3: column V: 'abc' is not a number"),
    "nan-cell": ("P,V\n0,11.2\nnan,11.0\n2.0,10.9\n3.0,10.8\n", ":3: column P: 'nan' is not a finite number"),
    "negative-sigma": ("P,V,sigma_P\n0,11.2,0.1\n1,11.0,-0.1\n", ":3: column sigma_P: uncertainty must be positive"),
    "too-few-points": ("P,V\n0,11.248\n1,11.18\n", "2 data points cannot determine 3 refined parameters"),
}


@needs_fit
@pytest.mark.parametrize("case", list(BAD_FILES))
def test_bad_files_exit_2_with_one_line_and_write_nothing(tmp_path, case):
    text, message = BAD_FILES[case]
    path = tmp_path / f"{case}.csv"
    path.write_text(text)
    out = tmp_path / "out"
    proc = run("fit", path, "--eos", "bm3", "--param", "v0=11.248", "--param", "k0=160", "--param",
               "k0_prime=4", "--out", out)
    assert_bad_input(proc, message)
    if case != "too-few-points":
        assert str(path) in proc.stderr
    assert not out.exists()


@needs_fit
@pytest.mark.parametrize(
    "args, message",
    [
        (["--eos", "bm5"], "unknown isothermal model 'bm5'"),
        (["--eos", "bm3", "--thermal", "debye"], "unknown thermal model 'debye'"),
        (["--eos", "bm3", "--param", "k9=1"], "unknown parameter 'k9' for BM3"),
        (["--eos", "bm3", "--param", "k0"], "--param expects NAME=VALUE"),
        (["--eos", "bm3", "--fix", "k0=-1"], "K0: must be positive and finite"),
        (["--eos", "morse3", "--fix", "k0_prime=1"], "Morse3 requires K0_prime != 1"),
        (["--eos", "bm3", "--refine", "theta0"], "unknown parameter 'theta0' for BM3"),
        (["--eos", "bm3", "--weights", "pvt"], "weights 'pvt' need a thermal model"),
        (["--eos", "bm3", "--weights", "xyz"], "argument --weights: invalid choice"),
        (["--eos", "bm3", "--thermal", "mie_gruneisen_debye", "--volume-unit", "A3", "--z", "3"],
         "missing --param for MieGruneisenDebye: theta0=..., gamma0=..., q=..., n=..."),
        (["--eos", "bm3", "--volume-unit", "A3", "--thermal", "mie_gruneisen_debye", "--param", "theta0=773",
          "--param", "gamma0=1.5", "--param", "q=1.5", "--param", "n=2"], "thermal models need molar volumes"),
        ([], "the following arguments are required: --eos"),
    ],
)
def test_bad_requests_exit_2_with_one_line(tmp_path, args, message):
    out = tmp_path / "out"
    proc = run("fit", QUARTZ, *args, "--out", out)
    assert_bad_input(proc, message)
    assert not out.exists()


def test_missing_data_file(tmp_path):
    proc = run("fit", tmp_path / "absent.csv", "--eos", "bm3")
    assert_bad_input(proc, "absent.csv: cannot read the file")


@needs_fit
def test_fit_that_does_not_converge_exits_1(tmp_path):
    out = tmp_path / "out"
    proc = run("fit", QUARTZ, "--eos", "bm3", "--volume-unit", "A3", "--max-nfev", "1", "--out", out)
    assert proc.returncode == 1, proc.stderr
    assert "NO - the fit did not converge" in proc.stdout
    assert (out / "report.txt").exists()


def test_module_and_unknown_command():
    proc = run("frobnicate")
    assert_bad_input(proc, "invalid choice: 'frobnicate'")
