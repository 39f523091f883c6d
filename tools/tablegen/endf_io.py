"""Reading sections of the staged ENDF-6 tapes.

The tapes are xz-compressed. Only the sections a table needs are handed to
the `endf` package's section parsers; parsing whole materials (every MF6 and
covariance section) would cost seconds per tape for nothing.
"""
from __future__ import annotations

import io
import lzma
from pathlib import Path
from typing import Iterable

from endf.mf3 import parse_mf3
from endf.mf4 import parse_mf4
from endf.mf23 import parse_mf23

_PARSERS = {3: parse_mf3, 4: parse_mf4, 23: parse_mf23}


def section_texts(path: Path, wanted: Iterable[tuple[int, int]]) -> dict[tuple[int, int], str]:
    """Text of the wanted (MF, MT) sections, without their SEND records.

    Section boundaries follow the control columns (MAT 67-70, MF 71-72,
    MT 73-75); the first line of a tape is its identification record.
    """
    wanted = set(wanted)
    found: dict[tuple[int, int], list[str]] = {}
    with lzma.open(path, "rt", encoding="latin-1") as fh:
        fh.readline()  # tape identification
        for line in fh:
            try:
                mat = int(line[66:70])
                mf = int(line[70:72])
                mt = int(line[72:75])
            except ValueError:
                continue
            if mat <= 0 or mf <= 0 or mt <= 0:
                continue
            if (mf, mt) in wanted:
                found.setdefault((mf, mt), []).append(line)
    return {key: "".join(lines) for key, lines in found.items()}


def read_sections(path: Path, wanted: Iterable[tuple[int, int]]) -> dict[tuple[int, int], dict]:
    """Parsed sections (MF 3, 4 and 23), keyed by (MF, MT); absent ones omitted."""
    texts = section_texts(path, wanted)
    return {key: _PARSERS[key[0]](io.StringIO(text)) for key, text in texts.items()}
