import pathlib
import sys

# The generator is the package tools.tablegen under the repository root.
REPO = pathlib.Path(__file__).resolve().parents[2]
if str(REPO) not in sys.path:
    sys.path.insert(0, str(REPO))
