// One loaded data set: the reflection list with what the commands need to know about it, and
// the operations that the menu and the batch verbs both call, each with its rules (which edits
// sort the list again, which component numbers are refused).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "components/component_edit.h"
#include "components/overlap_twin.h"
#include "crystal/unit_cell.h"
#include "hklf5/file_form.h"
#include "hklf5/hklf5_reader.h"
#include "hklf5/hklf5_writer.h"
#include "hklf5/read_end.h"
#include "list/reflection_list.h"
#include "merge/hklf5_merge.h"
#include "stats/dataset_summary.h"
#include "stats/merge.h"
#include "symmetry/space_group.h"

class File_replacement;

// What a component edit did. A refused edit leaves the list as it was.
struct Component_edit_result {
  Component_refusal refusal = Component_refusal::none;
  int32_t label = 0;    // add: the new component's label (also when nothing matched)
  int32_t added = 0;    // add: the new lines
  int32_t changed = 0;  // rename: the lines whose number changed
  bool done() const { return refusal == Component_refusal::none; }
};

// What the user tells of the crystal beside its reflections: the unit cell (for d-spacings),
// the space group (centric zones, epsilon, absences) and the wavelength; each where given.
struct Crystal {
  std::optional<Unit_cell> cell;
  std::optional<Space_group> space_group;
  std::optional<double> wavelength;  // angstrom
};

// The intensity at which integration programs write a reflection they could not measure
// because the detector overflowed (the largest value the 8 columns take without decimals).
inline constexpr float default_overload_marker = 999999.0f;

// What setting overloads aside did: the marker, the reflections taken out (an overlap group
// once) and the file line numbers (1-based) of their lines, in file order.
struct Overload_report {
  float marker = default_overload_marker;
  int32_t reflections = 0;
  std::vector<int64_t> lines;
};

class Data_set {
 public:
  // The long steps an operation announces before it takes them, so that a front end can say
  // what is going on.
  enum class Step { searching_equivalents, sorting };
  using Step_notice = std::function<void(Step)>;

  Data_set() = default;
  // Takes over a list as the reader made it (file order, point group 1).
  explicit Data_set(Read_result&& read);
  Data_set(Data_set&& other) noexcept;
  Data_set& operator=(Data_set&& other) noexcept;
  Data_set(const Data_set&) = delete;
  Data_set& operator=(const Data_set&) = delete;
  ~Data_set();

  // Called before each long step from now on (none: nothing is announced).
  void set_step_notice(Step_notice notice) { notice_ = std::move(notice); }

  // The list read takes the place of the one held (which is freed): file order, point group 1.
  void take_over(Read_result&& read);
  // Gives up the list without freeing it: a program that stops leaves the memory of millions
  // of nodes to the end of the process rather than walking them once more.
  void leave_to_process_end();

  const Reflection_list* head() const { return head_; }
  int32_t reflection_count() const { return reflection_count_; }
  // The largest intensity of the file read, from which the save coefficient is formed.
  float max_intensity() const { return max_intensity_; }
  int32_t point_group() const { return point_group_; }
  const Crystal& crystal() const { return crystal_; }
  // The crystal stays with the data set until a new list is taken over.
  void set_crystal(Crystal crystal) { crystal_ = std::move(crystal); }
  // How the reading of the file ended.
  const Read_end& read_end() const { return read_end_; }
  // The summary of the list as it stands (stats/dataset_summary.h): one walk, kept until an
  // operation changes the list, so that a menu shown again and again walks it once.
  const Dataset_summary& summary() const;
  // HKLF 4 or HKLF 5, decided from the overlap groups, or the form asked for where it can be
  // taken (see hklf5/file_form.h).
  File_form form(std::optional<Hklf_form> asked = std::nullopt) const;

  // The order of the menu: by component and canonical triple (list/sort.h).
  void sort();

  // Equivalence under a point group (1 to 37; any other number chooses 1): the single
  // reflections reduced to their canonical triples, then the sort that puts equivalents side
  // by side. The same steps follow every choice, also that of group 1.
  void choose_point_group(int32_t point_group);
  // The point group (1 to 37; any other number chooses 1) taken as the crystal's without the
  // reduction and the sort: for a list kept in file order, whose analyses form the equivalents
  // themselves and report lines by their numbers (the twin analysis). No edit follows it.
  void declare_point_group(int32_t point_group);

  // Removes the component's lines within the scope, then sorts. False, without the sort, when
  // the last reflection would go: the list may have lost lines of groups by then, and the
  // caller stops (the menu ends the program).
  bool delete_component(int32_t number, Delete_scope scope);
  // Gives component old_number the number new_number (members keep their minus sign); no sort.
  Component_edit_result rename_component(int32_t old_number, int32_t new_number);
  // Multiplies the indices of a component (0: of all) by the matrix, then sorts. Gives the
  // number of lines transformed.
  int32_t transform_component(int32_t number, const Index_matrix& matrix);
  // The label add_twin_component gives the new component.
  int32_t new_component_label() const;
  // For every line of the component adds an overlapping line of a new component with the
  // indices transformed by the twin law, then sorts. The new component is `label` (one not in
  // use), or for 0 new_component_label().
  Component_edit_result add_twin_component(int32_t number, const Index_matrix& twin_law,
                                           int32_t label = 0);
  // A twin by a law with non-integer elements, added where the spots overlap (see
  // components/overlap_twin.h), then the sort; a refusal leaves the list as it was.
  Overlap_twin_outcome add_overlap_twin(const Overlap_twin_request& request);

  // HKLF 4 data made one set of observations: every label (batch number) 1, then the sort, so
  // that equivalents of all batches are neighbours. False, with the list as it was, when the
  // list holds overlap groups (their members' labels are twin components). Gives the number
  // of lines whose label changed in `changed` when given.
  bool drop_batches(int32_t* changed = nullptr);

  // Overloads: on the list as read (file order, whose positions give the line numbers),
  // the reflections whose intensity is at or above the marker (an overlap group by its
  // closing line, which carries the group's intensity) are counted and, with remove, taken
  // out; the largest intensity, from which the save's coefficient is formed, is then that of
  // the lines left. Nothing is taken out where every reflection is an overload. With `taken`,
  // the reflections taken out become its list (file order, point group 1) instead of being
  // freed, for the counts that take them as measured.
  Overload_report set_aside_overloads(float marker, bool remove = true, Data_set* taken = nullptr);

  // Merges equivalents and identical overlap groups; the order stays, no sort.
  Merge_report merge();
  // Merges symmetry-equivalent observations, overlap groups included, with an error model and
  // outlier rejection (merge/hklf5_merge.h). The list must be in file order, as read.
  Hklf5_merge_result merge_hklf5(const Hklf5_merge_options& options);

  // Saves the list as an HKLF 5 file, scaled after the largest intensity of the file read.
  // With Lossy_save::refuse nothing is written where a line would not read back as it is.
  Save_outcome save(const std::string& file_name, Lossy_save lossy = Lossy_save::write) const;
  Save_outcome save(File_replacement& file, Lossy_save lossy = Lossy_save::write) const;

 private:
  void announce(Step step) const;
  // Every operation that may change the list forgets the summary first.
  void list_changes() { summary_.reset(); }

  Reflection_list* head_ = nullptr;
  int32_t reflection_count_ = 0;
  float max_intensity_ = 0.0f;
  int32_t point_group_ = 1;
  Crystal crystal_;
  Read_end read_end_;
  Step_notice notice_;
  mutable std::optional<Dataset_summary> summary_;
};
