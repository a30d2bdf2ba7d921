"""Plots of a fit: valid 800 x 600 PNG files on a headless backend."""

import pathlib
import struct

import numpy as np
import pytest

import quorvel
from quorvel import _backend

matplotlib = pytest.importorskip("matplotlib")
matplotlib.use("Agg")
from quorvel import plotting  # noqa: E402

pytestmark = pytest.mark.skipif(not _backend.fitting_available(), reason="no fitting backend")

DATA = pathlib.Path(__file__).resolve().parents[2] / "data"


def png_size(path):
    head = pathlib.Path(path).read_bytes()[:24]
    assert head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR"
    return struct.unpack(">II", head[16:24])


@pytest.fixture(scope="module")
def quartz_fit():
    data = quorvel.read_data(DATA / "quartz_pv_angel1997.csv")
    return quorvel.fit(data, quorvel.BM3(113.0, 37.0, 6.0, volume_unit="A3"), weights="pv")


@pytest.fixture(scope="module")
def thermal_fit():
    truth = quorvel.MieGruneisenDebye(quorvel.BM3(11.248, 160.0, 4.0), 300.0, theta0=773.0, gamma0=1.5, q=1.5, n=2.0)
    t = np.repeat([300.0, 1500.0], 4)
    v = np.tile([10.0, 10.4, 10.8, 11.2], 2)
    data = quorvel.Dataset(pressure=truth.pressure(v, t) + 0.05, volume=v, temperature=t, sigma_pressure=np.full(8, 0.1))
    return quorvel.fit(data, truth, refine=["k0", "gamma0"])


def test_isothermal_fit_writes_three_plots(quartz_fit, tmp_path):
    written = plotting.save_plots(quartz_fit, tmp_path)
    assert [pathlib.Path(p).name for p in written] == ["pv.png", "ff.png", "ellipse_K0_K0_prime.png"]
    for path in written:
        assert png_size(path) == (800, 600)


def test_thermal_fit_writes_pv_and_ellipse(thermal_fit, tmp_path):
    written = plotting.save_plots(thermal_fit, tmp_path)
    assert [pathlib.Path(p).name for p in written] == ["pv.png", "ellipse_K0_gamma0.png"]
    for path in written:
        assert png_size(path) == (800, 600)
    with pytest.raises(ValueError, match="needs an isothermal fit"):
        thermal_fit.plot_ff()


def test_plots_draw_on_a_given_axes(quartz_fit):
    from matplotlib.figure import Figure

    fig = Figure()
    ax = fig.add_subplot()
    assert quartz_fit.plot_pv(ax=ax) is fig
    assert len(ax.lines) >= 1 and len(fig.axes) == 1  # no residual panel on a given axes
    assert quartz_fit.plot_ellipse("k0", "k0_prime", ax=ax) is fig
    assert quartz_fit.plot_residuals() is not fig


def test_ellipse_bad_parameters(quartz_fit):
    with pytest.raises(quorvel.errors.FitValidationError, match="unknown parameter"):
        quartz_fit.plot_ellipse("k0", "theta0")
    with pytest.raises(ValueError, match="two different parameters"):
        quartz_fit.plot_ellipse("k0", "K0")


@pytest.mark.parametrize("level, delta_chi2", [(0.683, 2.2976), (0.954, 6.1585)])
def test_ellipse_boundary_is_a_delta_chi2_contour_of_two_parameters(level, delta_chi2):
    cov = np.array([[4.0, 1.2], [1.2, 1.0]])
    points = plotting.ellipse_points([1.0, 2.0], cov, level) - [1.0, 2.0]
    chi2 = np.einsum("ij,jk,ik->i", points, np.linalg.inv(cov), points)
    assert np.allclose(chi2, delta_chi2, rtol=1e-3)


def test_finite_strain_of_bm3_is_linear():
    eos = quorvel.BM3(11.248, 160.0, 4.5)
    v = np.array([11.0, 10.0, 9.0])
    f = plotting.eulerian_strain(v, 11.248)
    assert np.allclose(plotting.normalized_pressure(eos.pressure(v), f), 160.0 * (1 + 1.5 * 0.5 * f), rtol=1e-12)


@pytest.mark.parametrize("kind, kwargs", [("pv", {}), ("ff", {}), ("residuals", {}),
                                          ("ellipse", {"first": "v0", "second": "k0"})])
def test_plot_dispatches_by_kind(quartz_fit, kind, kwargs):
    from matplotlib.figure import Figure

    assert isinstance(quartz_fit.plot(kind, **kwargs), Figure)


def test_plot_unknown_kind(quartz_fit):
    with pytest.raises(ValueError, match="kind must be one of"):
        quartz_fit.plot("3d")
