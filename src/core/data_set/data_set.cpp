// The data set's operations: each edit of the list with the sort that follows it where the
// order changes, point-group choice, merge and save.
#include "data_set/data_set.h"

#include <utility>

#include "files/file_replacement.h"
#include "list/sort.h"
#include "symmetry/canonical.h"
#include "symmetry/point_group_table.h"

// Holds one linked reflection list through a raw owning pointer and hands each edit to the list
// functions, keeping head, line count and cached summary in step. Operations that may change the
// list call list_changes() first, so summary() walks again only after an edit. Edits that can
// disturb the menu's order end in sort(), while renaming and merging leave the order alone.
// Overload removal and merge_hklf5() count on file order, so they belong before any sorting edit.
Data_set::Data_set(Read_result&& read) { take_over(std::move(read)); }

// The source is left with a null head and a zero count, so its destructor does not free nodes that
// now belong here.
Data_set::Data_set(Data_set&& other) noexcept
    : head_(std::exchange(other.head_, nullptr)),
      reflection_count_(std::exchange(other.reflection_count_, 0)),
      max_intensity_(other.max_intensity_),
      point_group_(other.point_group_),
      crystal_(std::move(other.crystal_)),
      read_end_(other.read_end_),
      notice_(std::move(other.notice_)) {
  // The source's summary described the list that has just moved away; this object forms its own on
  // first request.
  other.list_changes();
}

Data_set& Data_set::operator=(Data_set&& other) noexcept {
  // Without this test a self-assignment would free the list and then take back the dangling head.
  if (this != &other) {
    list_changes();
    other.list_changes();
    free_list(head_);
    head_ = std::exchange(other.head_, nullptr);
    reflection_count_ = std::exchange(other.reflection_count_, 0);
    max_intensity_ = other.max_intensity_;
    point_group_ = other.point_group_;
    crystal_ = std::move(other.crystal_);
    read_end_ = other.read_end_;
    notice_ = std::move(other.notice_);
  }
  return *this;
}

Data_set::~Data_set() { free_list(head_); }

// The crystal and point group go with the old list, but the step notice stays in force.
void Data_set::take_over(Read_result&& read) {
  list_changes();
  free_list(head_);
  reflection_count_ = read.reflection_count;
  max_intensity_ = read.max_intensity;
  read_end_ = read.end;
  point_group_ = 1;
  crystal_ = {};
  head_ = read.release();
}

void Data_set::leave_to_process_end() {
  list_changes();
  head_ = nullptr;
  reflection_count_ = 0;
}

void Data_set::announce(Step step) const {
  if (notice_) notice_(step);
}

void Data_set::sort() {
  list_changes();
  announce(Step::sorting);
  sort_reflections(head_);
}

// The cached summary may stay, since it is formed from head_ alone and not from the point group.
void Data_set::declare_point_group(int32_t point_group) {
  point_group_ = point_group >= 1 && point_group <= point_group_count ? point_group : 1;
}

void Data_set::choose_point_group(int32_t point_group) {
  list_changes();
  point_group_ = point_group >= 1 && point_group <= point_group_count ? point_group : 1;
  announce(Step::searching_equivalents);
  reduce_list(head_, point_group_);
  sort();
}

// The summary is dropped before the attempt because even a failed deletion may have altered
// groups.
bool Data_set::delete_component(int32_t number, Delete_scope scope) {
  list_changes();
  if (!domain_kill(head_, number, scope, reflection_count_, point_group_)) return false;
  sort();
  return true;
}

Component_edit_result Data_set::rename_component(int32_t old_number, int32_t new_number) {
  list_changes();
  Component_edit_result result;
  result.refusal = rename_refusal(old_number, new_number);
  if (result.done()) result.changed = ::rename_component(head_, old_number, new_number);
  return result;
}

int32_t Data_set::transform_component(int32_t number, const Index_matrix& matrix) {
  list_changes();
  const int32_t changed = ::transform_component(head_, number, matrix);
  sort();
  return changed;
}

int32_t Data_set::new_component_label() const { return smallest_free_label(labels_in_use(head_)); }

Component_edit_result Data_set::add_twin_component(int32_t number, const Index_matrix& twin_law,
                                                   int32_t label) {
  list_changes();
  Component_edit_result result;
  // Set before the checks, so a refused edit also reports the label it tried.
  result.label = label != 0 ? label : new_component_label();
  result.refusal = twin_source_refusal(number);
  if (result.done()) result.refusal = new_label_refusal(result.label);
  if (!result.done()) return result;
  result.added = ::add_twin_component(head_, number, result.label, twin_law, reflection_count_);
  sort();
  return result;
}

