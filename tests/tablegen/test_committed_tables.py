"""The committed tables against the ones built before resonance ranges were filled in.

Only removal curves of evaluations with resonance parameters changed: the
dose and photon tables (the image ahead of the first removal curve, and their
index rows) and the curves of H1 and B10 are the bytes they were.
"""
import csv
import hashlib
import io
import pathlib
import re
import tarfile

import pytest

TABLES = pathlib.Path(__file__).resolve().parents[2] / "src" / "tables"

# SHA-256 of the tables as generated from MF3 as tabulated everywhere.
BEFORE = {
    "image ahead of the removal curves": "86b65962f67b5cc7feb65425b9d9941dcd3aad579afaa80a4b384a78530cdc32",
    "H1": "2a3cf5e05ae6993ba251466906aaccc465c3cc7d3556ec4a9f9ee0fb01c8bdd8",
    "B10": "3583a9f11467f5219cd6afb63c5c5b1004a748d7181b96ed493556fe911ee262",
    "photon_dose_rows": "98b901865b316f457fc35b2c83488eb1d98baf28e51307495f176ca54544b1af",
    "neutron_dose_rows": "a150d5644ba9fee027f76be31b648db433d88649fe6a01af39daffaccb7d438e",
    "photon_rows": "da4cb861b477973fa684c7f801c41df73ddd8c9abca6eeb9a334cd85848b194d",
}


@pytest.fixture(scope="module")
def index():
    return (TABLES / "index.h").read_text()


@pytest.fixture(scope="module")
def image():
    with tarfile.open(TABLES / "tables.bin.tar.xz") as tar:
        return tar.extractfile("tables.bin").read()


def rows_text(index, name):
    return re.search(r"CurveRow %s\[\d+\] = \{(.*?)\n\};" % name, index, re.S).group(1)


def curve_rows(index, name):
    return {key: (int(offset), int(count))
            for key, offset, count in re.findall(r'\{"([^"]+)", (\d+)u, (\d+)u\}', rows_text(index, name))}


def sha(data):
    return hashlib.sha256(data if isinstance(data, bytes) else data.encode()).hexdigest()


def test_dose_and_photon_tables_are_unchanged(index, image):
    first_removal = min(offset for offset, _ in curve_rows(index, "removal_rows").values())
    assert sha(image[:8 * first_removal]) == BEFORE["image ahead of the removal curves"]
    for name in ("photon_dose_rows", "neutron_dose_rows", "photon_rows"):
        assert sha(rows_text(index, name)) == BEFORE[name], name


@pytest.mark.parametrize("key", ["H1", "B10"])
def test_curves_of_evaluations_without_resonance_parameters_are_unchanged(index, image, key):
    offset, count = curve_rows(index, "removal_rows")[key]
    assert sha(image[8 * offset:8 * (offset + 2 * count)]) == BEFORE[key]


def test_provenance_names_the_processing_of_the_resonance_ranges():
    with open(TABLES / "provenance.csv", newline="") as fh:
        rows = {(r["table"], r["key"]): r for r in csv.DictReader(io.StringIO(fh.read()))}
    for key in ("H1", "B10"):
        assert rows["removal", key]["processing"] == ""
    for key in ("Fe56", "Fe57", "Al27", "U238"):
        note = rows["removal", key]["processing"]
        assert note.startswith("NJOY 2016.") and "293.6 K" in note and "thinned to 0.001" in note, key
    assert rows["removal", "Fe57"]["stand_in"] == "Fe56"
    assert all(r["processing"] == "" for (table, _), r in rows.items() if table == "photon")
