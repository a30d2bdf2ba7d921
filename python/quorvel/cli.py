"""The ``quorvel`` command line: ``quorvel fit`` and ``quorvel eval``.

Results go to stdout, diagnostics to stderr. Exit status: 0 on success, 1
when a fit ran but did not converge (the report says so) or failed
numerically (one line on stderr), 2 for bad input
(one line on stderr naming the file, line and column where there is one; no
traceback). With ``--out DIR``, nothing is written to DIR unless the run gets
as far as a report.
"""

from __future__ import annotations

import argparse
import os
import re
import shutil
import sys
import tempfile
import warnings
from collections.abc import Sequence
from typing import Any, NoReturn

import numpy as np

from quorvel import _backend
from quorvel._model import Param
from quorvel.data import Dataset, read_data
from quorvel.errors import QuorvelError
from quorvel.fitting import LOSSES, WEIGHTS, FitResult, fit
from quorvel.isothermal import ISOTHERMAL_MODELS, IsothermalEos
from quorvel.thermal import THERMAL_MODELS, ThermalEos

__all__ = ["main", "build_model"]

PROG = "quorvel"

FIT_EXAMPLE = """\
examples:
  quorvel fit data/quartz_pv_angel1997.csv --eos bm3 --volume-unit A3 --weights p --out out/quartz
  quorvel fit data/mgo_pvt_dewaele2000.csv --eos bm3 --thermal mie_gruneisen_debye \\
      --volume-unit A3 --z 4 --param v0=74.698 --param k0=160 --param k0_prime=4 \\
      --param theta0=773 --param gamma0=1.5 --param q=1.5 --param n=2 \\
      --fix v0 --weights pvt --skip-invalid --out out/mgo

Parameter names are the model's keywords (v0, k0, k0_prime, theta0, gamma0, ...)
or the engine's names (V0, K0, K0_prime, Tr); case does not matter when unambiguous.
Starting values of V0, K0 and K0' of an isothermal fit are estimated from the data
when not given. Weights: none (unit weights), p (1/sigma_P), pv (errors in P and
V), pvt (errors in P, V and T; thermal fits). Units: P in GPa, T in K, V in cm3/mol
or, with --volume-unit A3, in cubic angstroms per cell (give --z for thermal models).
"""

EVAL_EXAMPLE = """\
examples:
  quorvel eval --eos bm3 --param v0=11.248 --param k0=160 --param k0_prime=4 --pressure 0:100:11
  quorvel eval --eos bm3 --thermal mie_gruneisen_debye --param v0=11.248 --param k0=160 \\
      --param k0_prime=4 --param theta0=773 --param gamma0=1.5 --param q=1.5 --param n=2 \\
      --pressure 0:100:5 --temperature 300,2000

RANGE is START:STOP:COUNT (evenly spaced, both ends included), a comma-separated
list, or one number.
"""


class UsageError(Exception):
    """A command-line mistake: reported in one line, exit status 2."""


class _Parser(argparse.ArgumentParser):
    def error(self, message: str) -> NoReturn:
        raise UsageError(message)


