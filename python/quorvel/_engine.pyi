"""Type stub of the native engine: its classes and functions are typed as Any here."""

from typing import Any

def __getattr__(name: str) -> Any: ...
