// What `info` prints for people: the menu's summary, the form of the data and its labels, and
// how reading ended.
#pragma once

#include <string>

#include "data_set/data_set.h"
#include "hklf5/file_form.h"
#include "stats/dataset_summary.h"

// "HKLF 4" or "HKLF 5".
std::string hklf_form_name(const File_form& form);

// overloads: the count and lines of the file's overloads, in a line of its own; empty: none.
std::string info_text(const std::string& file_name, const Data_set& data, const File_form& form,
                      const Dataset_summary& summary, const std::string& overloads = "");
