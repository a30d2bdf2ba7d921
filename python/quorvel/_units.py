"""Volume units of the public layer and their conversion to the engine's.

The public layer takes pressures in GPa, temperatures in K and volumes either
in cm3/mol (the default) or in cubic angstroms per unit cell together with the
number Z of formula units in the cell. The engine's thermal models (and the
Holzapfel model, whose Fermi-gas term needs an absolute volume) take volumes in
J/bar per mole of formula units: 1 J/bar = 10 cm3, so that pressure (GPa)
times volume times 10000 is an energy in J/mol.
"""

from __future__ import annotations

import math
from dataclasses import dataclass
from typing import Literal

AVOGADRO = 6.02214076e23
"""Avogadro constant, 1/mol (exact)."""

CM3_PER_MOL_PER_A3 = AVOGADRO * 1e-24
"""cm3/mol of one cubic angstrom per formula unit: 0.602214076."""

VolumeUnitName = Literal["cm3/mol", "A3"]

_ALIASES: dict[str, VolumeUnitName] = {
    "cm3/mol": "cm3/mol",
    "cm^3/mol": "cm3/mol",
    "cm3": "cm3/mol",
    "a3": "A3",
    "å3": "A3",
    "angstrom3": "A3",
    "a^3": "A3",
}


@dataclass(frozen=True)
class VolumeUnit:
    """A volume unit: cm3/mol, or cubic angstroms per cell of ``z`` formula units.

    Parameters
    ----------
    name : {"cm3/mol", "A3"}
        "cm3/mol" for molar volumes, "A3" for unit-cell volumes in cubic
        angstroms.
    z : float or None
        Number of formula units per cell; required for "A3" whenever an
        absolute molar volume is needed (thermal models, Holzapfel), not
        allowed with "cm3/mol".

    Examples
    --------
    >>> VolumeUnit.parse("A3", 4).to_cm3_per_mol(74.698)  # MgO cell
    11.246046762261999
    """

    name: VolumeUnitName = "cm3/mol"
    z: float | None = None

    @staticmethod
    def parse(name: str, z: float | None = None) -> VolumeUnit:
        """The unit named ``name`` (case-insensitive aliases accepted) with ``z``."""
        if not isinstance(name, str):
            raise TypeError(f"volume_unit must be a str, not {type(name).__name__}")
        canonical = _ALIASES.get(name.strip().lower())
        if canonical is None:
            raise ValueError(f"volume_unit must be 'cm3/mol' or 'A3', not {name!r}")
        if z is not None:
            z = float(z)
            if not (math.isfinite(z) and z > 0.0):
                raise ValueError(f"z must be a positive finite number of formula units, not {z!r}")
            if canonical == "cm3/mol":
                raise ValueError("z is only meaningful with volume_unit='A3'")
        return VolumeUnit(canonical, z)

    @property
    def label(self) -> str:
        """Axis and report label of the unit, e.g. "cm3/mol" or "A3 (Z = 4)"."""
        if self.name == "cm3/mol":
            return "cm3/mol"
        return "A3" if self.z is None else f"A3 (Z = {self.z:g})"

    @property
    def is_absolute(self) -> bool:
        """Whether a molar volume can be formed (cm3/mol, or A3 with z)."""
        return self.name == "cm3/mol" or self.z is not None

    def cm3_per_mol_factor(self) -> float:
        """Factor turning a volume in this unit into cm3/mol."""
        if self.name == "cm3/mol":
            return 1.0
        if self.z is None:
            raise ValueError(
                "volumes in A3 need the number of formula units per cell (z=...) for this model"
            )
        return CM3_PER_MOL_PER_A3 / self.z

    def to_cm3_per_mol(self, volume: float) -> float:
        """``volume`` in this unit, as cm3/mol."""
        return volume * self.cm3_per_mol_factor()

    def engine_divisor(self) -> float:
        """Divisor turning a volume in this unit into the engine's J/bar per mole.

        volume_engine = volume / divisor. For cm3/mol the divisor is exactly 10.
        """
        if self.name == "cm3/mol":
            return 10.0
        return 10.0 / self.cm3_per_mol_factor()
