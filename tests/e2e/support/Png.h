#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velmora::e2e {

// Just enough PNG for screenshots: 8-bit RGB, no filtering, and deflate's stored blocks,
// which need no compressor. Files are larger than a compressor's would be, and every viewer
// reads them.

// CRC-32 as PNG chunks use it; pass a previous result to continue over more bytes.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t previous = 0);
// Adler-32 as zlib streams end with it.
std::uint32_t Adler32(std::span<const std::uint8_t> bytes);

// rgb holds height rows of width pixels, top row first, three bytes (red, green, blue) each.
// Empty when the sizes do not fit the pixels.
std::vector<std::uint8_t> EncodePng(int width, int height, std::span<const std::uint8_t> rgb);

} // namespace velmora::e2e
