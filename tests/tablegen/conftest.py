import os
import pathlib
import sys

REPO = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tools" / "tablegen"))


def data_dir():
    """The staged raw data: $TOLVANE_DATA_DIR, else ../shared/data beside the repository."""
    return pathlib.Path(os.environ.get("TOLVANE_DATA_DIR", REPO / ".." / "shared" / "data"))
