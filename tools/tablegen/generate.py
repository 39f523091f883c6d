"""Runs every table module and assembles the generated files."""
from __future__ import annotations

from dataclasses import dataclass
from pathlib import Path
from typing import Callable

from . import cpp_index, nuclides


@dataclass(frozen=True)
class Output:
    data: bytes
    # What --check compares; compressed files compare by their contents so
    # that another liblzma build cannot make an unchanged table look stale.
    content: Callable[[bytes], bytes] = lambda b: b


def generate(data_dir: Path, log: Callable[[str], None] = lambda _m: None) -> dict[str, Output]:
    data_dir = Path(data_dir)
    log("nuclides: NIST masses and compositions")
    nuc = nuclides.build(data_dir)
    sections = [nuclides.index_section(nuc)]
    index = cpp_index.write_index(sections)
    return {"index.h": Output(index.encode("ascii"))}


def write(outputs: dict[str, Output], out_dir: Path) -> None:
    out_dir.mkdir(parents=True, exist_ok=True)
    for name, output in outputs.items():
        (out_dir / name).write_bytes(output.data)


def compare(outputs: dict[str, Output], out_dir: Path) -> list[str]:
    stale = []
    for name, output in outputs.items():
        path = out_dir / name
        if not path.exists() or output.content(path.read_bytes()) != output.content(output.data):
            stale.append(name)
    return stale
