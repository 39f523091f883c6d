"""The binary image: one flat array of little-endian float64 numbers.

Tables append their arrays in a fixed order and keep the returned offsets
(counted in doubles) in their index rows. A table added later appends after
the existing ones, so earlier offsets do not move.

The image is committed as an xz-compressed tar archive holding one member,
``IMAGE_MEMBER``; the build unpacks it with ``cmake -E tar`` (nothing is
decompressed at import).
"""
from __future__ import annotations

import hashlib
import io
import lzma
import struct
import tarfile
from typing import Iterable, Sequence

IMAGE_MEMBER = "tables.bin"
ARCHIVE_NAME = "tables.bin.tar.xz"


class ImageBuilder:
    def __init__(self) -> None:
        self._chunks: list[bytes] = []
        self.size = 0  # doubles

    def add(self, values: Iterable[float]) -> int:
        """Append an array; return its offset in doubles."""
        values = [float(v) for v in values]
        offset = self.size
        self._chunks.append(struct.pack(f"<{len(values)}d", *values))
        self.size += len(values)
        if self.size >= 2**32:
            raise ValueError("image exceeds 32-bit offsets")
        return offset

    def add_curve(self, energies: Sequence[float], values: Sequence[float]) -> tuple[int, int]:
        """Append energies then values; return (offset, count)."""
        if len(energies) != len(values):
            raise ValueError("curve with unequal lengths")
        offset = self.add(energies)
        self.add(values)
        return offset, len(energies)

    def raw(self) -> bytes:
        return b"".join(self._chunks)


def archive(raw: bytes) -> bytes:
    """Deterministic tar.xz holding the image."""
    tar_buffer = io.BytesIO()
    with tarfile.open(fileobj=tar_buffer, mode="w", format=tarfile.USTAR_FORMAT) as tar:
        info = tarfile.TarInfo(IMAGE_MEMBER)
        info.size = len(raw)
        info.mtime = 0
        info.mode = 0o644
        info.uid = info.gid = 0
        info.uname = info.gname = ""
        tar.addfile(info, io.BytesIO(raw))
    return lzma.compress(tar_buffer.getvalue(), format=lzma.FORMAT_XZ,
                         check=lzma.CHECK_CRC64, preset=9)


def unarchive(data: bytes) -> bytes:
    with tarfile.open(fileobj=io.BytesIO(lzma.decompress(data)), mode="r:") as tar:
        member = tar.getmember(IMAGE_MEMBER)
        return tar.extractfile(member).read()


def index_section(raw: bytes) -> str:
    digest = hashlib.sha256(raw).hexdigest()
    return (
        "// The image embedded by image.S: this many float64 numbers.\n"
        f"inline constexpr std::size_t image_doubles = {len(raw) // 8};\n"
        f"// SHA-256 of the image bytes: {digest}\n"
    )
