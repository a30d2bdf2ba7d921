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


AVOGADRO = 6.02214076e23
R = 8.31446261815324


def mgo():
    """MgO P-V-T points with a positive sigma_P, volumes per mole in J/bar."""
    d = read_csv("mgo_pvt_dewaele2000.csv")
    keep = d["sigma_P"] > 0
    cell_to_jbar = AVOGADRO * 1e-24 / 4.0 / 10.0  # Å^3 per cell of 4 MgO -> J/bar per mole
    return {"P": d["P"][keep], "sigma_P": d["sigma_P"][keep], "V": d["V"][keep] * cell_to_jbar,
            "sigma_V": d["sigma_V"][keep] * cell_to_jbar, "T": d["T"][keep], "sigma_T": d["sigma_T"][keep]}


_NODES, _WEIGHTS = np.polynomial.legendre.leggauss(64)


def debye3(x):
    """D3(x) = 3/x^3 ∫0^x t^3/(e^t - 1) dt by 64-point Gauss-Legendre quadrature."""
    x = np.asarray(x, dtype=float)[..., None]
    t = 0.5 * x * (_NODES + 1.0)
    integrand = t**3 / np.expm1(t)
    return (3.0 / x[..., 0] ** 3) * 0.5 * x[..., 0] * (integrand * _WEIGHTS).sum(axis=-1)


def mgd_pressure(v, t, v0, k0, kp, theta0, gamma0, q, n=2.0, tr=300.0):
    """Mie-Grüneisen-Debye over BM3 (thermal pressure from Tr), independently of the engine."""
    x = v / v0
    gamma = gamma0 * x**q
    theta = theta0 * np.exp((gamma0 - gamma) / q)
    cv_max = 3.0 * n * R

    def energy(temperature):
        return temperature * cv_max * debye3(theta / temperature)

    thermal = gamma * (energy(t) - energy(tr)) / v / 10000.0
    return bm3_pressure(v, v0, k0, kp) + thermal
