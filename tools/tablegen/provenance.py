"""Per-key provenance of the curves: which evaluation each came from."""
from __future__ import annotations

import csv
import io
from dataclasses import dataclass

HEADER = ("table", "key", "library", "version", "file", "stand_in")


@dataclass(frozen=True)
class Source:
    library: str   # "ENDF/B" or "JEFF"
    version: str   # "VIII.0", "3.3", ...
    file: str      # path under the data directory


def source_from_manifest(manifest_version: str, file: str) -> Source:
    """Manifest versions are ENDF/B versions ("VIII.1") or "JEFF-3.3"."""
    if manifest_version.startswith("JEFF-"):
        return Source("JEFF", manifest_version[len("JEFF-"):], file)
    return Source("ENDF/B", manifest_version, file)


def write_csv(rows: list[tuple[str, str, Source, str]]) -> bytes:
    """rows: (table, key, source, key of the evaluation standing in, or "")."""
    buffer = io.StringIO()
    writer = csv.writer(buffer, lineterminator="\n")
    writer.writerow(HEADER)
    for table, key, source, stand_in in rows:
        writer.writerow((table, key, source.library, source.version, source.file, stand_in))
    return buffer.getvalue().encode("ascii")
