"""Reading measurement files: every malformed file is a DataFileError that names the
file, the line and the column, and an unknown column is ignored with a warning."""

import pathlib
import warnings

import numpy as np
import pytest

import quorvel
from quorvel.errors import DataFileError, ValidationError

DATA = pathlib.Path(__file__).resolve().parents[2] / "data"


def write(tmp_path, text, name="points.csv"):
    path = tmp_path / name
    path.write_text(text, encoding="utf-8")
    return path


def test_reads_the_quartz_file():
    data = quorvel.read_data(DATA / "quartz_pv_angel1997.csv")
    assert len(data) == 22 and data.columns == ("P", "sigma_P", "V", "sigma_V")
    assert data.pressure[1] == 0.430 and data.volume[1] == 111.725 and data.sigma_pressure[0] == 1e-6
    assert data.lines[0] == 7 and data.temperature is None and data.skipped == ()


def test_mgo_file_warns_about_the_unknown_column_and_stops_at_a_zero_sigma():
    with pytest.warns(quorvel.DataWarning, match=r"mgo_pvt_dewaele2000.csv:6: ignoring unknown column 'a_Pt'"):
        with pytest.raises(DataFileError) as info:
            quorvel.read_data(DATA / "mgo_pvt_dewaele2000.csv")
    err = info.value
    assert (err.line, err.column, err.code) == (55, "sigma_P", "data.invalid_file")
    assert str(err).startswith(f"{DATA / 'mgo_pvt_dewaele2000.csv'}:55: column sigma_P: uncertainty must be positive")
    assert isinstance(err, ValueError)


def test_mgo_file_with_skip_invalid_lists_the_skipped_rows():
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", quorvel.DataWarning)
        data = quorvel.read_data(DATA / "mgo_pvt_dewaele2000.csv", skip_invalid=True)
    assert [row.line for row in data.skipped] == [55, 57]
    assert all("sigma_P = 0" in row.reason for row in data.skipped)
    assert 55 not in data.lines and len(data) == len(data.lines)
    assert data.columns == ("P", "sigma_P", "V", "sigma_V", "T", "sigma_T")
    assert np.all(data.sigma_pressure > 0)


@pytest.mark.parametrize(
    "text",
    [
        "# a comment\nV  P  T\n10.0 1.0 300\n9.5 2.0 300\n",
        "v,p,t\n10.0,1.0,300\n9.5,2.0,300\n",
        "T\tP\tV\n300\t1.0\t10.0\n300\t2.0\t9.5\n\n",
    ],
    ids=["whitespace", "lower-case csv", "tabs"],
)
def test_columns_in_any_order_and_either_format(tmp_path, text):
    data = quorvel.read_data(write(tmp_path, text))
    assert data.pressure.tolist() == [1.0, 2.0] and data.volume.tolist() == [10.0, 9.5]
    assert data.temperature.tolist() == [300.0, 300.0] and data.sigma_pressure is None


@pytest.mark.parametrize(
    "text, line, column, message",
    [
        ("", None, None, "the file is empty"),
        ("# only comments\n\n", None, None, "the file is empty"),
        ("1.0,10.0\n2.0,9.5\n", 1, None, "no header"),
        ("P,sigma_P\n1.0,0.1\n", 1, None, "missing column V"),
        ("V\n10.0\n", 1, None, "missing column P"),
        ("P,V,p\n1,2,3\n", 1, None, "column P appears twice"),
        ("P,V\n", 1, None, "no data rows"),
        ("P,V\n1.0,10.0\n2.0,abc\n", 3, "V", "'abc' is not a number"),
        ("P,V\n1.0,10.0\n2.0,\n", 3, "V", "'' is not a number"),
        ("P,V\nnan,10.0\n", 2, "P", "'nan' is not a finite number"),
        ("P,V\n1.0,inf\n", 2, "V", "'inf' is not a finite number"),
        ("P,V\n1.0,-10.0\n", 2, "V", "must be positive, found -10.0"),
        ("P,V,T\n1.0,10.0,0\n", 2, "T", "must be positive, found 0"),
        ("P,V,sigma_P\n1.0,10.0,-0.1\n", 2, "sigma_P", "uncertainty must be positive, found -0.1"),
        ("P,V,sigma_V\n1.0,10.0,0\n", 2, "sigma_V", "uncertainty must be positive, found 0"),
        ("P,V\n1.0,10.0,3\n", 2, None, "expected 2 columns as in the header, found 3"),
    ],
    ids=["empty", "comments-only", "no-header", "no-V", "no-P", "duplicate", "no-rows", "text-cell", "empty-cell",
         "nan", "inf", "negative-V", "zero-T", "negative-sigma", "zero-sigma", "ragged"],
)
def test_malformed_files_name_file_line_and_column(tmp_path, text, line, column, message):
    path = write(tmp_path, text)
    with pytest.raises(DataFileError) as info:
        quorvel.read_data(path)
    err = info.value
    assert (err.path, err.line, err.column) == (str(path), line, column)
    assert message in err.reason
    location = str(path) + ("" if line is None else f":{line}") + ("" if column is None else f": column {column}")
    assert str(err) == f"{location}: {err.reason}"


def test_missing_file(tmp_path):
    with pytest.raises(DataFileError, match="cannot read the file"):
        quorvel.read_data(tmp_path / "absent.csv")


def test_skip_invalid_skips_only_bad_uncertainties(tmp_path):
    path = write(tmp_path, "P,V,sigma_P\n1.0,10.0,0\n2.0,9.5,-1\n3.0,9.0,0.1\n")
    data = quorvel.read_data(path, skip_invalid=True)
    assert [r.line for r in data.skipped] == [2, 3] and data.pressure.tolist() == [3.0]
    with pytest.raises(DataFileError, match="no data rows"):
        quorvel.read_data(write(tmp_path, "P,V,sigma_P\n1.0,10.0,0\n"), skip_invalid=True)


@pytest.mark.parametrize(
    "kwargs, message",
    [
        (dict(pressure=[], volume=[]), "at least one point"),
        (dict(pressure=[1.0, 2.0], volume=[10.0]), "volume has 1 values, expected 2"),
        (dict(pressure=[1.0], volume=[0.0]), "volume must be positive"),
        (dict(pressure=[np.nan], volume=[10.0]), "pressure must be finite"),
        (dict(pressure=[1.0], volume=[10.0], sigma_pressure=[0.0]), "sigma_pressure must be positive"),
        (dict(pressure=[1.0], volume=[10.0], sigma_temperature=[1.0]), "sigma_temperature given without"),
    ],
)
def test_datasets_from_arrays_are_validated(kwargs, message):
    with pytest.raises(ValidationError, match=message):
        quorvel.Dataset(**kwargs)


def test_dataset_from_arrays():
    data = quorvel.Dataset(pressure=(0.0, 1.0), volume=np.array([10.0, 9.9]), temperature=[300, 300])
    assert data.pressure.dtype == np.float64 and not data.pressure.flags.writeable
    assert data.lines.tolist() == [1, 2] and data.source == "arrays"
    assert repr(data) == "Dataset(2 points, columns P, V, T)"
