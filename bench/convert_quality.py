#!/usr/bin/env python3
"""Converts the drawings listed in bench/clipart-set.txt (Debian's openclipart-svg) and
photos given with --photo, lints each package, and reports the figures the converter is
held to: ink kept, closest palette pair, white paintable backgrounds, the touch rule,
colour difference (of the finished picture, and of the zones' palette colours), thumbnail
darkness, wall time and memory.

    scripts/install-deps.sh --quality   # the drawings and photos
    bench/convert_quality.py build/release/brimora-studio [--size 2048] [--jobs N]
        [--photo /usr/share/backgrounds/mate/nature/LadyBird.jpg ...]
        [--previews DIR] [--settings FILE]
"""
import argparse
import concurrent.futures
import json
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CLIPART = "/usr/share/openclipart/svg"


def convert(studio, source, out, size, settings, previews):
    name = os.path.splitext(os.path.basename(source))[0]
    report = os.path.join(out, name + ".json")
    command = ["/usr/bin/time", "-f", "%e %M", studio, "convert", source, "--id", "q", "--out", out,
               "--size", str(size), "--report", report]
    if previews:
        command += ["--preview", os.path.join(previews, name + ".png")]
    if settings:
        command += ["--settings", settings]
    run = subprocess.run(command, capture_output=True, text=True)
    if run.returncode != 0:
        return {"name": name, "error": run.stderr.strip().splitlines()[-1] if run.stderr.strip() else "failed"}
    seconds, kib = run.stderr.strip().splitlines()[-1].split()
    lint_command = [studio, "lint", os.path.join(out, "q.pdf")] + (["--settings", settings] if settings else [])
    lint = subprocess.run(lint_command, capture_output=True, text=True)
    with open(report) as f:
        r = json.load(f)
    return {
        "name": name,
        "zones": r["zones"],
        "colours": r["colours"],
        "lineDrawing": r["lineDrawing"],
        "inkKept": r["ink"]["keptShare"],
        "hasInk": r["ink"]["sourceShare"] > 0.0005,
        "closest": r["closestPaletteDeltaE"] if r["closestPaletteDeltaE"] is not None else float("nan"),
        "whiteBackground": lint.stdout.count("white-background"),
        "smallTargets": lint.stdout.count("small-target") + lint.stdout.count("label-outside"),
        "sound": lint.returncode == 0,
        "deltaE": r["deltaE"]["mean"],
        "paletteDeltaE": r["deltaE"].get("paletteMean", r["deltaE"]["mean"]),
        "thumbDark": r["thumbnailDarkShare"],
        "smallestMm": r["smallestZoneMm"],
        "seconds": float(seconds),
        "mib": int(kib) / 1024,
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("studio")
    parser.add_argument("--size", type=int, default=2048)
    parser.add_argument("--photo", action="append", default=[])
    parser.add_argument("--previews")
    parser.add_argument("--settings")
    parser.add_argument("--set", default=os.path.join(HERE, "clipart-set.txt"))
    parser.add_argument("--jobs", type=int, default=1, help="conversions at once (times are then measured under that load)")
    args = parser.parse_args()
    with open(args.set) as f:
        drawings = [os.path.join(CLIPART, line.strip()) for line in f if line.strip() and not line.startswith("#")]
    if args.previews:
        os.makedirs(args.previews, exist_ok=True)
    work = [(source, args.size, False) for source in drawings] + [(source, 1045, True) for source in args.photo]

    def one(item):
        source, size, photo = item
        with tempfile.TemporaryDirectory() as out:
            return dict(convert(args.studio, source, out, size, args.settings, args.previews), photo=photo)

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        rows = list(pool.map(one, work))
    print(f"{'picture':34} zones cols  ink%  minΔE white small ΔE  thumb% mm    s    MiB")
    for r in rows:
        if "error" in r:
            print(f"{r['name'][:34]:34} ERROR {r['error']}")
            continue
        print(f"{r['name'][:34]:34} {r['zones']:5} {r['colours']:4} {100 * r['inkKept']:5.1f} {r['closest']:5.1f} "
              f"{r['whiteBackground']:5} {r['smallTargets']:5} {r['deltaE']:5.2f} {100 * r['thumbDark']:5.2f} "
              f"{r['smallestMm']:4.1f} {r['seconds']:5.2f} {r['mib']:5.0f}{'  bw' if r['lineDrawing'] else ''}")
    good = [r for r in rows if "error" not in r]
    art = [r for r in good if not r["photo"]]
    inked = [r for r in art if r["hasInk"]]
    coloured = [r for r in art if not r["lineDrawing"]]
    print()
    print(f"drawings {len(art)}, with ink {len(inked)}, colouring-book pages {len(art) - len(coloured)}, failed {len(rows) - len(good)}")
    if inked:
        kept = [r["inkKept"] for r in inked]
        print(f"ink kept: median {100 * statistics.median(kept):.1f} %, minimum {100 * min(kept):.1f} %")
        print(f"thumbnail dark pixels (with ink): minimum {100 * min(r['thumbDark'] for r in inked):.2f} %")
    pairs = [r["closest"] for r in good if r["closest"] == r["closest"]]
    print(f"closest palette pair: minimum ΔE {min(pairs):.1f} (pictures of one colour left out: {len(good) - len(pairs)})")
    print(f"white paintable backgrounds: {sum(r['whiteBackground'] > 0 for r in good)}")
    print(f"touch rule: {sum(r['smallTargets'] == 0 for r in good)} of {len(good)} pass; lint sound: {sum(r['sound'] for r in good)}")
    if coloured:
        print(f"mean ΔE to the source (coloured drawings): mean {statistics.mean(r['deltaE'] for r in coloured):.2f}, "
              f"maximum {max(r['deltaE'] for r in coloured):.2f}; to the zones' palette colours: mean "
              f"{statistics.mean(r['paletteDeltaE'] for r in coloured):.2f}, maximum {max(r['paletteDeltaE'] for r in coloured):.2f}")
    print(f"wall time (drawings): median {statistics.median(r['seconds'] for r in art):.2f} s, "
          f"maximum {max(r['seconds'] for r in art):.2f} s; memory maximum {max(r['mib'] for r in good):.0f} MiB")
    for r in good:
        if r["photo"]:
            print(f"photo {r['name']}: {r['seconds']:.2f} s, {r['mib']:.0f} MiB, {r['colours']} colours, ΔE {r['deltaE']:.2f}")
    return 0 if len(good) == len(rows) else 1


if __name__ == "__main__":
    sys.exit(main())
