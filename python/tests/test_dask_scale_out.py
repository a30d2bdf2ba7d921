"""Scale-out: a thermal quantity over a chunked grid on a cluster of worker
processes equals the in-process evaluation, bit for bit.

Runs where Dask installs (ordinary CPython; see scripts/test_ordinary.sh).
"""

import pathlib
import pickle
import runpy
import types

import numpy as np
import pytest

da = pytest.importorskip("dask.array")
distributed = pytest.importorskip("distributed")

EXAMPLE = pathlib.Path(__file__).resolve().parents[2] / "examples" / "dask_thermal_grid.py"


@pytest.fixture(scope="module")
def example():
    """examples/dask_thermal_grid.py. The workers never import it: its tasks
    are bound methods of the package's models."""
    return types.SimpleNamespace(**runpy.run_path(str(EXAMPLE)))


@pytest.fixture(scope="module")
def client():
    """Two worker processes on loopback, one thread each."""
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        yield client


def test_task_function_pickles_as_the_model(example):
    model = example.mgo()
    task = pickle.loads(pickle.dumps(model.pressure))
    assert task.__self__ == model and task.__self__ is not model
    volumes = np.linspace(0.8, 1.0, 7) * 11.248
    temperatures = np.linspace(300.0, 3000.0, 7)
    np.testing.assert_array_equal(task(volumes, temperatures), model.pressure(volumes, temperatures))


@pytest.mark.thread_unsafe
@pytest.mark.parametrize("quantity", ["pressure", "heat_capacity_v"])
def test_chunked_grid_on_local_cluster_matches_in_process_call(example, client, quantity):
    model = example.mgo()
    # 5000 x 2000 = 10^7 states in ten chunks of 10^6.
    volumes, temperatures = example.grid(5000, 2000, 500, 11.248)
    lazy = example.evaluate_grid(model, quantity, volumes, temperatures)
    assert lazy.shape == (5000, 2000) and lazy.npartitions == 10

    # A failure on a worker must fail the test, not leave it waiting.
    on_cluster = client.compute(lazy).result(timeout=600)

    in_process = getattr(model, quantity)(volumes.compute(), temperatures.compute())
    assert on_cluster.shape == in_process.shape == (5000, 2000)
    assert np.isfinite(in_process).all()
    np.testing.assert_array_equal(on_cluster.view(np.uint64), in_process.view(np.uint64))
