"""Common machinery of the public model classes: parameters, immutability,
equality, repr and pickling.

A model object keeps its constructor arguments and the engine object built
from them. Pickling stores only the arguments; unpickling calls the
constructor again, which rebuilds the engine object (the engine's classes
cannot be pickled and are not extended).
"""

from __future__ import annotations

from dataclasses import dataclass
from typing import Any, ClassVar, NoReturn, TypeVar

M = TypeVar("M", bound="Model")


@dataclass(frozen=True)
class Param:
    """One model parameter.

    Parameters
    ----------
    name : str
        Keyword of the public constructor (``k0_prime``).
    native : str or None
        Name the engine's fits use for it (``K0_prime``); None for option
        texts, which cannot be fitted.
    unit : str
        Unit shown in reports ("GPa", "K", "" for numbers); "volume" stands
        for the model's volume unit.
    positive : bool
        Whether the engine requires it positive: fits keep it above zero.
    description : str
        One line for reports and documentation.
    refined : bool
        Whether a fit refines it unless told otherwise.
    """

    name: str
    native: str | None
    unit: str
    positive: bool
    description: str
    refined: bool = True


def _rebuild(cls: type[M], arguments: dict[str, Any]) -> M:
    """Unpickling hook: calls the constructor with the stored arguments."""
    return cls(**arguments)


class Model:
    """Base of every public model: immutable, comparable, picklable.

    Subclasses set ``_parameters`` and call :meth:`_init` from their
    constructor with the values given.
    """

    __slots__ = ("_values",)
    _parameters: ClassVar[tuple[Param, ...]] = ()
    _values: dict[str, Any]

    # -- construction -------------------------------------------------------
    def _store(self, values: dict[str, Any]) -> None:
        for param in self._parameters:
            value = values[param.name]
            if param.native is not None and value is not None:
                if isinstance(value, bool) or not isinstance(value, (int, float)):
                    try:
                        if isinstance(value, (str, bytes)):
                            raise TypeError
                        value = float(value)
                    except (TypeError, ValueError):
                        raise TypeError(
                            f"{type(self).__name__}: {param.name} must be a real number, "
                            f"not {type(value).__name__}"
                        ) from None
                values[param.name] = float(value)
        object.__setattr__(self, "_values", values)

    # -- immutability -------------------------------------------------------
    def __setattr__(self, name: str, value: object) -> NoReturn:
        raise AttributeError(f"{type(self).__name__} objects are immutable; use with_parameters()")

    def __delattr__(self, name: str) -> NoReturn:
        raise AttributeError(f"{type(self).__name__} objects are immutable")

    # -- parameters ---------------------------------------------------------
    @classmethod
    def parameter_names(cls) -> tuple[str, ...]:
        """Keyword names of the model's parameters, in constructor order."""
        return tuple(p.name for p in cls._parameters)

    @property
    def parameters(self) -> dict[str, Any]:
        """A copy of the model's own parameters, by keyword name."""
        return {p.name: self._values[p.name] for p in self._parameters}

    def __getattr__(self, name: str) -> Any:
        values = object.__getattribute__(self, "_values") if name != "_values" else None
        if values is not None and name in values:
            return values[name]
        raise AttributeError(f"{type(self).__name__!s} has no attribute {name!r}")

    def _arguments(self) -> dict[str, Any]:
        """The constructor arguments that rebuild this object."""
        return dict(self._values)

    def with_parameters(self: M, **changes: Any) -> M:
        """A new model with some parameters replaced (validated again).

        Parameters
        ----------
        **changes
            New values by keyword name, e.g. ``k0=170.0``.

        Returns
        -------
        Model
            A new object of the same class.

        Examples
        --------
        >>> from quorvel import BM3
        >>> BM3(v0=11.248, k0=160.0, k0_prime=4.0).with_parameters(k0=170.0).k0
        170.0
        """
        arguments = self._arguments()
        unknown = sorted(set(changes) - set(arguments))
        if unknown:
            raise TypeError(f"{type(self).__name__} has no parameter {unknown[0]!r}")
        arguments.update(changes)
        return type(self)(**arguments)

    # -- value semantics ----------------------------------------------------
    def _key(self) -> tuple[Any, ...]:
        return tuple(sorted(self._arguments().items(), key=lambda kv: kv[0]))

    def __eq__(self, other: object) -> bool:
        if type(other) is not type(self):
            return NotImplemented
        assert isinstance(other, Model)
        return self._key() == other._key()

    def __hash__(self) -> int:
        return hash((type(self).__qualname__, self._key()))

    def __reduce__(self) -> tuple[Any, ...]:
        return (_rebuild, (type(self), self._arguments()))

    def __copy__(self: M) -> M:
        return self

    def __deepcopy__(self: M, memo: dict[int, Any]) -> M:
        return self

    def _repr_items(self) -> list[str]:
        return [f"{p.name}={self._values[p.name]!r}" for p in self._parameters]

    def __repr__(self) -> str:
        return f"{type(self).__name__}({', '.join(self._repr_items())})"

