"""Measured data sets and NumPy reference models for the native fit tests."""

from pathlib import Path

import numpy as np

DATA = Path(__file__).resolve().parents[2] / "data"


def read_csv(name):
    """Columns of a data file as a dict of float arrays (comment lines skipped)."""
    lines = [line for line in (DATA / name).read_text().splitlines() if line and not line.startswith("#")]
    header = lines[0].split(",")
    values = np.array([[float(x) for x in line.split(",")] for line in lines[1:]])
    return {key: values[:, i].copy() for i, key in enumerate(header)}


def quartz():
    return read_csv("quartz_pv_angel1997.csv")


def bm3_pressure(v, v0, k0, kp):
    """Third-order Birch-Murnaghan pressure, written independently of the engine."""
    eta = (v0 / v) ** (2.0 / 3.0)
    return 1.5 * k0 * (eta**3.5 - eta**2.5) * (1.0 + 0.75 * (kp - 4.0) * (eta - 1.0))


def numerical_jacobian(f, x, rel=1e-6):
    """Central differences, step relative to each parameter (at least rel)."""
    x = np.asarray(x, dtype=float)
    f0 = f(x)
    jac = np.empty((f0.size, x.size))
    for j in range(x.size):
        h = rel * max(abs(x[j]), 1.0)
        up, down = x.copy(), x.copy()
        up[j] += h
        down[j] -= h
        jac[:, j] = (f(up) - f(down)) / (2 * h)
    return jac


def profiled_covariance(jac, k):
    """Leading k x k block of (JᵀJ)^-1: every other column profiled out."""
    return np.linalg.inv(jac.T @ jac)[:k, :k]
