/*
 * Packs an image into PNG bytes and reads one back, with zlib doing the compression and the
 * checksums. Encoding goes from pixels to RGB bytes, filtered rows, one zlib stream and then
 * chunks; decoding takes the same path in reverse and checks each stage before using its result.
 * Both directions share one predictor: the encoder subtracts its guess and the decoder adds it
 * back, so a change to it must suit both. A failed compression gives an empty string, refused
 * input gives nullopt.
 */
#include "png_codec.hpp"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace kestro::testing {

namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::size_t kChannels = 3;

using bytes = std::vector<std::uint8_t>;

void appendBig32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

std::uint32_t big32(std::string_view in, std::size_t at) {
  std::uint32_t out = 0;
  // The cast comes before the OR because char may be signed: a byte such as 0x89 would otherwise
  // extend its sign over the higher bits. The caller makes sure that four bytes are there.
  for (std::size_t i = 0; i < 4; ++i) out = (out << 8) | static_cast<std::uint8_t>(in[at + i]);
  return out;
}

std::uint32_t crcOf(std::string_view typed) {
  return static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0),
                                          reinterpret_cast<const Bytef*>(typed.data()),
                                          static_cast<uInt>(typed.size())));
}

void appendChunk(std::string& out, std::string_view type, std::string_view data) {
  appendBig32(out, static_cast<std::uint32_t>(data.size()));
  // The checksum covers the type and the data but not the length, so these two are joined first.
  const std::string typed = std::string(type) + std::string(data);
  out += typed;
  appendBig32(out, crcOf(typed));
}

// Picks the neighbour nearest to a + b - c. For a = 10, b = 20, c = 12 the estimate is 18, the
// distances are 8, 2 and 6, and b wins. Ties go to a, then b; the order is part of the format.
int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// The predictor of filter `type` for byte i of a row, from the bytes to its
// left (a), above (b) and above-left (c); 0 outside the image.
int predict(int type, const std::uint8_t* row, const std::uint8_t* above, std::size_t i) {
  const int a = i >= kChannels ? row[i - kChannels] : 0;
  const int b = above ? above[i] : 0;
  const int c = above && i >= kChannels ? above[i - kChannels] : 0;
  switch (type) {
    case 1:
      return a;
    case 2:
      return b;
    case 3:
      // The sum is an int, so 200 and 100 give 150 rather than wrapping at 256 first.
      return (a + b) / 2;
    case 4:
      return paeth(a, b, c);
    default:
      return 0;
  }
}

}  // namespace

std::string encodePng(const image& picture) {
  const auto stride = static_cast<std::size_t>(picture.width) * kChannels;
  bytes rgb(stride * static_cast<std::size_t>(picture.height));
  // rgb is sized from width and height, so the picture must hold no more than width × height
  // pixels.
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    const std::uint32_t pixel = picture.pixels[i];
    rgb[i * 3] = static_cast<std::uint8_t>(pixel >> 16);
    rgb[i * 3 + 1] = static_cast<std::uint8_t>(pixel >> 8);
    rgb[i * 3 + 2] = static_cast<std::uint8_t>(pixel);
  }
  // Each row takes the filter whose bytes, read as signed, sum smallest: the
  // usual guess at what deflate packs best.
  bytes raw;
  raw.reserve((stride + 1) * static_cast<std::size_t>(picture.height));
  bytes best(stride), trial(stride);
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t* row = rgb.data() + static_cast<std::size_t>(y) * stride;
    const std::uint8_t* above = y > 0 ? row - stride : nullptr;
    // Below zero means nothing tried yet, so filter 0 is taken first; on equal cost the lower type
    // stays.
    long bestCost = -1;
    int bestType = 0;
    for (int type = 0; type <= 4; ++type) {
      long cost = 0;
      for (std::size_t i = 0; i < stride; ++i) {
        // The difference wraps modulo 256: 5 - 10 is stored as 251 and costs 5, and the decoder's
        // 251 + 10 wraps back to 5.
        trial[i] = static_cast<std::uint8_t>(row[i] - predict(type, row, above, i));
        cost += std::abs(static_cast<std::int8_t>(trial[i]));
      }
      if (bestCost < 0 || cost < bestCost) {
        bestCost = cost;
        bestType = type;
        best.swap(trial);
      }
    }
    raw.push_back(static_cast<std::uint8_t>(bestType));
    raw.insert(raw.end(), best.begin(), best.end());
  }

  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, raw.data(),
                static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK) {
    return {};
  }
  packed.resize(packedSize);

  std::string header;
  appendBig32(header, static_cast<std::uint32_t>(picture.width));
  appendBig32(header, static_cast<std::uint32_t>(picture.height));
  header += std::string_view("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace

  std::string png(kSignature);
  appendChunk(png, "IHDR", header);
  appendChunk(png, "IDAT", packed);
  appendChunk(png, "IEND", {});
  return png;
}

std::optional<image> decodePng(std::string_view in) {
  if (in.substr(0, kSignature.size()) != kSignature) return std::nullopt;
  std::size_t at = kSignature.size();
  std::string header, packed;
  bool ended = false;
  while (!ended) {
    if (in.size() - at < 12) return std::nullopt;
    const std::uint32_t length = big32(in, at);
    // Compared by subtraction, since adding 12 to a huge length could overflow. The 12 bytes are
    // the length, type and checksum fields.
    if (length > in.size() - at - 12) return std::nullopt;
    const std::string_view typed = in.substr(at + 4, 4 + std::size_t{length});
    if (crcOf(typed) != big32(in, at + 8 + length)) return std::nullopt;
    const std::string_view type = typed.substr(0, 4), data = typed.substr(4);
    if (type == "IHDR") header = data;
    // The zlib stream may be split over several IDAT chunks, so their data is joined before
    // unpacking.
    if (type == "IDAT") packed += data;
    ended = type == "IEND";
    at += 12 + std::size_t{length};
  }
  if (header.size() != 13 || header.substr(8) != std::string_view("\x08\x02\x00\x00\x00", 5)) {
    return std::nullopt;
  }
  const std::uint32_t width = big32(header, 0), height = big32(header, 4);
  if (width == 0 || height == 0 || width > 16384 || height > 16384) return std::nullopt;

  const std::size_t stride = std::size_t{width} * kChannels;
  // Each row has its filter type in front: at width 2 a row takes 7 bytes, and the second starts
  // at byte 7.
  bytes raw((stride + 1) * height);
  uLongf rawSize = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(packed.data()),
                 static_cast<uLong>(packed.size())) != Z_OK ||
      rawSize != raw.size()) {
    return std::nullopt;
  }
  bytes rgb(stride * height);
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t type = raw[y * (stride + 1)];
    // predict treats an unknown type as no filter, so it has to be refused here.
    if (type > 4) return std::nullopt;
    const std::uint8_t* filtered = raw.data() + y * (stride + 1) + 1;
    std::uint8_t* row = rgb.data() + y * stride;
    const std::uint8_t* above = y > 0 ? row - stride : nullptr;
    for (std::size_t i = 0; i < stride; ++i) {
      // Rows go top down and bytes left to right, because predict reads neighbours already
      // restored in rgb.
      row[i] = static_cast<std::uint8_t>(filtered[i] + predict(type, row, above, i));
    }
  }
  image out{static_cast<int>(width), static_cast<int>(height), {}};
  out.pixels.resize(std::size_t{width} * height);
  for (std::size_t i = 0; i < out.pixels.size(); ++i) {
    out.pixels[i] =
        (std::uint32_t{rgb[i * 3]} << 16) | (std::uint32_t{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
  }
  return out;
}

}  // namespace kestro::testing
