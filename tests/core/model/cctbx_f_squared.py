# F^2 of a model CIF by cctbx, as an independent reference for the program's structure
# factors: IT1992 form factors, f' and f'' from the CIF's atom types, direct summation.
# Usage: cctbx_f_squared.py MODEL.cif INDICES OUT
#   INDICES: one "h k l" per line; OUT: one "h k l F^2" per line, in the same order.
import sys

from cctbx import miller
from cctbx.array_family import flex
import iotbx.cif


def main():
    cif_name, indices_name, out_name = sys.argv[1:4]
    model = iotbx.cif.reader(file_path=cif_name).model()
    structures = iotbx.cif.builders.crystal_structure_builder  # noqa: F401 (import check)
    xs = None
    for name, structure in iotbx.cif.reader(file_path=cif_name).build_crystal_structures().items():
        xs = structure
        block = model[name]
        break
    dispersion = {}
    if "_atom_type_symbol" in block:
        for symbol, fp, fdp in zip(block["_atom_type_symbol"],
                                   block["_atom_type_scat_dispersion_real"],
                                   block["_atom_type_scat_dispersion_imag"]):
            dispersion[symbol] = (float(fp), float(fdp))
    for scatterer in xs.scatterers():
        fp, fdp = dispersion.get(scatterer.scattering_type, (0.0, 0.0))
        scatterer.fp = fp
        scatterer.fdp = fdp
    xs.scattering_type_registry(table="it1992")
    indices = flex.miller_index()
    for line in open(indices_name):
        h, k, l = (int(v) for v in line.split())
        indices.append((h, k, l))
    miller_set = miller.set(xs.crystal_symmetry(), indices, anomalous_flag=True)
    f_calc = miller_set.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    with open(out_name, "w") as out:
        for (h, k, l), f in zip(f_calc.indices(), f_calc.data()):
            out.write("%d %d %d %.10g\n" % (h, k, l, abs(f) ** 2))


main()
