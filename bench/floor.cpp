// The cost floor of the benchmark: floor IN OUT parses the fixed columns of an HKLF 5 file into
// a vector of plain structs and writes them back in the same layout with hand-made formatting.
// No list, no sort, no checks beyond the field forms: what just reading and writing costs.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Line {
  int32_t h;
  int32_t k;
  int32_t l;
  float intensity;
  float sigma;
  int32_t component;
};

std::string_view field(std::string_view line, std::size_t col, std::size_t width) {
  if (col >= line.size()) return {};
  return line.substr(col, width);
}

int32_t read_int(std::string_view text) {
  int32_t value = 0;
  bool negative = false;
  for (const char c : text) {
    if (c == '-') negative = true;
    if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

// An F8.2 field with its point, as every generated file has it.
float read_real(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  float value = 0.0f;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Right-aligned in `width` columns, asterisks when it does not fit.
void put_int(std::string& out, int32_t value, int width) {
  char digits[12];
  int n = 0;
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[n++] = '-';
  if (n > width) {
    out.append(static_cast<std::size_t>(width), '*');
    return;
  }
  out.append(static_cast<std::size_t>(width - n), ' ');
  while (n > 0) out += digits[--n];
}

// F8.2: hundredths rounded half away from zero, a 0 before the point below 1.
void put_real(std::string& out, float value) {
  const uint64_t hundredths =
      static_cast<uint64_t>(std::floor(std::fabs(static_cast<double>(value)) * 100.0 + 0.5));
  char digits[24];
  int n = 0;
  uint64_t rest = hundredths;
  digits[n++] = static_cast<char>('0' + rest % 10);
  rest /= 10;
  digits[n++] = static_cast<char>('0' + rest % 10);
  rest /= 10;
  digits[n++] = '.';
  do {
    digits[n++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (value < 0) digits[n++] = '-';
  if (n > 8) {
    out.append(8, '*');
    return;
  }
  out.append(static_cast<std::size_t>(8 - n), ' ');
  while (n > 0) out += digits[--n];
}

bool read_whole_file(const char* name, std::string& text) {
  std::FILE* file = std::fopen(name, "rb");
  if (file == nullptr) return false;
  char block[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: floor IN OUT\n");
    return 2;
  }
  std::string text;
  if (!read_whole_file(argv[1], text)) {
    std::fprintf(stderr, "floor: %s: %s\n", argv[1], std::strerror(errno));
    return 2;
  }
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    start = end + 1;
    const Line parsed{read_int(field(line, 0, 4)),  read_int(field(line, 4, 4)),
                      read_int(field(line, 8, 4)),  read_real(field(line, 12, 8)),
                      read_real(field(line, 20, 8)), read_int(field(line, 28, 4))};
    if (parsed.h == 0 && parsed.k == 0 && parsed.l == 0) break;  // the closing line
    lines.push_back(parsed);
  }
  text.clear();
  text.shrink_to_fit();

  // Written in blocks, then made durable, as a save of the program is.
  const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out < 0) {
    std::fprintf(stderr, "floor: %s: %s\n", argv[2], std::strerror(errno));
    return 2;
  }
  std::string buffer;
  buffer.reserve((1 << 20) + 64);
  bool ok = true;
  const auto flush = [&] {
    std::size_t done = 0;
    while (ok && done < buffer.size()) {
      const ssize_t written = ::write(out, buffer.data() + done, buffer.size() - done);
      if (written < 0 && errno != EINTR) ok = false;
      if (written > 0) done += static_cast<std::size_t>(written);
    }
    buffer.clear();
  };
  for (const Line& line : lines) {
    put_int(buffer, line.h, 4);
    put_int(buffer, line.k, 4);
    put_int(buffer, line.l, 4);
    put_real(buffer, line.intensity);
    put_real(buffer, line.sigma);
    put_int(buffer, line.component, 4);
    buffer += '\n';
    if (buffer.size() >= (1 << 20)) flush();
  }
  flush();
  if (ok && ::fsync(out) != 0) ok = false;
  if (::close(out) != 0) ok = false;
  if (!ok) {
    std::fprintf(stderr, "floor: %s: write failed\n", argv[2]);
    return 2;
  }
  std::printf("%zu\n", lines.size());
  return 0;
}
