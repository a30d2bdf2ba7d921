"""A bounded free-threaded stress test of the array maps.

Eight threads share the models and the input arrays. Every array sits on one
side of its method's parallel threshold (closed forms 65535/65536, isothermal
volumes 511/512, thermal quantities 2047/2048), and half of them carry bad
elements. Each result is compared bit for bit with the one computed on the
main thread beforehand, each error with its class, code, field and message.
One more thread rewrites an array in place while the others evaluate it: each
element of those results must be the value of the old or of the new element.
Every thread is joined with a timeout, so a hang fails the test instead of
blocking the run.
"""

import threading

import numpy as np
import pytest

from quorvel._engine import HugoniotEos, RtEos, ThermalEos

JOIN_TIMEOUT = 60.0
ROUNDS = 2


def outcome(call):
    """What a call gives: ("value", bytes) or ("error", class, code, field, message)."""
    try:
        out = call()
    except Exception as exc:  # noqa: BLE001 - the outcome is compared, not handled
        return ("error", type(exc), getattr(exc, "code", None), getattr(exc, "field", None), str(exc))
    return ("value", np.asarray(out).tobytes(), np.shape(out))


def volumes(n, bad):
    v = np.linspace(0.7 * 11.248, 1.05 * 11.248, n)
    if bad:
        v[n // 3] = -1.0
        v[n - 2] = np.nan
    return v


def build_tasks():
    bm3 = RtEos.bm3(11.248, 160.0, 4.0)
    vinet = RtEos.vinet(11.248, 160.0, 4.0)
    holz = RtEos.holzapfel(1.1248, 160.0, 4.0, 2.0, 10.0)
    thermal = ThermalEos.mie_gruneisen_debye(RtEos.bm3(1.1248, 160.0, 4.0), 300.0, 773.0, 1.5, 1.5, 2.0)
    hugoniot = HugoniotEos.linear_us_up(1.1248, 3.58, 6.6, 1.4, 0.0)
    tasks = []
    for bad in (False, True):
        for n in (65535, 65536):
            v = volumes(n, bad)
            tasks += [lambda v=v: bm3.pressure_array(v), lambda v=v: vinet.bulk_modulus_array(v),
                      lambda v=v: holz.bulk_modulus_derivative_array(v / 10, 1e-4),
                      lambda v=v: hugoniot.evaluate_array("pressure", v / 11.248)]
        for n in (511, 512):
            p = np.linspace(-5.0, 200.0, n)
            if bad:
                p[n // 2] = np.inf
            tasks.append(lambda p=p: bm3.volume_array(p))
        for n in (2047, 2048):
            v = volumes(n, bad) / 10
            t = np.linspace(300.0, 3000.0, n)
            tasks += [lambda v=v, t=t: thermal.evaluate_array("pressure", v, t),
                      lambda v=v, t=t: thermal.evaluate_array("thermal_pressure", v[::-1], t.reshape(-1))]
        # A root search per element: a short array keeps the test bounded.
        p, t = np.linspace(-1.0, 50.0, 16), np.full(16, 1500.0)
        if bad:
            p[5] = np.nan
        tasks.append(lambda p=p, t=t: thermal.volume_with_dac_confinement_array(p, t, 0.5))
    return bm3, tasks


def test_threads_sharing_models_and_arrays():
    bm3, tasks = build_tasks()
    references = [outcome(task) for task in tasks]
    assert any(r[0] == "error" for r in references) and any(r[0] == "value" for r in references)

    # The array one thread rewrites while others read it: states a and b.
    a = np.linspace(8.0, 12.0, 70_000)
    b = a[::-1].copy()
    shared = a.copy()
    p_a, p_b = bm3.pressure_array(a), bm3.pressure_array(b)
    stop = threading.Event()
    failures = []

    def mutate():
        while not stop.is_set():
            shared[:] = b
            shared[:] = a

    def mixed(out):
        ok = (out == p_a) | (out == p_b)
        return bool(ok.all())

    def work(i):
        try:
            for r in range(ROUNDS):
                for k in range(len(tasks)):
                    j = (k + 7 * i + r) % len(tasks)
                    got = outcome(tasks[j])
                    assert got == references[j], f"task {j}: {got[:2]} vs {references[j][:2]}"
                out = bm3.pressure_array(shared)
                assert mixed(out), "an element is neither the old nor the new value"
                out = bm3.pressure_array(shared[:60_000])  # sequential path, read while written
                assert mixed(np.concatenate([out, p_a[60_000:]]))
        except BaseException as exc:  # noqa: BLE001 - reported below
            failures.append(exc)

    mutator = threading.Thread(target=mutate, daemon=True)
    workers = [threading.Thread(target=work, args=(i,), daemon=True) for i in range(8)]
    mutator.start()
    for t in workers:
        t.start()
    for t in workers:
        t.join(JOIN_TIMEOUT)
    stop.set()
    mutator.join(JOIN_TIMEOUT)
    hung = [t.name for t in workers + [mutator] if t.is_alive()]
    assert not hung, f"threads still running: {hung}"
    if failures:
        raise failures[0]


@pytest.mark.parametrize("n", [65535, 65536])
def test_errors_do_not_leak_between_threads(n):
    # Half the threads fail on every call, half succeed: no state is shared.
    model = RtEos.bm3(11.248, 160.0, 4.0)
    good, bad = volumes(n, False), volumes(n, True)
    expected = model.pressure_array(good)
    failures = []

    def work(i):
        try:
            for _ in range(4):
                if i % 2:
                    with pytest.raises(Exception) as excinfo:
                        model.pressure_array(bad)
                    assert excinfo.value.code == "eos.invalid_state" and excinfo.value.field == "volume"
                else:
                    assert model.pressure_array(good).tobytes() == expected.tobytes()
        except BaseException as exc:  # noqa: BLE001
            failures.append(exc)

    threads = [threading.Thread(target=work, args=(i,), daemon=True) for i in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(JOIN_TIMEOUT)
    assert not [t for t in threads if t.is_alive()]
    if failures:
        raise failures[0]
