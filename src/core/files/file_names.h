// File names are UTF-8 text inside the program; these functions hand them to the system in
// its own form (wide strings on Windows, the bytes as they are elsewhere).
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

// The path that a UTF-8 file name stands for.
std::filesystem::path path_from_utf8(std::string_view name);

// std::fopen for a UTF-8 file name; the mode is given as to std::fopen ("rb", "wb", ...).
std::FILE* open_file(const std::string& name, const char* mode);

// Whether anything exists under the name; with follow_links false a dangling symbolic link
// counts too.
bool file_exists(const std::string& name, bool follow_links = true);

// Whether the two names stand for one existing file (links followed, ./a and a alike).
bool same_existing_file(const std::string& first, const std::string& second);
