"""Measured P-V(-T) data: the :class:`Dataset` container and :func:`read_data`.

A measurement file is CSV or whitespace-separated text. Lines starting with
``#`` are comments. The first other line is the header naming the columns,
in any order: ``P`` and ``V`` are required; ``sigma_P``, ``sigma_V``, ``T``
and ``sigma_T`` are optional (names are case-insensitive). Other columns are
ignored with a :class:`DataWarning`. Units: P and sigma_P in GPa, T and
sigma_T in K, V and sigma_V in the volume unit of the model fitted to them.
"""

from __future__ import annotations

import math
import os
import warnings
from collections.abc import Sequence
from dataclasses import dataclass
from typing import Any

import numpy as np

from quorvel._arrays import FloatArray
from quorvel.errors import DataFileError, ValidationError

__all__ = ["Dataset", "DataWarning", "SkippedRow", "read_data", "COLUMNS"]

COLUMNS = ("P", "sigma_P", "V", "sigma_V", "T", "sigma_T")
"""Column names of a measurement file."""

_ATTRIBUTE = {
    "P": "pressure",
    "sigma_P": "sigma_pressure",
    "V": "volume",
    "sigma_V": "sigma_volume",
    "T": "temperature",
    "sigma_T": "sigma_temperature",
}
_BY_LOWER = {name.lower(): name for name in COLUMNS}
_SIGMAS = ("sigma_P", "sigma_V", "sigma_T")


class DataWarning(UserWarning):
    """A measurement file holds something that was ignored (an unknown column).

    Examples
    --------
    >>> import warnings
    >>> warnings.simplefilter("error", DataWarning)  # turn ignored columns into errors
    >>> warnings.resetwarnings()
    """


@dataclass(frozen=True)
class SkippedRow:
    """A data row left out of a dataset, with its 1-based file line and the reason.

    Examples
    --------
    >>> SkippedRow(55, "sigma_P = 0 (uncertainty must be positive)").line
    55
    """

    line: int
    reason: str


def _invalid(message: str) -> ValidationError:
    return ValidationError(message, code="validation.invalid_input")


def _column(values: Any, name: str, n: int | None) -> FloatArray:
    try:
        array = np.array(values, dtype=np.float64).reshape(-1)
    except (TypeError, ValueError) as exc:
        raise _invalid(f"{name} must be an array of real numbers: {exc}") from None
    if n is not None and array.size != n:
        raise _invalid(f"{name} has {array.size} values, expected {n} (one per point)")
    array.setflags(write=False)
    return array


class Dataset:
    """Measured points: pressures and volumes, optionally temperatures and uncertainties.

    Parameters
    ----------
    pressure : array_like
        Measured pressures, GPa.
    volume : array_like
        Measured volumes (the model's volume unit).
    sigma_pressure, sigma_volume : array_like, optional
        Standard uncertainties of P (GPa) and V.
    temperature, sigma_temperature : array_like, optional
        Temperatures and their uncertainties, K.
    path : str, optional
        File the points were read from.
    lines : array_like of int, optional
        1-based file line of each point.
    skipped : sequence of SkippedRow, optional
        Rows of the file that were left out.

    Raises
    ------
    quorvel.errors.ValidationError
        For arrays of different lengths, no points, non-finite values,
        non-positive volumes, temperatures or uncertainties.

    Examples
    --------
    >>> data = Dataset(pressure=[0.0, 1.0, 2.0], volume=[11.248, 11.18, 11.11])
    >>> len(data), data.has_temperature
    (3, False)
    """

    pressure: FloatArray
    volume: FloatArray
    sigma_pressure: FloatArray | None
    sigma_volume: FloatArray | None
    temperature: FloatArray | None
    sigma_temperature: FloatArray | None

    def __init__(
        self,
        pressure: Any,
        volume: Any,
        sigma_pressure: Any = None,
        sigma_volume: Any = None,
        temperature: Any = None,
        sigma_temperature: Any = None,
        *,
        path: str | os.PathLike[str] | None = None,
        lines: Any = None,
        skipped: Sequence[SkippedRow] = (),
    ) -> None:
        p = _column(pressure, "pressure", None)
        n = p.size
        if n == 0:
            raise _invalid("a dataset needs at least one point")
        self.pressure = p
        self.volume = _column(volume, "volume", n)
        for attr, value in (
            ("sigma_pressure", sigma_pressure),
            ("sigma_volume", sigma_volume),
            ("temperature", temperature),
            ("sigma_temperature", sigma_temperature),
        ):
            setattr(self, attr, None if value is None else _column(value, attr, n))
        if self.sigma_temperature is not None and self.temperature is None:
            raise _invalid("sigma_temperature given without temperature")
        for attr in _ATTRIBUTE.values():
            array = getattr(self, attr)
            if array is None:
                continue
            bad = np.flatnonzero(~np.isfinite(array))
            if bad.size:
                raise _invalid(f"{attr} must be finite; point {int(bad[0])} is {array[bad[0]]!r}")
            if attr != "pressure":
                bad = np.flatnonzero(array <= 0.0)
                if bad.size:
                    raise _invalid(f"{attr} must be positive; point {int(bad[0])} is {float(array[bad[0]])!r}")
        self.path = None if path is None else os.fspath(path)
        self.lines = (np.arange(1, n + 1) if lines is None else np.asarray(lines, dtype=np.int64)).copy()
        self.lines.setflags(write=False)
        self.skipped: tuple[SkippedRow, ...] = tuple(skipped)

    def __len__(self) -> int:
        return int(self.pressure.size)

    def __repr__(self) -> str:
        cols = [c for c in COLUMNS if getattr(self, _ATTRIBUTE[c]) is not None]
        source = f", path={self.path!r}" if self.path else ""
        return f"Dataset({len(self)} points, columns {', '.join(cols)}{source})"

    @property
    def has_temperature(self) -> bool:
        """Whether the points carry temperatures."""
        return self.temperature is not None

    @property
    def columns(self) -> tuple[str, ...]:
        """The columns present, in the canonical order."""
        return tuple(c for c in COLUMNS if getattr(self, _ATTRIBUTE[c]) is not None)

    def column(self, name: str) -> FloatArray | None:
        """The column ``name`` ("P", "sigma_P", ...), or None when absent."""
        canonical = _BY_LOWER.get(name.lower())
        if canonical is None:
            raise KeyError(name)
        value: FloatArray | None = getattr(self, _ATTRIBUTE[canonical])
        return value

    @property
    def source(self) -> str:
        """The file name, or "arrays"."""
        return self.path if self.path else "arrays"


