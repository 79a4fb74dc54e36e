# Writes an FCF file (LIST 4) of the bruce data with Fc^2 from the model, by cctbx.
import sys
from iotbx import cif
from cctbx import miller
from cctbx.array_family import flex
model_cif, hkl_file, out = sys.argv[1:4]
structures = cif.reader(file_path=model_cif).build_crystal_structures()
xs = list(structures.values())[0]
rows = []
for line in open(hkl_file):
    if len(line) < 28: continue
    h, k, l = int(line[0:4]), int(line[4:8]), int(line[8:12])
    if h == k == l == 0: break
    rows.append(((h, k, l), float(line[12:20]), float(line[20:28])))
indices = flex.miller_index([r[0] for r in rows])
ms = miller.set(xs.crystal_symmetry(), indices, anomalous_flag=False)
fc = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
fc2 = flex.norm(fc.data())
uc = xs.unit_cell().parameters()
with open(out, "w") as f:
    f.write("data_bruce\n_shelx_refln_list_code 4\n")
    for name, v in zip(["length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"], uc):
        f.write("_cell_%s %.4f\n" % (name, v))
    f.write("loop_\n_space_group_symop_operation_xyz\n")
    for op in xs.space_group().all_ops():
        f.write("'%s'\n" % op.as_xyz())
    f.write("loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_F_squared_calc\n"
            "_refln_F_squared_meas\n_refln_F_squared_sigma\n_refln_observed_status\n")
    for (hkl, fo2, s), c in zip(rows, fc2):
        f.write("%d %d %d %.2f %.2f %.2f o\n" % (hkl[0], hkl[1], hkl[2], c, fo2, s))
