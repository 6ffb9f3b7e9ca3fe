#!/usr/bin/env python3
"""Checks that no layer's library needs a symbol that only a library above it defines.

The include paths stop a layer from including a header above it, but not from declaring a
function low and defining it high: that compiles and links, and only the symbol tables show
it. Each argument is NAME=PATH of a layer's static library; every layer the build makes must
have a place in ORDER below, which follows the README's "Layout" table.

    check_layer_links.py [--plant NAME=OBJECT] NAME=LIB...

With --plant the object is counted as part of NAME's library and the check must report it:
that run passes only when the object's own upward reference is found.
"""

import subprocess
import sys

# Lowest first; libraries on one line are side by side and may not use each other.
ORDER = [
    ["brimora_engine_core"],
    ["brimora_engine_tween", "brimora_engine_gfx", "brimora_engine_audio", "brimora_engine_net"],
    ["brimora_engine_input"],
    ["brimora_engine_ui"],
    ["brimora_engine_platform"],
    ["brimora_engine_assets"],
    ["brimora_app_widgets", "brimora_app_device", "brimora_app_core"],
    ["brimora_app_data"],
    ["brimora_app_picture"],
    # The converter, which the content tool and the app's import share.
    ["brimora_convert"],
    # The content tool reads records and picture data only: nothing of images or above.
    ["brimora_app_images", "brimora_studio"],
    ["brimora_app_ui"],
    ["brimora_app_import"],
    ["brimora_app_colouring", "brimora_app_library"],
    ["brimora_app_boot"],
]
RANK = {name: rank for rank, names in enumerate(ORDER) for name in names}


def symbols(path, which):
    """(object, symbol) pairs of the file's global symbols, defined or undefined."""
    out = subprocess.run(["nm", "-A", "-P", "-g", "--" + which + "-only", path],
                         check=True, capture_output=True, text=True).stdout
    pairs = []
    for line in out.splitlines():
        where, _, rest = line.rpartition(": ")
        fields = rest.split()
        if fields:
            pairs.append((where, fields[0]))
    return pairs


def demangle(names):
    if not names:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(names), check=True, capture_output=True, text=True).stdout
    return dict(zip(names, out.splitlines()))


def main(argv):
    plant = None
    libs = {}
    args = iter(argv)
    for arg in args:
        if arg == "--plant":
            plant = next(args).split("=", 1)
            continue
        name, _, path = arg.partition("=")
        libs[name] = path
    unranked = sorted(set(libs) - set(RANK))
    if unranked:
        print("[layer links] no place in the layer order for " + ", ".join(unranked))
        return 1

    files = {name: [path] for name, path in libs.items()}
    if plant:
        files[plant[0]].append(plant[1])
    defined = {}  # symbol -> the layers defining it
    undefined = {}  # layer -> {symbol: first object using it}
    for name, paths in files.items():
        own = set()
        for path in paths:
            for _, sym in symbols(path, "defined"):
                own.add(sym)
                defined.setdefault(sym, set()).add(name)
        needs = undefined.setdefault(name, {})
        for path in paths:
            for where, sym in symbols(path, "undefined"):
                if sym not in own:
                    needs.setdefault(sym, where)

    found = []
    for name, needs in sorted(undefined.items()):
        for sym, where in sorted(needs.items()):
            owners = defined.get(sym, set()) - {name}
            if owners and min(RANK[o] for o in owners) >= RANK[name]:
                found.append((name, where, sym, sorted(owners)))

    names = demangle([sym for _, _, sym, _ in found])
    for name, where, sym, owners in found:
        print("[layer links] %s (%s) uses %s, defined only in %s, which is not below it"
              % (name, where, names.get(sym, sym), ", ".join(owners)))
    if plant:
        caught = any(where.startswith(plant[1]) for _, where, _, _ in found)
        print("[layer links] the planted upward call was " + ("reported" if caught else "NOT reported"))
        return 0 if caught else 1
    if not found:
        print("[layer links] %d libraries, no call into a layer above" % len(libs))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
