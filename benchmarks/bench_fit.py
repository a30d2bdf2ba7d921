"""Least-squares benchmarks: fit_least_squares against SciPy's least_squares.

    .venv/bin/python benchmarks/bench_fit.py [--quick]

1. Dense problems: the same Python residual function and start for both,
   SciPy with method "trf". Prints case, n (parameters), baseline_ns (SciPy's
   wall time per fit), ns (ours), ratio (SciPy/ours, above 1 means quorvel is
   faster) and both evaluation counts.
2. A structured errors-in-variables problem (G = 3 globals, one latent true
   abscissa per point) at 10^2, 10^3 and 10^4 points: time per point of the
   structured fit, against SciPy "trf" given the Jacobian's sparsity pattern
   (its best option at this size) and, up to 10^3 points, against our own
   dense path. Time per point should stay flat as the points grow; the CPU
   time of the process is printed beside the wall time, which other jobs on
   a loaded machine inflate.

Best of several repeats; the machine is shared and noisy: read the ratios.
"""

import argparse
import sys
import time
from pathlib import Path

import numpy as np
from scipy.optimize import least_squares
from scipy.sparse import lil_matrix

from quorvel._engine import fit_least_squares
from timing import best_time

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "python" / "tests"))
import nist_strd  # noqa: E402

INF = np.inf


def ours(residual, x0, **kw):
    n = len(x0)
    return fit_least_squares(residual, np.asarray(x0, float), np.full(n, -INF), np.full(n, INF), **kw)


def decay_problem():
    t = np.linspace(0.0, 5.0, 40)
    y = 3.0 * np.exp(-0.7 * t) + 0.5 + 0.02 * np.random.default_rng(7).standard_normal(40)
    y[[5, 17, 30]] += [1.5, -2.0, 3.0]
    return (lambda p: p[0] * np.exp(-p[1] * t) + p[2] - y), np.array([1.0, 0.2, 0.8])


def errors_in_variables(points, seed=3):
    rng = np.random.default_rng(seed)
    x_true = np.linspace(0.0, 4.0, points)
    x_obs = x_true + 0.05 * rng.standard_normal(points)
    y_obs = 1.0 + 0.8 * x_true - 0.15 * x_true**2 + 0.1 * rng.standard_normal(points)

    def residual(p):
        z = p[3:]
        return np.concatenate([(z - x_obs) / 0.05, (p[0] + p[1] * z + p[2] * z * z - y_obs) / 0.1])

    return residual, np.concatenate([[0.0, 1.0, 0.0], x_obs])


def sparsity(points):
    s = lil_matrix((2 * points, 3 + points), dtype=int)
    for p in range(points):
        s[p, 3 + p] = 1
        s[points + p, :3] = 1
        s[points + p, 3 + p] = 1
    return s


def best_cpu_time(fn, repeats):
    """The shortest CPU time of the process over `repeats` calls of fn(), in seconds."""
    best = float("inf")
    for _ in range(repeats):
        t0 = time.process_time()
        fn()
        best = min(best, time.process_time() - t0)
    return best


def line(case, n, baseline_s, ours_s, note=""):
    print(f"{case:<44s} {n:>7d} {baseline_s * 1e9:>14.0f} {ours_s * 1e9:>14.0f} {baseline_s / ours_s:>8.2f}   {note}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true")
    args = parser.parse_args()
    repeats = 2 if args.quick else 5
    print(f"{'case':<44s} {'n':>7s} {'baseline_ns':>14s} {'ns':>14s} {'ratio':>8s}")

    dense = [("decay with outliers, linear", *decay_problem(), "linear"),
             ("decay with outliers, cauchy f_scale 0.1", *decay_problem(), "cauchy")]
    for name in ("Misra1a", "Chwirut2", "Roszman1", "Thurber"):
        problem = nist_strd.load(name)
        dense.append((f"NIST {name} from start 2", problem.residual, problem.starts[1], "linear"))
    for case, residual, x0, loss in dense:
        fs = 0.1 if loss == "cauchy" else 1.0
        a = ours(residual, x0, loss=loss, f_scale=fs)
        b = least_squares(residual, x0, method="trf", loss=loss, f_scale=fs)
        t_ours = best_time(lambda: ours(residual, x0, loss=loss, f_scale=fs), repeats)
        t_scipy = best_time(lambda: least_squares(residual, x0, method="trf", loss=loss, f_scale=fs), repeats)
        line("1 " + case, len(x0), t_scipy, t_ours, f"nfev {b.nfev} / {a.nfev}, njev {b.njev} / {a.njev}")

    sizes = [100, 1000] if args.quick else [100, 1000, 10000]
    for points in sizes:
        residual, x0 = errors_in_variables(points)
        layout = dict(global_parameter_count=3, point_count=points, latent_coordinate_count=1)
        r = ours(residual, x0, **layout)
        t_ours = best_time(lambda: ours(residual, x0, **layout), repeats if points < 10000 else 2)
        pattern = sparsity(points)
        b = least_squares(residual, x0, method="trf", jac_sparsity=pattern, tr_solver="lsmr")
        t_scipy = best_time(lambda: least_squares(residual, x0, method="trf", jac_sparsity=pattern, tr_solver="lsmr"),
                            repeats if points < 10000 else 2)
        cpu = best_cpu_time(lambda: ours(residual, x0, **layout), repeats if points < 10000 else 3)
        line("2 EIV structured vs scipy sparse, per point", points, t_scipy / points, t_ours / points,
             f"nfev {b.nfev} / {r.nfev}, cost {b.cost:.6g} / {r.cost:.6g}, quorvel cpu {cpu / points * 1e9:.0f} ns")
        if points <= (100 if args.quick else 1000):
            t_dense = best_time(lambda: ours(residual, x0), 1 if points >= 1000 else repeats)
            line("2 EIV structured vs our dense, per point", points, t_dense / points, t_ours / points)


if __name__ == "__main__":
    main()
