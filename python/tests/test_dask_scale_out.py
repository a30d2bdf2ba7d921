"""Scale-out: a thermal quantity over a chunked grid on a cluster of worker
processes equals the in-process evaluation, bit for bit.

Runs where Dask installs (ordinary CPython; see scripts/test_ordinary.sh).
"""

import importlib
import os
import pathlib
import pickle
import sys

import numpy as np
import pytest

da = pytest.importorskip("dask.array")
distributed = pytest.importorskip("distributed")

EXAMPLES = pathlib.Path(__file__).resolve().parents[2] / "examples"


@pytest.fixture
def example(monkeypatch):
    """examples/dask_thermal_grid.py as the module dask_thermal_grid, which
    worker processes started here import too (through PYTHONPATH), as they
    would a user's module installed on a cluster."""
    path = os.environ.get("PYTHONPATH")
    monkeypatch.setenv("PYTHONPATH", str(EXAMPLES) + (os.pathsep + path if path else ""))
    monkeypatch.syspath_prepend(str(EXAMPLES))
    monkeypatch.delitem(sys.modules, "dask_thermal_grid", raising=False)
    return importlib.import_module("dask_thermal_grid")


def test_model_pickles_and_evaluates_alike(example):
    model = example.EinsteinMgO()
    volumes = np.linspace(0.8, 1.0, 7) * model.v0
    temperatures = np.linspace(300.0, 3000.0, 7)
    expected = model.evaluate("pressure", volumes, temperatures)
    copy = pickle.loads(pickle.dumps(model))
    assert copy == model
    np.testing.assert_array_equal(copy.evaluate("pressure", volumes, temperatures), expected)


@pytest.mark.thread_unsafe
def test_chunked_grid_on_local_cluster_matches_in_process_call(example):
    model = example.EinsteinMgO()
    # 5000 x 2000 = 10^7 states in ten chunks of 10^6.
    volumes, temperatures = example.grid(5000, 2000, 500, model.v0)
    lazy = example.evaluate_grid(model, "pressure", volumes, temperatures)
    assert lazy.shape == (5000, 2000) and lazy.npartitions == 10

    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        # A failure on a worker must fail the test, not leave it waiting.
        on_cluster = client.compute(lazy).result(timeout=600)

    in_process = model.evaluate("pressure", *np.broadcast_arrays(volumes.compute(), temperatures.compute()))
    assert on_cluster.shape == in_process.shape == (5000, 2000)
    assert np.isfinite(in_process).all()
    np.testing.assert_array_equal(on_cluster.view(np.uint64), in_process.view(np.uint64))