def _parser() -> _Parser:
    parser = _Parser(
        prog=PROG,
        description="Evaluate and fit equations of state of solids at high pressure and temperature.",
        epilog="Run 'quorvel fit --help' or 'quorvel eval --help' for the options and examples.",
    )
    sub = parser.add_subparsers(dest="command", required=True, metavar="{fit,eval}", parser_class=_Parser)

    common = _Parser(add_help=False)
    common.add_argument("--eos", required=True, metavar="MODEL",
                        help="isothermal model: " + ", ".join(ISOTHERMAL_MODELS))
    common.add_argument("--thermal", metavar="MODEL",
                        help="thermal model over the isothermal one: " + ", ".join(THERMAL_MODELS))
    common.add_argument("--param", action="append", default=[], metavar="NAME=VALUE",
                        help="a model parameter (starting value for fits); repeat as needed")
    common.add_argument("--volume-unit", default="cm3/mol", choices=("cm3/mol", "A3"),
                        help="unit of all volumes (default cm3/mol; A3 = cubic angstroms per cell)")
    common.add_argument("--z", type=float, metavar="Z", help="formula units per cell, with --volume-unit A3")

    fit_cmd = sub.add_parser(
        "fit", parents=[common], help="fit a model to a P-V(-T) data file",
        description="Fit an EOS to a measurement file (CSV or whitespace-separated text whose header "
        "names the columns P, sigma_P, V, sigma_V, T, sigma_T in any order; '#' starts a comment line).",
        epilog=FIT_EXAMPLE, formatter_class=argparse.RawDescriptionHelpFormatter,
    )
    fit_cmd.add_argument("data", metavar="DATA", help="measurement file")
    fit_cmd.add_argument("--fix", action="append", default=[], metavar="NAME[=VALUE]",
                         help="hold a parameter fixed (at VALUE, or at its --param value); repeat as needed")
    fit_cmd.add_argument("--refine", action="append", default=[], metavar="NAME",
                         help="refine exactly these parameters (default: the model's usual set less --fix)")
    fit_cmd.add_argument("--weights", choices=WEIGHTS,
                         help="none, p (1/sigma_P), pv (errors in P and V), pvt (errors in P, V, T); "
                         "default p when the file has sigma_P")
    fit_cmd.add_argument("--loss", default="linear", choices=LOSSES, help="loss function (default linear)")
    fit_cmd.add_argument("--f-scale", type=float, default=1.0, metavar="X",
                         help="residual scale of a robust loss (default 1)")
    fit_cmd.add_argument("--skip-invalid", action="store_true",
                         help="leave out rows with zero or negative uncertainties (listed in the report) "
                         "instead of stopping")
    fit_cmd.add_argument("--max-nfev", type=int, metavar="N", help="budget of residual evaluations")
    fit_cmd.add_argument("--out", metavar="DIR", help="write report.txt, fit.json and PNG plots to DIR")
    fit_cmd.add_argument("--no-plots", action="store_true", help="with --out, write no plots")

    eval_cmd = sub.add_parser(
        "eval", parents=[common], help="print a table of a model's values",
        description="Evaluate a model on a grid of pressures (or volumes) and temperatures and print a table.",
        epilog=EVAL_EXAMPLE, formatter_class=argparse.RawDescriptionHelpFormatter,
    )
    grid = eval_cmd.add_mutually_exclusive_group(required=True)
    grid.add_argument("--pressure", metavar="RANGE", help="pressures, GPa")
    grid.add_argument("--volume", metavar="RANGE", help="volumes, in the volume unit")
    eval_cmd.add_argument("--temperature", metavar="RANGE", help="temperatures, K (thermal models; default Tr)")
    return parser


# -- parameters and models ---------------------------------------------------
def _number_or_text(text: str) -> float | str:
    try:
        return float(text)
    except ValueError:
        return text


def _pairs(items: Sequence[str], option: str, value_required: bool = True) -> list[tuple[str, str | None]]:
    out: list[tuple[str, str | None]] = []
    for item in items:
        name, sep, value = item.partition("=")
        name = name.strip()
        if not name or (value_required and not sep):
            raise UsageError(f"{option} expects NAME=VALUE, got {item!r}")
        out.append((name, value.strip() if sep else None))
    return out


def _model_class(name: str, table: dict[str, Any], what: str) -> Any:
    key = name.strip().lower().replace("-", "_")
    for factory, cls in table.items():
        if key in (factory, cls.__name__.lower()):
            return cls
    raise UsageError(f"unknown {what} model {name!r}; choose one of: {', '.join(table)}")


def _match(name: str, params: Sequence[Param]) -> Param | None:
    for p in params:
        if name == p.name or name == p.native:
            return p
    folded = [p for p in params if name.lower() in (p.name.lower(), (p.native or "").lower())]
    return folded[0] if len(folded) == 1 else None


