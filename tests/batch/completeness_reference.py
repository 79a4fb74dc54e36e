#!/usr/bin/python3
"""Completeness of `dravelkorn quality` against cctbx's miller.array.completeness() on the real
HKLF 4 files: the same space group, cell, d range and anomalous flag (Friedel mates apart where
the point group has no inversion). Prints one line per file and shell and exits 1 when a
fraction differs by more than 0.001, 77 (skipped) when cctbx or the data are missing.

    completeness_reference.py DRAVELKORN REALDATA_DIR [--table]
"""
import json
import os
import subprocess
import sys

try:
    from cctbx import crystal, miller
    from cctbx.array_family import flex
except ImportError:
    print("cctbx (python3-cctbx) not installed")
    sys.exit(77)

# File, cell, space group as cells.md gives them.
FILES = [
    ("hklf4_crystals_bruce_shelx4.hkl",
     (7.28550, 12.39540, 16.47080, 98.32998, 90.80698, 99.24500), "P-1"),
    ("hklf4_gsas2_2b_merotwin.hkl", (12.7506, 12.7506, 27.6245, 90, 90, 120), "P32"),
    ("hklf4_crystals_hibflq_merotwin.hkl", (6.4118, 6.4118, 27.5508, 90, 90, 90), "I41/a"),
    ("hklf4_crystals_CCDC677069_batches.hkl",
     (19.0547, 5.9001, 23.5604, 90, 94.4109, 90), "C2/m"),
    ("hklf4_finalcif_DK_Zucker2_batches.hkl", (7.7160, 8.6638, 10.8118, 90, 102.982, 90), "P21"),
    ("hklf4_finalcif_SH2185_Cu.hkl", (7.7192, 11.0672, 20.9366, 90, 90, 90), "P212121"),
    ("hklf4_finalcif_twinabs_twin4.hkl",
     (8.1475, 9.4260, 11.6175, 79.430, 82.715, 79.618), "P-1"),
    ("hklf4_structurefinder_DK_NTD106c.hkl",
     (7.9492, 8.9757, 11.3745, 106.9736, 91.9625, 103.4556), "P-1"),
]

TOLERANCE = 0.001


def read_indices(path):
    """The Miller indices of the data lines, read in fixed columns (3I4) as the program reads
    them, up to the 0 0 0 line, a blank line or the end of the file."""
    indices = []
    with open(path, "rb") as f:
        for raw in f.read().decode("latin-1").splitlines():
            if raw.strip() == "":
                break
            try:
                h, k, l = (int(raw[i:i + 4]) for i in (0, 4, 8))
            except ValueError:
                break
            if h == 0 and k == 0 and l == 0:
                break
            indices.append((h, k, l))
    return indices


def cctbx_completeness(indices, cell, space_group, anomalous, shells):
    symmetry = crystal.symmetry(unit_cell=cell, space_group_symbol=space_group)
    observed = miller.set(symmetry, flex.miller_index(indices), anomalous_flag=anomalous)
    unique = observed.map_to_asu().unique_under_symmetry()
    unique = unique.remove_systematic_absences()
    d_max, d_min = unique.d_max_min()
    # The data's own range, as the program's overall figure takes it.
    overall = unique.completeness(d_max=d_max * (1 + 1e-9))
    complete = unique.complete_set(d_max=d_max * (1 + 1e-9))
    d_observed = unique.d_spacings().data()
    d_complete = complete.d_spacings().data()
    per_shell = []
    for shell in shells:
        # Shell edges lie half-way between distinct values: nothing sits on them.
        low, high = shell["d_min"], shell["d_max"]
        n_obs = ((d_observed >= low * (1 - 1e-9)) & (d_observed <= high * (1 + 1e-9))).count(True)
        n_all = ((d_complete >= low * (1 - 1e-9)) & (d_complete <= high * (1 + 1e-9))).count(True)
        per_shell.append((n_obs, n_all))
    return overall, unique.size(), complete.size(), per_shell, (d_max, d_min)


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        sys.exit(2)
    binary, realdata = sys.argv[1], sys.argv[2]
    table = "--table" in sys.argv
    failures = 0
    checked = 0
    for name, cell, space_group in FILES:
        path = os.path.join(realdata, name)
        if not os.path.exists(path):
            print(f"{name}: not available")
            continue
        run = subprocess.run(
            [binary, "quality", path, "--space-group", space_group, "--cell"] +
            [str(v) for v in cell] + ["--json"],
            capture_output=True, text=True)
        if run.returncode != 0:
            print(f"{name}: dravelkorn failed: {run.stderr.strip()}")
            failures += 1
            continue
        document = json.loads(run.stdout)
        # HKLF 4 data: the table merged across the batches.
        line = document["merged"] if document["form"] == "HKLF 4" else document["all_components"]
        anomalous = document["anomalous"]
        ours = line["overall"]["completeness"]
        reference, n_obs, n_all, per_shell, (d_max, d_min) = cctbx_completeness(
            read_indices(path), cell, space_group, anomalous, document["shells"])
        ours_obs = line["overall"]["completeness_observed"]
        ours_all = line["overall"]["completeness_possible"]
        worst = abs(ours - reference)
        for shell, (c_obs, c_all) in zip(line["shells"], per_shell):
            if shell["completeness"] is not None and c_all > 0:
                worst = max(worst, abs(shell["completeness"] - c_obs / c_all))
            elif c_all > 0 or shell["completeness"] is not None:
                worst = 1.0
        ok = worst <= TOLERANCE
        failures += 0 if ok else 1
        checked += 1
        flag = "anomalous" if anomalous else "Laue"
        print(f"{name:42s} {space_group:8s} {flag:9s} d {d_max:7.3f}-{d_min:6.3f} "
              f"ours {ours_obs:6d}/{ours_all:6d} = {ours:.5f}  cctbx {n_obs:6d}/{n_all:6d} = "
              f"{reference:.5f}  worst shell diff {worst:.2e} {'ok' if ok else 'DIFFERS'}")
        if anomalous:
            # The Laue completeness beside it: Friedel mates one.
            laue_ours = line["overall"]["laue_completeness"]
            laue_reference = cctbx_completeness(read_indices(path), cell, space_group, False,
                                                document["shells"])[0]
            laue_ok = abs(laue_ours - laue_reference) <= TOLERANCE
            failures += 0 if laue_ok else 1
            print(f"{'':42s} {space_group:8s} {'Laue':9s} {'':17s} ours {laue_ours:.5f}"
                  f"  cctbx {laue_reference:.5f}  {'ok' if laue_ok else 'DIFFERS'}")
        if table:
            for shell, (c_obs, c_all) in zip(line["shells"], per_shell):
                print(f"    {shell['completeness_observed']:6d}/{shell['completeness_possible']:6d}"
                      f"  cctbx {c_obs:6d}/{c_all:6d}")
    if checked == 0:
        print("no real data")
        sys.exit(77)
    print(f"{checked - failures} passed, {failures} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
