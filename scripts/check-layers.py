#!/usr/bin/env python3
"""Checks that every #include "layer/..." in src/ is allowed by the CMake dependencies of the
including file's layer (the layer itself or one it reaches through DEPS), and, with --unused,
lists the declared dependencies on our own layers that no file of the layer includes. The layers
are read from the irv_layer lines, so a new one (the engine below data, say) is checked as soon as
its folder has one; a source in a folder of no layer is refused."""
import os
import re
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
src = os.path.join(root, "src")

# Layer of each folder, and its declared dependencies on our own layers.
deps = {}
folder_of = {}
for dirpath, _, files in os.walk(src):
    if "CMakeLists.txt" not in files:
        continue
    text = open(os.path.join(dirpath, "CMakeLists.txt"), encoding="utf-8").read()
    rel = os.path.relpath(dirpath, src).replace(os.sep, "/")
    m = re.search(r"irv_layer\((\w+)\s+DEPS([^)]*)\)", text)
    if m:
        name = m.group(1)
        deps[name] = set(re.findall(r"irv::(\w+)", m.group(2)))
        folder_of[rel] = name
    for t in re.finditer(r"target_link_libraries\((irvtool)\s+PRIVATE([^)]*)\)", text):
        deps["irvtool"] = set(re.findall(r"irv::(\w+)", t.group(2))) - {"options"}
        folder_of[rel] = "irvtool"

def layer_of_path(rel_path):
    """The layer whose folder holds the path: the longest folder that is a prefix."""
    parts = rel_path.split("/")
    for n in range(len(parts) - 1, 0, -1):
        f = "/".join(parts[:n])
        if f in folder_of:
            return folder_of[f]
    return None

def reach(name, seen=None):
    seen = set() if seen is None else seen
    for d in deps.get(name, ()):
        if d not in seen:
            seen.add(d)
            reach(d, seen)
    return seen

bad = []
used = {name: set() for name in deps}
for dirpath, _, files in os.walk(src):
    for f in files:
        if not f.endswith((".h", ".cpp", ".c")):
            continue
        path = os.path.join(dirpath, f)
        rel = os.path.relpath(path, src).replace(os.sep, "/")
        own = layer_of_path(rel)
        if own is None:
            # A folder of sources without its irv_layer would be built by nothing and checked by
            # nothing: every source of src/ belongs to a layer.
            bad.append(f"src/{rel}: in no layer (its folder has no irv_layer in a CMakeLists.txt)")
            continue
        allowed = reach(own) | {own}
        for i, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
            m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
            if not m:
                continue
            target = layer_of_path(m.group(1))
            if target is None:
                continue
            if target != own:
                used[own].add(target)
            if target not in allowed:
                bad.append(f"src/{rel}:{i}: {own} includes {m.group(1)} of {target}, not among its dependencies")

for b in bad:
    print(b)
if "--unused" in sys.argv:
    for name in sorted(deps):
        for d in sorted(deps[name] - used[name]):
            print(f"{name}: declares {d}, includes nothing of it")
sys.exit(1 if bad else 0)
