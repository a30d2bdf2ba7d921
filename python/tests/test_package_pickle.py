"""Pickling: models keep their constructor arguments and rebuild the engine object
when unpickled, so they travel to worker processes (multiprocessing,
concurrent.futures, Dask)."""

import multiprocessing
import pickle
from concurrent.futures import ProcessPoolExecutor

import numpy as np
import pytest

import quorvel
import package_catalog as catalog


def round_trip(model):
    copy = pickle.loads(pickle.dumps(model, protocol=pickle.HIGHEST_PROTOCOL))
    assert copy == model and hash(copy) == hash(model) and repr(copy) == repr(model)
    assert copy is not model and copy._engine is not model._engine
    return copy


@pytest.mark.parametrize("factory", list(catalog.ISOTHERMAL))
def test_isothermal_models_round_trip(factory):
    model = catalog.isothermal(factory)
    copy = round_trip(model)
    volumes = np.array([11.0, 10.0, 9.5])
    assert np.array_equal(copy.pressure(volumes), model.pressure(volumes))


def test_cell_volume_units_round_trip():
    model = quorvel.Holzapfel(74.698, 160.0, 4.0, 2.0, 10.0, volume_unit="A3", z=4)
    assert round_trip(model).volume_unit == model.volume_unit
    assert round_trip(model).pressure(70.0) == model.pressure(70.0)


@pytest.mark.parametrize("factory", list(catalog.THERMAL))
def test_thermal_models_round_trip(factory):
    model = catalog.thermal(factory)
    copy = round_trip(model)
    assert copy.pressure([11.0, 10.0], 1500.0).tolist() == model.pressure([11.0, 10.0], 1500.0).tolist()


def test_hugoniot_round_trips():
    model = quorvel.LinearUsUpHugoniot(7.11, 8.93, 3.94, 1.49, 0.1)
    assert round_trip(model).pressure(6.5) == model.pressure(6.5)


def test_process_pool_map_over_chunks():
    # "spawn" starts fresh interpreters, so the models really travel pickled.
    mgo = quorvel.MieGruneisenDebye(catalog.isothermal("bm3"), 300.0, **catalog.MGD)
    pressures = np.linspace(0.0, 100.0, 160).reshape(8, 20)
    with ProcessPoolExecutor(max_workers=2, mp_context=multiprocessing.get_context("spawn")) as pool:
        chunks = list(pool.map(mgo.volume, pressures, [2000.0] * len(pressures)))
    assert np.array_equal(np.stack(chunks), mgo.volume(pressures, 2000.0))