def build_model(
    eos: str,
    thermal: str | None,
    params: dict[str, float | str],
    volume_unit: str = "cm3/mol",
    z: float | None = None,
) -> IsothermalEos | ThermalEos:
    """The model named on the command line, from ``NAME=VALUE`` parameters.

    Parameters
    ----------
    eos : str
        Isothermal model name ("bm3", "vinet", ... or the class name).
    thermal : str or None
        Thermal model name ("mie_gruneisen_debye", ...), or None.
    params : dict
        Parameter values by keyword or engine name; for a thermal model a
        name shared by both parts goes to the thermal one unless written
        ``isothermal.NAME``.
    volume_unit : {"cm3/mol", "A3"}
    z : float, optional

    Returns
    -------
    IsothermalEos or ThermalEos

    Raises
    ------
    UsageError
        Unknown model or parameter names, missing parameters.

    Examples
    --------
    >>> build_model("bm3", None, {"v0": 11.248, "K0": 160.0, "k0_prime": 4.0})
    BM3(v0=11.248, k0=160.0, k0_prime=4.0)
    """
    iso_cls = _model_class(eos, ISOTHERMAL_MODELS, "isothermal")
    th_cls = _model_class(thermal, THERMAL_MODELS, "thermal") if thermal else None
    iso_args: dict[str, Any] = {}
    th_args: dict[str, Any] = {}
    for name, value in params.items():
        target = None
        if name.startswith("isothermal.") or name.startswith("rt_eos."):
            param = _match(name.split(".", 1)[1], iso_cls._parameters)
            target = iso_args
        else:
            param = _match(name, th_cls._parameters) if th_cls is not None else None
            target = th_args
            if param is None:
                param = _match(name, iso_cls._parameters)
                target = iso_args
        if param is None:
            known = [p.name for p in iso_cls._parameters] + ([p.name for p in th_cls._parameters] if th_cls else [])
            model = iso_cls.__name__ + (f" with {th_cls.__name__}" if th_cls else "")
            raise UsageError(f"unknown parameter {name!r} for {model}; its parameters are: {', '.join(known)}")
        if param.native is not None and isinstance(value, str):
            raise UsageError(f"parameter {name!r} needs a number, got {value!r}")
        target[param.name] = value
    missing = [p.name for p in iso_cls._parameters if p.name not in iso_args]
    if missing:
        raise UsageError(f"missing --param for {iso_cls.__name__}: " + ", ".join(f"{m}=..." for m in missing))
    iso: IsothermalEos = iso_cls(**iso_args, volume_unit=volume_unit, z=z)
    if th_cls is None:
        return iso
    try:
        thermal_model: ThermalEos = th_cls(iso, **th_args)
        return thermal_model
    except TypeError as exc:
        text = str(exc)
        if "required keyword-only argument" in text:
            needed = re.findall(r"'(\w+)'", text.split(":", 1)[-1])
            raise UsageError(
                f"missing --param for {th_cls.__name__}: " + ", ".join(f"{n}=..." for n in needed)
            ) from None
        raise