Overlap_twin_outcome Data_set::add_overlap_twin(const Overlap_twin_request& request) {
  list_changes();
  Overlap_twin_outcome outcome = ::add_overlap_twin(head_, request, reflection_count_);
  if (!outcome.would_empty_list && outcome.refusal == Component_refusal::none) sort();
  return outcome;
}

File_form Data_set::form(std::optional<Hklf_form> asked) const {
  return decide_file_form(head_, asked);
}

bool Data_set::drop_batches(int32_t* changed) {
  list_changes();
  if (decide_file_form(head_, std::nullopt).overlap_groups > 0) return false;
  const int32_t count = drop_batch_labels(head_);
  if (changed != nullptr) *changed = count;
  sort();
  return true;
}

Overload_report Data_set::set_aside_overloads(float marker, bool remove, Data_set* taken) {
  Overload_report report;
  report.marker = marker;
  // In the file a group's members come before its closing line.
  int64_t line = 0;
  std::vector<Reflection_list*> overloads;
  for (Reflection_list* main = head_; main != nullptr; main = main->next) {
    int64_t members = 0;
    for (const Reflection_list* m = main->next_overlap; m != nullptr; m = m->next_overlap) {
      ++members;
    }
    const int64_t first = line + 1;
    line += members + 1;
    // Written as a negation so that a NaN intensity is passed over.
    if (!(main->intensity >= marker)) continue;
    ++report.reflections;
    for (int64_t l = first; l <= line; ++l) report.lines.push_back(l);
    // Only remembered here; unlinking waits until the whole list has been counted, because nothing
    // may go if everything would.
    overloads.push_back(main);
  }
  // The count is of lines, a group's members included.
  if (!remove || overloads.empty() || std::ssize(report.lines) == reflection_count_) {
    // The list, its summary and `taken` are all untouched on this path.
    return report;
  }
  list_changes();
  Data_set kept_apart;
  Reflection_list* last_taken = nullptr;
  for (Reflection_list* main : overloads) {
    if (main->prev != nullptr) {
      main->prev->next = main->next;
    } else {
      head_ = main->next;
    }
    if (main->next != nullptr) main->next->prev = main->prev;
    // Cut off from its neighbours, so that freeing this node cannot run on into lines that stay.
    main->next = nullptr;
    main->prev = nullptr;
    int32_t lines = 1;
    for (const Reflection_list* m = main->next_overlap; m != nullptr; m = m->next_overlap) {
      ++lines;
    }
    // A group with two members takes three off the count.
    reflection_count_ -= lines;
    if (taken == nullptr) {
      free_list(main);
      continue;
    }
    // Linked after the one taken before it: file order.
    main->prev = last_taken;
    if (last_taken != nullptr) {
      last_taken->next = main;
    } else {
      kept_apart.head_ = main;
    }
    last_taken = main;
    kept_apart.reflection_count_ += lines;
    if (main->intensity > kept_apart.max_intensity_) kept_apart.max_intensity_ = main->intensity;
  }
  // The move assignment frees the list `taken` held and also resets its crystal, point group and
  // step notice to defaults.
  if (taken != nullptr) *taken = std::move(kept_apart);
  // Starting from zero, the maximum stays 0 when all remaining intensities are negative.
  max_intensity_ = 0.0f;
  for (const Reflection_list* node = head_; node != nullptr; node = walk_next(node)) {
    if (node->intensity > max_intensity_) max_intensity_ = node->intensity;
  }
  return report;
}

Merge_report Data_set::merge() {
  list_changes();
  return merge_equivalents(head_, reflection_count_);
}

Hklf5_merge_result Data_set::merge_hklf5(const Hklf5_merge_options& options) {
  list_changes();
  return ::merge_hklf5(head_, reflection_count_, options);
}

// The reference points into the cache, so it must not be used after the next operation that
// changes the list.
const Dataset_summary& Data_set::summary() const {
  if (!summary_) summary_ = summarize_dataset(head_);
  return *summary_;
}

// The scale follows max_intensity_, which merges and index edits do not recompute, so they leave
// it unchanged.
Save_outcome Data_set::save(const std::string& file_name, Lossy_save lossy) const {
  return save_hklf5_file(file_name, head_, max_intensity_, lossy);
}

Save_outcome Data_set::save(File_replacement& file, Lossy_save lossy) const {
  return save_hklf5(file, head_, max_intensity_, lossy);
}