def _split(line: str, comma: bool) -> list[str]:
    return [cell.strip() for cell in line.split(",")] if comma else line.split()


def read_data(
    path: str | os.PathLike[str],
    *,
    skip_invalid: bool = False,
) -> Dataset:
    """Reads a P-V(-T) measurement file.

    Parameters
    ----------
    path : str or os.PathLike
        CSV or whitespace-separated text file; ``#`` starts a comment line;
        the first other line names the columns (P, sigma_P, V, sigma_V, T,
        sigma_T in any order, case-insensitive; P and V required).
    skip_invalid : bool, optional
        Leave out rows with a zero or negative uncertainty instead of failing;
        they are listed in :attr:`Dataset.skipped` (and in fit reports).

    Returns
    -------
    Dataset

    Raises
    ------
    quorvel.errors.DataFileError
        With the file, line and column of the problem: unreadable or empty
        file, no header, a missing P or V column, a duplicated column, a row
        of the wrong length, a non-numeric or non-finite cell, a non-positive
        volume, temperature or (without ``skip_invalid``) uncertainty.

    Warns
    -----
    DataWarning
        For each column that is not one of the six known names.

    Examples
    --------
    >>> data = read_data("data/quartz_pv_angel1997.csv")  # doctest: +SKIP
    >>> data.columns  # doctest: +SKIP
    ('P', 'sigma_P', 'V', 'sigma_V')
    """
    where = os.fspath(path)
    try:
        with open(where, encoding="utf-8-sig") as handle:
            text = handle.read()
    except OSError as exc:
        raise DataFileError(f"cannot read the file: {exc.strerror or exc}", path=where) from None
    except UnicodeDecodeError:
        raise DataFileError("the file is not UTF-8 text", path=where) from None

    numbered = [(i + 1, line.strip()) for i, line in enumerate(text.splitlines())]
    content = [(i, line) for i, line in numbered if line and not line.startswith("#")]
    if not content:
        raise DataFileError("the file is empty (no header and no data)", path=where)

    header_line, header = content[0]
    comma = "," in header
    names = _split(header, comma)
    if all(_is_number(name) for name in names):
        raise DataFileError(
            "no header: the first non-comment line must name the columns (P, V, sigma_P, ...)",
            path=where,
            line=header_line,
        )
    index: dict[str, int] = {}
    for position, name in enumerate(names):
        canonical = _BY_LOWER.get(name.lower())
        if canonical is None:
            warnings.warn(f"{where}:{header_line}: ignoring unknown column {name!r}", DataWarning, stacklevel=2)
            continue
        if canonical in index:
            raise DataFileError(f"column {canonical} appears twice in the header", path=where, line=header_line)
        index[canonical] = position
    for required in ("P", "V"):
        if required not in index:
            raise DataFileError(f"missing column {required} in the header", path=where, line=header_line)

    values: dict[str, list[float]] = {name: [] for name in index}
    lines: list[int] = []
    skipped: list[SkippedRow] = []
    for line_no, line in content[1:]:
        cells = _split(line, comma)
        if len(cells) != len(names):
            raise DataFileError(
                f"expected {len(names)} columns as in the header, found {len(cells)}", path=where, line=line_no
            )
        row: dict[str, float] = {}
        skip_reason: str | None = None
        for name, position in index.items():
            cell = cells[position]
            try:
                value = float(cell)
            except ValueError:
                raise DataFileError(f"{cell!r} is not a number", path=where, line=line_no, column=name) from None
            if not math.isfinite(value):
                raise DataFileError(f"{cell!r} is not a finite number", path=where, line=line_no, column=name)
            if name in ("V", "T") and value <= 0.0:
                raise DataFileError(f"must be positive, found {cell}", path=where, line=line_no, column=name)
            if name in _SIGMAS and value <= 0.0:
                if not skip_invalid:
                    raise DataFileError(
                        f"uncertainty must be positive, found {cell} "
                        "(skip such rows with skip_invalid=True, --skip-invalid on the command line)",
                        path=where,
                        line=line_no,
                        column=name,
                    )
                skip_reason = skip_reason or f"{name} = {cell} (uncertainty must be positive)"
            row[name] = value
        if skip_reason is not None:
            skipped.append(SkippedRow(line_no, skip_reason))
            continue
        for name, value in row.items():
            values[name].append(value)
        lines.append(line_no)

    if not lines:
        raise DataFileError("no data rows after the header", path=where, line=header_line)
    columns = {_ATTRIBUTE[name]: values[name] for name in values}
    return Dataset(**columns, path=where, lines=lines, skipped=skipped)


def _is_number(text: str) -> bool:
    try:
        float(text)
    except ValueError:
        return False
    return True
