"""NIST StRD nonlinear regression problems (data/nist_strd/*.dat).

Each problem gives its model as a function of the parameter vector b and the
predictor x, NIST's two start vectors, the certified parameters and the
certified residual sum of squares.
"""

import re
from dataclasses import dataclass
from pathlib import Path

import numpy as np

DATA = Path(__file__).resolve().parents[2] / "data" / "nist_strd"


def _misra1a(b, x):
    return b[0] * (1.0 - np.exp(-b[1] * x))


def _chwirut2(b, x):
    return np.exp(-b[0] * x) / (b[1] + b[2] * x)


def _roszman1(b, x):
    return b[0] - b[1] * x - np.arctan(b[2] / (x - b[3])) / np.pi


def _thurber(b, x):
    return (b[0] + b[1] * x + b[2] * x**2 + b[3] * x**3) / (1.0 + b[4] * x + b[5] * x**2 + b[6] * x**3)


def _mgh09(b, x):
    return b[0] * (x**2 + x * b[1]) / (x**2 + x * b[2] + b[3])


def _boxbod(b, x):
    return b[0] * (1.0 - np.exp(-b[1] * x))


def _eckerle4(b, x):
    return (b[0] / b[1]) * np.exp(-0.5 * ((x - b[2]) / b[1]) ** 2)


def _rat43(b, x):
    return b[0] / (1.0 + np.exp(b[1] - b[2] * x)) ** (1.0 / b[3])


MODELS = {
    "Misra1a": _misra1a,
    "Chwirut2": _chwirut2,
    "Roszman1": _roszman1,
    "Thurber": _thurber,
    "MGH09": _mgh09,
    "BoxBOD": _boxbod,
    "Eckerle4": _eckerle4,
    "Rat43": _rat43,
}


@dataclass(frozen=True)
class Problem:
    name: str
    x: np.ndarray
    y: np.ndarray
    starts: tuple  # (start 1, start 2)
    certified: np.ndarray
    certified_rss: float

    def residual(self, b):
        return MODELS[self.name](b, self.x) - self.y


def load(name):
    lines = (DATA / f"{name}.dat").read_text().splitlines()
    first, last = map(int, re.search(r"Data\s+\(lines (\d+) to (\d+)\)", "\n".join(lines[:20])).groups())
    data = np.array([[float(v) for v in line.split()] for line in lines[first - 1 : last]])
    rows = [line.split() for line in lines if re.match(r"\s*b\d+\s*=", line)]
    start1 = np.array([float(r[2]) for r in rows])
    start2 = np.array([float(r[3]) for r in rows])
    certified = np.array([float(r[4]) for r in rows])
    rss = float(next(line for line in lines if line.startswith("Residual Sum of Squares")).split()[-1])
    return Problem(name, data[:, 1].copy(), data[:, 0].copy(), (start1, start2), certified, rss)