def _guess(data: Dataset, cls: type[IsothermalEos]) -> dict[str, float]:
    """Rough starting values of V0, K0, K0' (and K0'') from the lowest-pressure points
    (of the coldest measurements, for P-V-T data)."""
    if data.temperature is not None:
        cold = data.temperature <= data.temperature.min() + 100.0
        if np.count_nonzero(cold) >= 3:
            data = Dataset(pressure=data.pressure[cold], volume=data.volume[cold])
    order = np.argsort(data.pressure)
    count = max(3, len(order) // 3)
    pick = order[:count]
    p, v = data.pressure[pick], data.volume[pick]
    if np.ptp(p) <= 0.0:
        return {}
    slope, intercept = np.polyfit(p, v, 1)
    guess: dict[str, float] = {}
    if intercept > 0 and slope < 0:
        guess = {"v0": float(intercept), "k0": float(-intercept / slope)}
    guess["k0_prime"] = 4.0
    if "k0" in guess:
        guess["k0_double_prime"] = -(4.0 * (4.0 - 7.0) + 143.0 / 9.0) / guess["k0"]
    names = {p.name for p in cls._parameters}
    return {k: val for k, val in guess.items() if k in names}


# -- ranges ------------------------------------------------------------------
def parse_range(text: str, option: str) -> np.ndarray:
    """Values of a RANGE option: START:STOP:COUNT, a comma list, or one number.

    Examples
    --------
    >>> parse_range("0:100:3", "--pressure")
    array([  0.,  50., 100.])
    """
    try:
        if ":" in text:
            start, stop, count = text.split(":")
            n = int(count)
            if n < 1:
                raise ValueError("COUNT must be at least 1")
            values = np.linspace(float(start), float(stop), n)
        else:
            values = np.array([float(x) for x in text.split(",")])
    except ValueError as exc:
        raise UsageError(f"{option} expects START:STOP:COUNT, a comma-separated list or a number, got {text!r} ({exc})") from None
    if not np.all(np.isfinite(values)):
        raise UsageError(f"{option} values must be finite, got {text!r}")
    return values


# -- commands ------------------------------------------------------------------
def _params(args: argparse.Namespace) -> dict[str, float | str]:
    return {name: _number_or_text(value or "") for name, value in _pairs(args.param, "--param")}


def _run_eval(args: argparse.Namespace) -> int:
    model = build_model(args.eos, args.thermal, _params(args), args.volume_unit, args.z)
    unit = model.volume_unit.label
    rows: list[list[float]] = []
    if isinstance(model, IsothermalEos):
        if args.temperature:
            raise UsageError("--temperature needs a thermal model (--thermal)")
        if args.pressure is not None:
            p = parse_range(args.pressure, "--pressure")
            v = np.asarray(model.volume(p), dtype=float)
        else:
            v = parse_range(args.volume, "--volume")
            p = np.asarray(model.pressure(v), dtype=float)
        k = np.asarray(model.bulk_modulus(v), dtype=float)
        kp = np.asarray(model.bulk_modulus_derivative(v), dtype=float)
        header = ["P (GPa)", f"V ({unit})", "V/V0", "K (GPa)", "K'"]
        rows = [list(r) for r in zip(p, v, v / float(model.v0), k, kp)]
    else:
        temps = parse_range(args.temperature, "--temperature") if args.temperature else np.array([model.tr])
        header = ["T (K)", "P (GPa)", f"V ({unit})", "K_T (GPa)", "alpha (1e-5/K)"]
        for t in temps:
            if args.pressure is not None:
                p = parse_range(args.pressure, "--pressure")
                v = np.asarray(model.volume(p, t), dtype=float)
            else:
                v = parse_range(args.volume, "--volume")
                p = np.asarray(model.pressure(v, t), dtype=float)
            k = np.asarray(model.bulk_modulus(v, t), dtype=float)
            alpha = np.asarray(model.thermal_expansivity(v, t), dtype=float) * 1e5
            rows += [[float(t), *r] for r in zip(p, v, k, alpha)]
    print(repr(model))
    widths = [max(12, len(h)) for h in header]
    print("  ".join(h.rjust(w) for h, w in zip(header, widths)))
    for row in rows:
        print("  ".join(f"{x:{w}.6g}" for x, w in zip(row, widths)))
    return 0


def _run_fit(args: argparse.Namespace) -> int:
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        data = read_data(args.data, skip_invalid=args.skip_invalid)
    # Shown only once the file has been read: a failing run prints one line.
    for w in caught:
        print(f"{PROG}: warning: {w.message}", file=sys.stderr)
    params = _params(args)
    fixes = _pairs(args.fix, "--fix", value_required=False)
    for name, value in fixes:
        if value is not None:
            params[name] = _number_or_text(value)
    iso_cls = _model_class(args.eos, ISOTHERMAL_MODELS, "isothermal")
    given = {(_match(n.split(".")[-1], iso_cls._parameters) or Param(n, None, "", False, "")).name for n in params}
    for key, guess in _guess(data, iso_cls).items():
        if key not in given:
            params[key] = guess
    model = build_model(args.eos, args.thermal, params, args.volume_unit, args.z)
    if not _backend.fitting_available():
        raise UsageError("fitting is not available: the engine lacks its native fits and SciPy is not installed")
    result = fit(
        data,
        model,
        refine=args.refine or None,
        fix=[name for name, _ in fixes],
        weights=args.weights,
        loss=args.loss,
        f_scale=args.f_scale,
        max_nfev=args.max_nfev,
    )
    report = result.summary()
    print(report, end="")
    if args.out:
        _write_outputs(result, report, args.out, plots=not args.no_plots)
    return 0 if result.success else 1


def _write_outputs(result: FitResult, report: str, out: str, *, plots: bool) -> None:
    """Writes the outputs into a fresh folder beside ``out`` and moves them in at the end."""
    target = os.path.abspath(out)
    if os.path.exists(target) and not os.path.isdir(target):
        raise UsageError(f"--out {out}: exists and is not a directory")
    parent = os.path.dirname(target)
    os.makedirs(parent, exist_ok=True)
    staging = tempfile.mkdtemp(prefix=".quorvel-", dir=parent)
    try:
        with open(os.path.join(staging, "report.txt"), "w", encoding="utf-8") as handle:
            handle.write(report)
        with open(os.path.join(staging, "fit.json"), "w", encoding="utf-8") as handle:
            handle.write(result.to_json() + "\n")
        if plots:
            try:
                import matplotlib  # noqa: F401
            except ImportError:
                print(f"{PROG}: warning: matplotlib is not installed; no plots written "
                      "(pip install 'quorvel[plot]')", file=sys.stderr)
            else:
                from quorvel.plotting import save_plots

                save_plots(result, staging)
        os.makedirs(target, exist_ok=True)
        for name in sorted(os.listdir(staging)):
            os.replace(os.path.join(staging, name), os.path.join(target, name))
        print(f"{PROG}: wrote {', '.join(sorted(os.listdir(target)))} to {out}", file=sys.stderr)
    finally:
        shutil.rmtree(staging, ignore_errors=True)


def main(argv: Sequence[str] | None = None) -> int:
    """Runs the command line; returns the exit status.

    Parameters
    ----------
    argv : sequence of str, optional
        Arguments without the program name (default ``sys.argv[1:]``).

    Returns
    -------
    int
        0 success, 1 fit not converged or failed numerically, 2 bad input.

    Examples
    --------
    >>> main(["eval", "--eos", "bm3", "--param", "v0=11.248", "--param", "k0=160",
    ...       "--param", "k0_prime=4", "--pressure", "0"])  # doctest: +SKIP
    """
    parser = _parser()
    try:
        args = parser.parse_args(argv)
        if args.command == "fit":
            return _run_fit(args)
        return _run_eval(args)
    except UsageError as exc:
        _fail(str(exc))
    except QuorvelError as exc:
        # A numerical failure of a valid request (a singular system, a model
        # evaluation failing inside the fit) is a failed run, not bad input.
        _fail(_one_line(exc), 1 if isinstance(exc, ArithmeticError) else 2)
    except (ValueError, TypeError, OSError) as exc:
        _fail(_one_line(exc))
    return 2


def _one_line(exc: BaseException) -> str:
    text = " ".join(str(exc).split())
    notes = getattr(exc, "__notes__", None)
    if notes:
        text += " (" + "; ".join(notes) + ")"
    return text


def _fail(message: str, status: int = 2) -> NoReturn:
    print(f"{PROG}: error: {message}", file=sys.stderr)
    raise SystemExit(status)


def console_main() -> None:
    """Entry point of the ``quorvel`` console script."""
    sys.exit(main())


if __name__ == "__main__":  # pragma: no cover
    console_main()
