#pragma once
// The process's memory settings, in one place. The platform's work in
// flight is bounded by these budgets, sized together so that a run of
// 24-megapixel photos stays within 500 MiB: the photos decoded ahead
// (24-megapixel YUV: 34 MiB each), the frames saved and not yet encoded, the
// encoded frames kept for saving again, the big blocks kept for reuse, and
// the pictures a movie's encoder has not yet taken. Each budget always lets
// one item in, however big, so that no picture is ever refused for its size.
#include <malloc.h>

#include <cstddef>

namespace memory_budgets {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Photos decoded ahead of their opening, and kept for the next opening
// (files/picture_files).
constexpr std::size_t kDecodedPhotos = 192 * kMiB;
// Pixels of the frames saved and not yet encoded (files/write_pool): a few
// big frames in flight keep every core busy, each encoded in strips.
constexpr std::size_t kFramesToEncode = 128 * kMiB;
// Encoded frames kept, so that a picture saved again unchanged (the still
// copies of a photo) is written without encoding (files/write_pool).
constexpr std::size_t kEncodedFrames = 32 * kMiB;
// Big pixel blocks kept for the next picture of the same size
// (parallel/block_pool).
constexpr std::size_t kKeptBlocks = 128 * kMiB;
// Pictures appended to a movie and not yet encoded, with their converted
// frames (media/movie_writer).
constexpr std::size_t kMoviePictures = 256 * kMiB;

// Blocks of this size and more are mapped on their own and go back to the
// system when freed. Left to itself glibc raises its mapping threshold to
// the largest block freed (up to 32 MiB) and then serves such blocks from
// its per-thread arenas, which keep the pages they touched: a 24-megapixel
// run's memory then grew with its frames, by 130 MiB and more over a few
// hundred. Fixed at glibc's own starting value, so that what Qt allocates
// while it starts is mapped as it was (a threshold of 1 MiB set at start-up
// kept 2 MiB more of it in the heap of a 1080p run).
constexpr std::size_t kMappedBlocks = 128 * 1024;

// Sets the C library's mapping threshold; the runtime calls it at start-up.
inline void ApplyMemorySettings() { mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMappedBlocks)); }

}  // namespace memory_budgets
