# A model CIF's F^2 by cctbx, the independent reference for the program's structure factors
# and the source of FCF files for the tests: IT1992 form factors, f' and f'' from the CIF's
# atom types, direct summation over the atoms.
# Usage:
#   cctbx_model.py f-squared MODEL.cif INDICES OUT
#       INDICES: one "h k l" per line; OUT: one "h k l F^2" per line, in the same order.
#   cctbx_model.py fcf MODEL.cif DATA.hkl OUT.fcf
#       an FCF file of LIST 4 (h, k, l, Fc^2, Fo^2, sigma, status) of the HKLF 4 data with
#       the model's Fc^2, put on the scale of Fo^2 by weighted least squares, as a
#       refinement program writes one.
import os
import sys

from cctbx import miller
from cctbx.array_family import flex
import iotbx.cif


def read_model(cif_name):
    reader = iotbx.cif.reader(file_path=cif_name)
    model = reader.model()
    for name, structure in reader.build_crystal_structures().items():
        block = model[name]
        dispersion = {}
        if "_atom_type_symbol" in block:
            for symbol, fp, fdp in zip(block["_atom_type_symbol"],
                                       block["_atom_type_scat_dispersion_real"],
                                       block["_atom_type_scat_dispersion_imag"]):
                dispersion[symbol] = (float(fp), float(fdp))
        for scatterer in structure.scatterers():
            scatterer.fp, scatterer.fdp = dispersion.get(scatterer.scattering_type, (0.0, 0.0))
        structure.scattering_type_registry(table="it1992")
        return structure
    raise SystemExit(cif_name + ": no structure")


def f_squared(structure, indices):
    miller_set = miller.set(structure.crystal_symmetry(), indices, anomalous_flag=True)
    f_calc = miller_set.structure_factors_from_scatterers(structure, algorithm="direct").f_calc()
    return [abs(f) ** 2 for f in f_calc.data()]


def read_hklf4(name):
    rows = []
    for line in open(name):
        if not line.strip():
            break
        h, k, l = int(line[0:4]), int(line[4:8]), int(line[8:12])
        if (h, k, l) == (0, 0, 0):
            break
        rows.append((h, k, l, float(line[12:20]), float(line[20:28])))
    return rows


def write_fcf(structure, rows, out_name):
    indices = flex.miller_index([(r[0], r[1], r[2]) for r in rows])
    fc2 = f_squared(structure, indices)
    weights = [1.0 / (r[4] * r[4]) for r in rows]
    scale = (sum(w * r[3] * f for w, r, f in zip(weights, rows, fc2)) /
             sum(w * f * f for w, f in zip(weights, fc2)))
    cell = structure.unit_cell().parameters()
    lines = ["#", "# h,k,l, Fc-squared, Fo-squared, sigma(Fo-squared), status flag", "#",
             "data_model", "_shelx_refln_list_code          4", "", "loop_",
             " _space_group_symop_operation_xyz"]
    for op in structure.space_group().all_ops():
        lines.append(" '%s'" % op.as_xyz())
    lines.append("")
    for name, value in zip(("length_a", "length_b", "length_c",
                            "angle_alpha", "angle_beta", "angle_gamma"), cell):
        lines.append("_cell_%-12s %10.4f" % (name, value))
    lines += ["", "loop_", " _refln_index_h", " _refln_index_k", " _refln_index_l",
              " _refln_F_squared_calc", " _refln_F_squared_meas", " _refln_F_squared_sigma",
              " _refln_observed_status"]
    for (h, k, l, fo2, sigma), f in zip(rows, fc2):
        lines.append("%4d%4d%4d %14.3f %14.3f %13.3f o" % (h, k, l, scale * f, fo2, sigma))
    # Written beside the target, then renamed: tests that run at once never see half a file.
    temporary = "%s.%d" % (out_name, os.getpid())
    with open(temporary, "w") as out:
        out.write("\n".join(lines) + "\n")
    os.replace(temporary, out_name)


def main():
    mode = sys.argv[1]
    structure = read_model(sys.argv[2])
    if mode == "f-squared":
        indices = flex.miller_index()
        for line in open(sys.argv[3]):
            h, k, l = (int(v) for v in line.split())
            indices.append((h, k, l))
        with open(sys.argv[4], "w") as out:
            for (h, k, l), f in zip(indices, f_squared(structure, indices)):
                out.write("%d %d %d %.10g\n" % (h, k, l, f))
    elif mode == "fcf":
        write_fcf(structure, read_hklf4(sys.argv[3]), sys.argv[4])
    else:
        raise SystemExit("unknown mode " + mode)


main()
