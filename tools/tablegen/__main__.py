"""python -m tools.tablegen --data ../shared/data --out src/tables [--check]"""
from __future__ import annotations

import argparse
import sys
from pathlib import Path

from . import generate


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(
        prog="python -m tools.tablegen",
        description="Build the compiled-in nuclear-data tables from the staged evaluations.")
    parser.add_argument("--data", type=Path, default=Path("../shared/data"),
                        help="directory of the staged raw data (default: ../shared/data)")
    parser.add_argument("--out", type=Path, default=Path("src/tables"),
                        help="directory the generated files go to (default: src/tables)")
    parser.add_argument("--check", action="store_true",
                        help="regenerate and compare with the files in --out; write nothing")
    args = parser.parse_args(argv)

    outputs = generate.generate(args.data, log=lambda msg: print(msg, file=sys.stderr))
    if args.check:
        stale = generate.compare(outputs, args.out)
        for name in stale:
            print(f"differs: {args.out / name}", file=sys.stderr)
        return 1 if stale else 0
    generate.write(outputs, args.out)
    for name, output in outputs.items():
        print(f"wrote {args.out / name} ({len(output.data)} bytes)", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
