/*
 * Turns rows of RGBA pixels into a PNG file, one band at a time. For each band write_png asks the
 * caller for rows, filter_row appends each to a filtered buffer, and one zlib stream running
 * through the whole picture compresses that into IDAT chunks. The previous row and the zlib state
 * carry over between bands, so bands must go top to bottom. Failures are gathered in flags instead
 * of returning midway, so every path past the opening of the file ends the stream, closes the file
 * and removes an incomplete one.
 */
#include "engine/render/png_writer.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fmt/format.h>
#include <zlib.h>

namespace ks {

namespace {

// Most significant byte first, as PNG stores its integers: 800 becomes 00 00 03 20.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// Failure is sticky: after the first short write later ones are skipped and `error` keeps that
// write's errno, so callers can check `ok` once at the end. write_png closes `f`.
struct File {
  std::FILE* f = nullptr;
  bool ok = true;
  int error = 0;
  void write(const void* data, std::size_t size) {
    if (ok && std::fwrite(data, 1, size, f) != size) ok = false, error = errno;
  }
  // One chunk: length, type, data, and the CRC of type and data.
  void chunk(const char* type, const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> head;
    put32(head, static_cast<std::uint32_t>(size));
    head.insert(head.end(), type, type + 4);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
    // An empty chunk must skip this: given a null buffer, crc32 returns its initial value and
    // would lose the type's CRC.
    if (size) crc = crc32(crc, data, static_cast<uInt>(size));
    write(head.data(), head.size());
    if (size) write(data, size);
    std::vector<std::uint8_t> tail;
    put32(tail, static_cast<std::uint32_t>(crc));
    write(tail.data(), tail.size());
  }
};

// Picks the neighbour closest to a + b - c. With a = 50, b = 60, c = 50 the estimate is 60, so b
// wins. Ties go to a, then b; a decoder repeats this choice, so the order cannot change.
int paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// The row filtered the way that leaves the smallest sum of (signed) bytes, the usual guess at what
// compresses best: its filter byte, then the bytes.
void filter_row(const std::uint8_t* row, const std::uint8_t* prev, std::size_t bytes,
                std::vector<std::uint8_t>& out, std::array<std::vector<std::uint8_t>, 5>& trial) {
  constexpr std::size_t kPixel = 4;
  std::size_t best = 0;
  long best_cost = -1;
  for (std::size_t f = 0; f < 5; ++f) {
    std::vector<std::uint8_t>& t = trial[f];
    t.resize(bytes);
    long cost = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
      // Neighbours are taken a whole pixel back, so red is compared with red; those outside the
      // picture count as 0.
      const int a = i >= kPixel ? row[i - kPixel] : 0, b = prev ? prev[i] : 0;
      const int c = i >= kPixel && prev ? prev[i - kPixel] : 0;
      const int predicted = f == 0 ? 0 : f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) / 2 : paeth(a, b, c);
      // Wraps modulo 256, which decoding undoes: 10 - 20 is stored as 246.
      t[i] = static_cast<std::uint8_t>(row[i] - predicted);
      // Read as signed, 246 costs 10, so small steps down are as cheap as small steps up.
      cost += std::abs(static_cast<int>(static_cast<std::int8_t>(t[i])));
    }
    if (best_cost < 0 || cost < best_cost) best = f, best_cost = cost;
  }
  out.push_back(static_cast<std::uint8_t>(best));
  out.insert(out.end(), trial[best].begin(), trial[best].end());
}

}  // namespace

bool write_png(const std::filesystem::path& file, int width, int height, const PngRows& rows,
               std::string* error, int band) {
  const auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  // Checked before the open, which would empty an existing file.
  if (width <= 0 || height <= 0 || band <= 0) return fail("the picture has no pixels");
  File out{std::fopen(file.c_str(), "wb")};
  if (!out.f) return fail(fmt::format("cannot open the file: {}", std::strerror(errno)));

  z_stream z{};
  const bool deflating = deflateInit(&z, Z_DEFAULT_COMPRESSION) == Z_OK;
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> pixels(row_bytes * static_cast<std::size_t>(std::min(band, height)));
  std::vector<std::uint8_t> prev(row_bytes), filtered, compressed(64 * 1024);
  std::array<std::vector<std::uint8_t>, 5> trial;
  bool read = true, packed = deflating;

  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  out.write(kSignature, sizeof kSignature);
  std::vector<std::uint8_t> header;
  put32(header, static_cast<std::uint32_t>(width));
  put32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
  out.chunk("IHDR", header.data(), header.size());

  // Deflates `filtered` (all of it; `flush` at the end) and writes each full output buffer as an IDAT chunk.
  const auto pack = [&](int flush) {
    z.next_in = filtered.data();
    z.avail_in = static_cast<uInt>(filtered.size());
    int rc = Z_OK;
    do {
      z.next_out = compressed.data();
      z.avail_out = static_cast<uInt>(compressed.size());
      rc = deflate(&z, flush);
      if (rc == Z_STREAM_ERROR) return false;
      const std::size_t made = compressed.size() - z.avail_out;
      if (made) out.chunk("IDAT", compressed.data(), made);
    } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    filtered.clear();
    return true;
  };
  for (int top = 0; packed && top < height; top += band) {
    const int count = std::min(band, height - top);
    if (!rows(top, count, pixels.data())) {
      read = false;
      break;
    }
    for (int r = 0; r < count; ++r) {
      const std::uint8_t* row = &pixels[static_cast<std::size_t>(r) * row_bytes];
      filter_row(row, top + r > 0 ? prev.data() : nullptr, row_bytes, filtered, trial);
      // Keeps the unfiltered row, since the next band overwrites `pixels`.
      std::memcpy(prev.data(), row, row_bytes);
    }
    // Only the last band ends the stream: 70 rows in bands of 32 start at 0, 32 and 64, and 64 + 6
    // reaches 70. Earlier bands may write nothing yet, as zlib holds input back.
    packed = pack(top + count >= height ? Z_FINISH : Z_NO_FLUSH);
  }
  if (deflating) deflateEnd(&z);
  if (packed && read) out.chunk("IEND", nullptr, 0);

  // Flushing brings out errors, such as a full disk, that buffered writes had not met.
  const bool written = out.ok && std::fflush(out.f) == 0;
  const int write_errno = out.ok ? errno : out.error;
  const bool closed = std::fclose(out.f) == 0;
  if (read && packed && written && closed) return true;
  // A cut-off picture is worse than none; only a plain file is ours to remove (never a device).
  std::error_code ec;
  if (std::filesystem::is_regular_file(file, ec)) std::filesystem::remove(file, ec);
  if (!read) return fail("the frame could not be read back");
  if (!packed) return fail("the picture could not be encoded");
  return fail(fmt::format("writing the file failed: {}", std::strerror(written ? errno : write_errno)));
}

}  // namespace ks
