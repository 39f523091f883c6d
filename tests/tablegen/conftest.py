import pathlib
import sys

# The generator's modules are plain files under tools/tablegen.
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools" / "tablegen"))
