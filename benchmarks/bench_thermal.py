"""Thermal engine benchmarks: every thermal model, and MgO Mie-Grueneisen-Debye against SciPy.

    .venv/bin/python benchmarks/bench_thermal.py [--quick] [--models CODE,CODE,...]

1. For every member of the thermal model set (MgO-like parameters over BM3,
   ModifiedTait for ThermalModifiedTait): evaluate_array("pressure") and
   evaluate_array("volume") on the same 10^4 states. Columns: per-element ns
   of the isothermal BM3 pressure_array on the same volumes (the baseline),
   per-element ns of the thermal quantity, their ratio (how many isothermal
   evaluations one thermal element costs) and the throughput in million
   elements per second.
2. MgO Mie-Grueneisen-Debye pressure against the same formulas written in
   Python, point by point, with scipy.integrate.quad for the Debye integral.
   Columns: per-point ns of the Python loop (baseline), per-element ns of
   evaluate_array, and baseline/quorvel (above 1: quorvel faster).
"""

import argparse
import math

import numpy as np
from scipy.integrate import quad

from quorvel._engine import RtEos, ThermalEos
from timing import best_time

R = 8.31446261815324
V0, K0, K0P = 1.1248, 160.0, 4.0  # MgO, J/bar and GPa
TR, THETA0, GAMMA0, Q, N = 300.0, 773.0, 1.5, 1.5, 2.0

BM3 = ("bm3", (V0, K0, K0P))
TAIT = ("modified_tait", (V0, K0, K0P, -0.025))
# code -> (factory, isothermal model, arguments after rt_eos, keyword arguments)
MODELS = {
    "APL": ("asymptotic_power_law_mie_gruneisen_debye", BM3, (TR, THETA0, GAMMA0, 0.4, 2.5, N), {}),
    "D06": ("dewaele_2006", BM3, (TR, THETA0, GAMMA0, 0.5, 2.0, 1e-5, 1.0, 1e-5, 1.0, N), {}),
    "DO07": ("dorogokupets_oganov_2007", BM3,
             (298.15, 700.0, 1.5, 1.5, 350.0, 2.5, 1.5, 500.0, 1.5, 850.0, 1.5, 1.53, 0.6, 2.5, 10.0, 3.0, 5.0, 1.0,
              20000.0, 3.0, N), {}),
    "LIN": ("linear_thermal_pressure", BM3, (TR, 0.005), {}),
    "DQ": ("debye_quadratic_thermal_pressure", BM3, (TR, THETA0, GAMMA0, Q, N, 1e-7, 1.0), {}),
    "DAH": ("debye_anharmonic_helmholtz", BM3, (TR, THETA0, GAMMA0, Q, 0.02, 0.3, 2.0), {}),
    "LOG": ("log_volume_thermal_pressure", BM3, (TR, 0.006, -0.01), {}),
    "SOT": ("second_order_taylor_thermal_pressure", BM3, (TR, 0.0, 0.1, 2.0, 0.005, 5.0, 1e-7, 0.01), {}),
    "MGD": ("mie_gruneisen_debye", BM3, (TR, THETA0, GAMMA0, Q, N), {}),
    "MGE": ("mie_gruneisen_einstein", BM3, (TR, THETA0, GAMMA0, Q, N), {}),
    "HP": ("holland_powell_thermal_pressure", BM3, (TR, 510.0, 3.1e-5, N), {}),
    "TMT": ("thermal_modified_tait", TAIT, (TR, 510.0, 3.1e-5, N), {}),
    "MOG": ("multi_oscillator_gruneisen", BM3, (TR, 330.0, 3.0, 560.0, 4.0, 0.1, 1.2, 12.0, 2.5, 1.1, 3.0),
            {"beta": 0.3, "qbo": 900.0, "d": 2.0, "mb": 9.0, "qb1o": 1100.0, "d1": 3.0, "mb1": 5.0, "n": 7.0}),
    "TRS": ("thermal_reference_state", BM3, (TR, 3e-5, -0.02), {}),
}


def build(code):
    factory, (rt_factory, rt_args), args, kwargs = MODELS[code]
    return getattr(ThermalEos, factory)(getattr(RtEos, rt_factory)(*rt_args), *args, **kwargs)


# ---------------------------------------------------------------- the Python reference

def debye3(u):
    """D3(u) = 3/u^3 int_0^u t^3/(e^t - 1) dt, by adaptive quadrature."""
    integral, _ = quad(lambda t: t**3 / math.expm1(t) if t > 0.0 else 0.0, 0.0, u)
    return 3.0 * integral / u**3


def python_pressure(v, t):
    """MgO Mie-Grueneisen-Debye over BM3: the engine's formulas, one point at a time."""
    x = v / V0
    f = 0.5 * (x ** (-2.0 / 3.0) - 1.0)
    p_iso = 3.0 * K0 * f * (1.0 + 2.0 * f) ** 2.5 * (1.0 + 1.5 * (K0P - 4.0) * f)
    gamma = GAMMA0 * x**Q
    theta = THETA0 * math.exp(-GAMMA0 * (x**Q - 1.0) / Q)
    cvmax = 3.0 * N * R
    energy = t * cvmax * debye3(theta / t)
    energy_ref = TR * cvmax * debye3(theta / TR)
    return p_iso + gamma * (energy - energy_ref) / (1e4 * v)


def row(case, n, baseline_ns, ns, ratio, extra=""):
    print(f"{case:<44} {n:>7} {baseline_ns:12.2f} {ns:12.2f} {ratio:9.2f}  {extra}", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true", help="10^3 states, one repeat")
    parser.add_argument("--models", default=",".join(MODELS), help="comma-separated codes")
    args = parser.parse_args()
    n = 10**3 if args.quick else 10**4
    repeats = 1 if args.quick else 3

    rng = np.random.default_rng(1)
    volumes = rng.uniform(0.85, 1.05, n) * V0
    temperatures = rng.uniform(300.0, 3000.0, n)
    bm3 = RtEos.bm3(V0, K0, K0P)
    iso = best_time(lambda: bm3.pressure_array(volumes), 20) / n * 1e9

    print(f"{'case':<44} {'n':>7} {'baseline_ns':>12} {'ns':>12} {'ratio':>9}  Melem/s")
    for code in args.models.split(","):
        model = build(code)
        name = model.model_name
        pressures = model.evaluate_array("pressure", volumes, temperatures)
        for quantity, first in (("pressure", volumes), ("volume", pressures)):
            reps = repeats if quantity == "pressure" else 1
            t = best_time(lambda: model.evaluate_array(quantity, first, temperatures), reps)
            ns = t / n * 1e9
            row(f"1 {quantity} {name}", n, iso, ns, ns / iso, f"{n / t / 1e6:.4f}")

    mgd = build("MGD")
    count = min(n, 2000)
    v, t = volumes[:count], temperatures[:count]
    engine = mgd.evaluate_array("pressure", v, t)
    python = np.array([python_pressure(a, b) for a, b in zip(v, t)])
    worst = float(np.max(np.abs(python - engine) / np.maximum(np.abs(engine), 1.0)))
    t_python = best_time(lambda: [python_pressure(a, b) for a, b in zip(v, t)], 1) / count * 1e9
    t_engine = best_time(lambda: mgd.evaluate_array("pressure", volumes, temperatures), repeats) / n * 1e9
    row("2 MGD pressure vs python+scipy quad loop", n, t_python, t_engine, t_python / t_engine,
        f"(python loop on {count} points; max relative difference {worst:.1e})")


if __name__ == "__main__":
    main()
