"""The linear shock-velocity/particle-velocity Hugoniot.

Us = c0 + s Up from an initial state (V0, rho0, P0). With c0 in km/s and rho0
in g/cm3, pressures are in GPa, velocities in km/s and specific energies in
kJ/g; volumes share any one unit with V0 (the model uses only V/V0).

Examples
--------
>>> from quorvel import LinearUsUpHugoniot
>>> cu = LinearUsUpHugoniot(v0=7.11, rho0=8.93, c0=3.94, s=1.49)
>>> round(cu.pressure(6.0), 2)
36.75
"""

from __future__ import annotations

from typing import Any

import quorvel._engine as _engine
from quorvel._arrays import ArrayLike, FloatArray, evaluate
from quorvel._model import Model, Param

__all__ = ["LinearUsUpHugoniot"]


class LinearUsUpHugoniot(Model):
    """Linear Us-Up shock Hugoniot.

    Parameters
    ----------
    v0 : float
        Initial (unshocked) volume, any volume unit (shared with every volume
        in and out).
    rho0 : float
        Initial density, g/cm3.
    c0 : float
        Bulk sound speed (intercept of Us-Up), km/s.
    s : float
        Slope of Us-Up (positive).
    p0 : float, optional
        Initial pressure, GPa (default 0).

    Examples
    --------
    >>> cu = LinearUsUpHugoniot(v0=7.11, rho0=8.93, c0=3.94, s=1.49)
    >>> cu.volume(0.0)
    7.11
    """

    __slots__ = ("_engine",)
    _parameters = (
        Param("v0", "V0", "volume", True, "initial volume"),
        Param("rho0", "rho0", "g/cm3", True, "initial density"),
        Param("c0", "c0", "km/s", True, "bulk sound speed"),
        Param("s", "s", "", True, "slope of Us-Up"),
        Param("p0", "P0", "GPa", False, "initial pressure"),
    )
    _engine: Any

    def __init__(self, v0: float, rho0: float, c0: float, s: float, p0: float = 0.0) -> None:
        self._store({"v0": v0, "rho0": rho0, "c0": c0, "s": s, "p0": p0})
        object.__setattr__(self, "_engine", _engine.HugoniotEos.linear_us_up(v0, rho0, c0, s, p0))

    def _q(self, quantity: str, name: str, value: ArrayLike) -> float | FloatArray:
        e = self._engine
        return evaluate(
            lambda x: e.evaluate_scalar(quantity, x),
            lambda x: e.evaluate_array(quantity, x),
            [(name, value, 1.0)],
        )

    def pressure(self, volume: ArrayLike) -> float | FloatArray:
        """Pressure on the Hugoniot at volume V, GPa."""
        return self._q("pressure", "volume", volume)

    def volume(self, pressure: ArrayLike) -> float | FloatArray:
        """Volume on the Hugoniot at pressure P (GPa), in the unit of V0."""
        return self._q("volume", "pressure", pressure)

    def density(self, volume: ArrayLike) -> float | FloatArray:
        """Density rho0 V0 / V, g/cm3."""
        return self._q("density", "volume", volume)

    def shock_velocity(self, volume: ArrayLike) -> float | FloatArray:
        """Shock velocity Us at volume V, km/s."""
        return self._q("shock_velocity", "volume", volume)

    def particle_velocity(self, volume: ArrayLike) -> float | FloatArray:
        """Particle velocity Up at volume V, km/s."""
        return self._q("particle_velocity", "volume", volume)

    def tangent_modulus(self, volume: ArrayLike) -> float | FloatArray:
        """Tangent modulus -V dP/dV along the Hugoniot, GPa."""
        return self._q("tangent_modulus", "volume", volume)

    def specific_internal_energy_change(self, volume: ArrayLike) -> float | FloatArray:
        """Specific internal energy jump across the shock, kJ/g."""
        return self._q("specific_internal_energy_change", "volume", volume)

    def volume_from_particle_velocity(self, particle_velocity: ArrayLike) -> float | FloatArray:
        """Volume reached at particle velocity Up (km/s)."""
        return self._q("volume_from_particle_velocity", "particle_velocity", particle_velocity)

    def pressure_from_particle_velocity(self, particle_velocity: ArrayLike) -> float | FloatArray:
        """Pressure reached at particle velocity Up (km/s), GPa."""
        return self._q("pressure_from_particle_velocity", "particle_velocity", particle_velocity)

    def shock_velocity_from_particle_velocity(self, particle_velocity: ArrayLike) -> float | FloatArray:
        """Shock velocity c0 + s Up at particle velocity Up (km/s), km/s."""
        return self._q("shock_velocity_from_particle_velocity", "particle_velocity", particle_velocity)
