// The batch commands, one line each: the verb's name and the line the program's --help shows
// for it. The verb itself is the function define_NAME_verb in NAME_verb.cpp (see batch.h).
// This file is read twice, with DRAVELKORN_VERB defined each time; it has no include guard.
DRAVELKORN_VERB(info, "what the file holds: HKLF 4 or 5, its labels, how reading ended")
DRAVELKORN_VERB(stats, "the statistics of command T, as text or JSON")
DRAVELKORN_VERB(edit, "point group, delete, rename, transform, add twin, merge; then save")
DRAVELKORN_VERB(fcf2hkl, "convert an FCF file (LIST 8, 4 or 6) into an HKL file, as command F")
DRAVELKORN_VERB(quality, "merging figures per resolution shell (per twin component), with a plot")
DRAVELKORN_VERB(
    merge,
    "merge equivalents and equivalent overlap groups, with an error model and outlier rejection")
DRAVELKORN_VERB(twin, "twin laws and starting twin fractions recovered from the overlap groups")
