"""Native EOS fit benchmarks.

    .venv/bin/python benchmarks/bench_native_fit.py [--quick]

1. fit_rt_eos_native of BM3 to 10^3 synthetic points against SciPy's
   least_squares with a vectorised NumPy residual on the same data and the
   same tolerances (ratio = SciPy / native, aim >= 50).
2. Errors-in-variables fits (latent volumes, and latent volumes and
   temperatures for the thermal fit) at 10^2, 10^3 and 10^4 points: time per
   point should stay flat (ratio = ns per point / ns per point at 10^2).

Prints case, n, baseline_ns, ns, ratio.
"""

import argparse

import numpy as np
from scipy.optimize import least_squares

from quorvel import _engine
from timing import best_time

TRUTH = np.array([112.98, 37.1, 5.99])  # quartz-like BM3, Å^3 and GPa
START = np.array([111.0, 45.0, 4.5])
LOWER = np.array([100.0, 10.0, 1.0])
UPPER = np.array([130.0, 100.0, 12.0])
NAMES = ["V0", "K0", "K0_prime"]


def bm3_pressure(v, v0, k0, kp):
    eta = (v0 / v) ** (2.0 / 3.0)
    return 1.5 * k0 * (eta**3.5 - eta**2.5) * (1.0 + 0.75 * (kp - 4.0) * (eta - 1.0))


def synthetic(n, rng):
    model = _engine.RtEos.bm3(*TRUTH)
    pressures = np.linspace(0.0, 9.0, n)
    volumes = model.volume_array(pressures)
    sigma_p = np.full(n, 0.01)
    sigma_v = np.full(n, 0.01)
    return (pressures + sigma_p * rng.standard_normal(n), volumes + sigma_v * rng.standard_normal(n),
            sigma_p, sigma_v)


def row(case, n, baseline_s, s, ratio, note=""):
    print(f"{case:<48} {n:>7} {baseline_s * 1e9:14.1f} {s * 1e9:14.1f} {ratio:9.2f} {note}", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true")
    args = parser.parse_args()
    repeats = 2 if args.quick else 5
    rng = np.random.default_rng(1)
    print(f"{'case':<48} {'n':>7} {'baseline_ns':>14} {'ns':>14} {'ratio':>9}")

    # 1. Native BM3 fit against SciPy with a NumPy residual.
    n = 1000
    p, v, sp, _ = synthetic(n, rng)
    start_model = _engine.RtEos.bm3(*START)

    def native():
        return _engine.fit_rt_eos_native(start_model, NAMES, START, LOWER, UPPER, p, v, sp)

    def scipy():
        return least_squares(lambda x: (bm3_pressure(v, *x) - p) / sp, START, bounds=(LOWER, UPPER),
                             ftol=1e-8, xtol=1e-8, gtol=1e-8)

    ours, theirs = native(), scipy()
    assert np.allclose(ours.x, theirs.x, rtol=1e-5), (ours.x, theirs.x)
    t_native = best_time(native, repeats)
    t_scipy = best_time(scipy, repeats)
    row("1 BM3 fit: scipy least_squares / native", n, t_scipy, t_native, t_scipy / t_native,
        f"(nfev {ours.nfev}+{ours.njev} jac vs {theirs.nfev}+{theirs.njev})")

    # 2. Errors-in-variables: per-point time across sizes.
    sizes = (100, 1000) if args.quick else (100, 1000, 10000)
    per_point_100 = None
    for n in sizes:
        p, v, sp, sv = synthetic(n, rng)
        t = best_time(lambda: _engine.fit_rt_eos_native(start_model, NAMES, START, LOWER, UPPER, p, v, sp,
                                                        volume_sigma=sv), max(1, repeats // 2))
        per_point = t / n
        per_point_100 = per_point_100 or per_point
        row("2 BM3 latent-volume fit, time per point", n, per_point_100, per_point, per_point / per_point_100,
            "(ratio = ns per point / ns per point at 100)")

    # MgO Mie-Grueneisen-Debye over BM3 with latent volumes and temperatures.
    rt = _engine.RtEos.bm3(1.1248, 160.0, 4.0)
    truth = _engine.ThermalEos.mie_gruneisen_debye(rt, 300.0, 773.0, 1.5, 1.5, 2.0)
    start = _engine.ThermalEos.mie_gruneisen_debye(_engine.RtEos.bm3(1.1248, 170.0, 4.0), 300.0, 773.0, 1.4, 1.2,
                                                   2.0)
    names = ["rt_eos.K0", "gamma0", "q"]
    x0, lo, hi = np.array([170.0, 1.4, 1.2]), np.array([100.0, 0.5, 0.1]), np.array([250.0, 3.0, 4.0])
    per_point_100 = None
    for n in sizes:
        t = rng.uniform(300.0, 2500.0, n)
        v = rng.uniform(0.8, 1.0, n) * 1.1248
        p = truth.evaluate_array("pressure", v, t)
        sp, sv, st = np.full(n, 0.5), np.full(n, 0.002), 0.05 * t
        p = p + sp * rng.standard_normal(n)
        v_obs = v + sv * rng.standard_normal(n)
        t_obs = t + st * rng.standard_normal(n)
        result = None

        def thermal_fit():
            nonlocal result
            result = _engine.fit_thermal_eos_native(start, names, x0, lo, hi, p, v_obs, t_obs, sp,
                                                    volume_sigma=sv, temperature_sigma=st)

        elapsed = best_time(thermal_fit, 1)
        per_point = elapsed / n
        per_point_100 = per_point_100 or per_point
        row("2 MGD latent V and T fit, time per point", n, per_point_100, per_point, per_point / per_point_100,
            f"(nfev {result.nfev}, njev {result.njev}, status {result.status})")


if __name__ == "__main__":
    main()
