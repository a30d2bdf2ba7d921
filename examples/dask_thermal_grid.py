"""A thermal quantity over a grid too large for one machine, with Dask.

The grid is a pair of chunked dask arrays, volumes and temperatures. Each
task receives the model (pickled once per task: its parameters, a few hundred
bytes) and one chunk, and evaluates the whole chunk with one call, which uses
every core of the worker it lands on. Nothing is done per element in Python,
so the cost over a single in-process call is the cluster's own: scheduling,
moving the chunks, and unpickling the model once per task. The workers need
quorvel installed, nothing else from here.

    python examples/dask_thermal_grid.py                         # LocalCluster on this machine
    python examples/dask_thermal_grid.py --scheduler HOST:PORT   # an existing cluster

Needs `dask[array]` and `distributed` (both install on ordinary CPython; on
the free-threaded build, PyYAML has no wheel yet).
"""

from __future__ import annotations

import argparse
import time

import quorvel


def mgo() -> quorvel.MieGruneisenEinstein:
    """MgO: Mie-Grueneisen-Einstein thermal model over a third-order
    Birch-Murnaghan isotherm (cm3/mol, GPa, K)."""
    isotherm = quorvel.BM3(v0=11.248, k0=160.0, k0_prime=4.0)
    return quorvel.MieGruneisenEinstein(isotherm, tr=300.0, theta0=600.0, gamma0=1.5, q=1.5, n=2.0)


def grid(n_volumes, n_temperatures, chunk_volumes, v0):
    """A volume-temperature grid as two broadcast dask arrays, chunked along
    the volumes: each chunk holds chunk_volumes x n_temperatures states."""
    import dask.array as da

    volumes = da.linspace(0.75 * v0, v0, n_volumes, chunks=chunk_volumes)
    temperatures = da.linspace(300.0, 3000.0, n_temperatures, chunks=n_temperatures)
    return da.broadcast_arrays(volumes[:, None], temperatures[None, :])


def evaluate_grid(model, quantity, volumes, temperatures):
    """A lazy dask array of `quantity` (the name of one of the model's
    (volume, temperature) methods, e.g. "pressure" or "heat_capacity_v") over
    volumes and temperatures of one shape and chunking. The task function is
    the model's bound method: pickling it pickles the model."""
    import dask.array as da
    import numpy as np

    return da.map_blocks(getattr(model, quantity), volumes, temperatures, dtype=np.float64)


def main() -> None:
    from dask.distributed import Client, LocalCluster

    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--scheduler", help="address of an existing Dask scheduler (default: a LocalCluster)")
    parser.add_argument("--volumes", type=int, default=5000)
    parser.add_argument("--temperatures", type=int, default=2000)
    parser.add_argument("--chunk", type=int, default=500, help="volumes per chunk")
    parser.add_argument("--quantity", default="pressure")
    args = parser.parse_args()

    model = mgo()
    volumes, temperatures = grid(args.volumes, args.temperatures, args.chunk, model.isothermal.v0)
    result = evaluate_grid(model, args.quantity, volumes, temperatures)
    print(f"{model!r}")
    print(f"{result.size:,} states in {result.npartitions} chunks of {args.chunk * args.temperatures:,}")

    if args.scheduler:
        client = Client(args.scheduler)
    else:
        client = Client(LocalCluster(n_workers=2, threads_per_worker=1, host="127.0.0.1", dashboard_address=None))
    with client:
        start = time.perf_counter()
        values = result.compute()
        print(f"{args.quantity}: {values.min():.6g} to {values.max():.6g}, {time.perf_counter() - start:.2f} s")


if __name__ == "__main__":
    main()
