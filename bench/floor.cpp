// The cost floor of the benchmark: floor IN OUT reads an HKLF 5 file whole, parses its fixed
// columns (3I4, 2F8.2, I4) by hand into a vector of plain structs and writes them back in the
// same layout with hand-made field formatting, through a 1 MiB buffer, made durable before the
// close as a save of the program is. No list, no sort, no checks beyond the field forms: the
// fastest straightforward program that reads and writes the same file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Line {
  int h, k, l;
  float intensity, sigma;
  int component;
};

// An I4 field: blanks, an optional minus, digits.
int read_int(const char* field, int width) {
  int value = 0;
  bool negative = false;
  for (int i = 0; i < width; ++i) {
    const char c = field[i];
    if (c == '-') negative = true;
    if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

// An F8.2 field as written (two decimals): the hundredths as an integer below 2^24, divided
// once by 100, which gives the float nearest to the decimal.
float read_real(const char* field) {
  int hundredths = 0;
  bool negative = false;
  for (int i = 0; i < 8; ++i) {
    const char c = field[i];
    if (c == '-') negative = true;
    if (c >= '0' && c <= '9') hundredths = hundredths * 10 + (c - '0');
  }
  const float value = static_cast<float>(hundredths) / 100.0f;
  return negative ? -value : value;
}

// The characters of a field, most significant last, placed right-aligned in `width` columns
// (asterisks when they do not fit); gives the end of the field.
char* place(char* out, const char* reversed, int n, int width) {
  if (n > width) {
    std::memset(out, '*', static_cast<std::size_t>(width));
  } else {
    std::memset(out, ' ', static_cast<std::size_t>(width - n));
    for (int i = 0; i < n; ++i) out[width - 1 - i] = reversed[i];
  }
  return out + width;
}

// An I4 field.
char* put_int(char* out, int value, int width) {
  char digits[12];
  int n = 0;
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[n++] = '-';
  return place(out, digits, n, width);
}

// An F8.2 field: hundredths rounded half away from zero, a 0 before the point below 1.
char* put_real(char* out, float value) {
  uint64_t rest =
      static_cast<uint64_t>(std::floor(std::fabs(static_cast<double>(value)) * 100.0 + 0.5));
  char digits[24];
  int n = 0;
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
  return place(out, digits, n, 8);
}

bool write_all(int descriptor, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(descriptor, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: floor IN OUT\n");
    return 2;
  }
  // The whole file in one read.
  const int in = ::open(argv[1], O_RDONLY);
  struct stat status {};
  if (in < 0 || ::fstat(in, &status) != 0) {
    std::fprintf(stderr, "floor: %s: %s\n", argv[1], std::strerror(errno));
    return 2;
  }
  const std::size_t size = static_cast<std::size_t>(status.st_size);
  std::unique_ptr<char[]> text(new char[size + 1]);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(in, text.get() + got, size - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(in);

  // One struct per data line, up to the line with h = k = l = 0. A line shorter than the
  // six fields ends the reading too.
  std::vector<Line> lines;
  lines.reserve(got / 33 + 1);
  const char* p = text.get();
  const char* const end = p + got;
  while (p < end) {
    const char* line_end = static_cast<const char*>(std::memchr(p, '\n', end - p));
    if (line_end == nullptr) line_end = end;
    if (line_end - p < 32) break;
    const Line line{read_int(p, 4),    read_int(p + 4, 4), read_int(p + 8, 4),
                    read_real(p + 12), read_real(p + 20),  read_int(p + 28, 4)};
    if (line.h == 0 && line.k == 0 && line.l == 0) break;
    lines.push_back(line);
    p = line_end + 1;
  }
  text.reset();

  const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out < 0) {
    std::fprintf(stderr, "floor: %s: %s\n", argv[2], std::strerror(errno));
    return 2;
  }
  constexpr std::size_t buffer_size = std::size_t{1} << 20;
  std::unique_ptr<char[]> buffer(new char[buffer_size]);
  char* q = buffer.get();
  bool ok = true;
  for (const Line& line : lines) {
    if (q + 33 > buffer.get() + buffer_size) {
      ok = ok && write_all(out, buffer.get(), static_cast<std::size_t>(q - buffer.get()));
      q = buffer.get();
    }
    q = put_int(q, line.h, 4);
    q = put_int(q, line.k, 4);
    q = put_int(q, line.l, 4);
    q = put_real(q, line.intensity);
    q = put_real(q, line.sigma);
    q = put_int(q, line.component, 4);
    *q++ = '\n';
  }
  ok = ok && write_all(out, buffer.get(), static_cast<std::size_t>(q - buffer.get()));
  ok = ok && ::fsync(out) == 0;
  ok = ::close(out) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "floor: %s: write failed\n", argv[2]);
    return 2;
  }
  std::printf("%zu\n", lines.size());
  return 0;
}
