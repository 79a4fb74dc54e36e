// The form of a reflection file, decided once for every batch verb: HKLF 5, whose labels in
// columns 29-32 are twin components, or HKLF 4, whose labels are batch (scale group) numbers
// written by scaling programs, 0 meaning none.
//
// The list holds both alike: a negative label makes a line a member of an overlap group, a
// label of 0 or more is read as a component number. Only overlap groups tell the forms apart:
// a file with at least one is HKLF 5; a file without any is read as HKLF 4. The user may say
// otherwise: an HKLF 5 file of a twin whose spots never coincide has no overlap group, and is
// HKLF 5 when asked for. HKLF 4 cannot be asked for a file with overlap groups: batch numbers
// are never negative.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "list/reflection_list.h"

enum class Hklf_form { hklf4 = 4, hklf5 = 5 };

struct File_form {
  Hklf_form form = Hklf_form::hklf5;
  bool asked = false;  // taken because the user asked for it, not decided from the data
  int32_t overlap_groups = 0;
  std::vector<uint32_t> labels;  // each label once, ascending, 0 included
  int32_t unlabelled = 0;        // lines with label 0 (in HKLF 4: no batch number)
  // Set when the form asked for cannot be taken (the decided form is kept then).
  std::string refusal;

  bool batches() const { return form == Hklf_form::hklf4; }
  // The labels other than 0: the batch numbers of HKLF 4 data.
  std::vector<uint32_t> batch_labels() const;
};

// Decides the form of the data in the list (one walk), or takes the asked form where it can.
File_form decide_file_form(const Reflection_list* head, std::optional<Hklf_form> asked);

// Gives every line of a list without overlap groups the label 1: HKLF 4 data with batch
// numbers made one set of observations (one component). The sort order changes: the caller
// sorts again. Returns the number of lines whose label changed.
int32_t drop_batch_labels(Reflection_list* head);
