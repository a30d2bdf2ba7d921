"""A thermal quantity over a grid too large for one machine, with Dask.

The grid is a chunked dask.array of volumes and temperatures. Each task
receives the model (pickled once per task, a few hundred bytes) and one chunk,
and evaluates the whole chunk with one engine call, which uses every core of
the worker it lands on. Nothing is done per element in Python, so the cost
over a single in-process call is the cluster's own: scheduling, moving the
chunks, and unpickling the model once per task.

    python examples/dask_thermal_grid.py                         # LocalCluster on this machine
    python examples/dask_thermal_grid.py --scheduler HOST:PORT   # an existing cluster

Needs `dask[array]` and `distributed` (both install on ordinary CPython; on
the free-threaded build, PyYAML has no wheel yet).
"""

from __future__ import annotations

import argparse
import time
from dataclasses import dataclass

import numpy as np

from quorvel._engine import RtEos, ThermalEos


@dataclass(frozen=True)
class EinsteinMgO:
    """MgO: Mie-Grueneisen-Einstein thermal model over a third-order
    Birch-Murnaghan isotherm. Volumes in J/bar per mole (10 cm3/mol),
    pressures in GPa, temperatures in K.

    Pickles as its parameters; the engine model is built once per process.
    """

    v0: float = 1.1248
    k0: float = 160.0
    k0_prime: float = 4.0
    tr: float = 300.0
    theta0: float = 600.0
    gamma0: float = 1.5
    q: float = 1.0
    n: float = 2.0

    def __post_init__(self) -> None:
        isotherm = RtEos.bm3(self.v0, self.k0, self.k0_prime)
        engine = ThermalEos.mie_gruneisen_einstein(isotherm, self.tr, self.theta0, self.gamma0, self.q, self.n)
        object.__setattr__(self, "_engine", engine)

    def __getstate__(self) -> dict[str, float]:
        return {name: getattr(self, name) for name in self.__dataclass_fields__}

    def __setstate__(self, state: dict[str, float]) -> None:
        for name, value in state.items():
            object.__setattr__(self, name, value)
        self.__post_init__()

    def evaluate(self, quantity: str, volumes: np.ndarray, temperatures: np.ndarray) -> np.ndarray:
        return self._engine.evaluate_array(quantity, volumes, temperatures)


def evaluate_block(volumes: np.ndarray, temperatures: np.ndarray, *, model: EinsteinMgO, quantity: str) -> np.ndarray:
    """One task: the quantity over one chunk, in one engine call."""
    return model.evaluate(quantity, volumes, temperatures)


def evaluate_grid(model, quantity, volumes, temperatures):
    """The quantity over dask arrays of volumes and temperatures of one
    chunking; a lazy dask array of the same shape and chunks."""
    import dask.array as da

    return da.map_blocks(evaluate_block, volumes, temperatures, model=model, quantity=quantity, dtype=np.float64)


def grid(n_volumes, n_temperatures, chunk_volumes, v0):
    """A volume-temperature grid as two broadcast dask arrays, chunked along
    the volumes: each chunk holds chunk_volumes x n_temperatures states."""
    import dask.array as da

    volumes = da.linspace(0.75 * v0, v0, n_volumes, chunks=chunk_volumes)
    temperatures = da.linspace(300.0, 3000.0, n_temperatures, chunks=n_temperatures)
    return da.broadcast_arrays(volumes[:, None], temperatures[None, :])


def main() -> None:
    from dask.distributed import Client, LocalCluster

    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--scheduler", help="address of an existing Dask scheduler (default: a LocalCluster)")
    parser.add_argument("--volumes", type=int, default=5000)
    parser.add_argument("--temperatures", type=int, default=2000)
    parser.add_argument("--chunk", type=int, default=500, help="volumes per chunk")
    parser.add_argument("--quantity", default="pressure")
    args = parser.parse_args()

    model = EinsteinMgO()
    volumes, temperatures = grid(args.volumes, args.temperatures, args.chunk, model.v0)
    result = evaluate_grid(model, args.quantity, volumes, temperatures)
    print(f"{result.size:,} states in {result.npartitions} chunks of {args.chunk * args.temperatures:,}")

    if args.scheduler:
        client = Client(args.scheduler)
    else:
        client = Client(LocalCluster(n_workers=2, threads_per_worker=1, host="127.0.0.1", dashboard_address=None))
    with client:
        start = time.perf_counter()
        values = result.compute()
        print(f"{args.quantity}: {values.min():.3f} to {values.max():.3f} GPa, {time.perf_counter() - start:.2f} s")


if __name__ == "__main__":
    main()
