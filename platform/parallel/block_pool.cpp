#include "parallel/block_pool.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>

#include "parallel/memory_budgets.h"

namespace {

// Blocks from 64 KiB (a strip of an encoding) to whole photos are kept,
// within their memory budget.
constexpr std::size_t kMinPooledPixels = std::size_t{1} << 14;
constexpr std::size_t kMaxBlocks = 32;
constexpr std::size_t kMaxPooledPixels = memory_budgets::kKeptBlocks / 4;

struct Block {
  std::unique_ptr<std::uint32_t[]> storage;
  std::size_t pixels = 0;
};

// The blocks kept for reuse, oldest first, in places set aside once:
// giving a block back never allocates, so it cannot fail (it runs in the
// destructors of pictures and encodings).
struct KeptBlocks {
  std::mutex mutex;
  std::array<Block, kMaxBlocks> blocks;  // [0, used) hold blocks
  std::size_t used = 0;
  std::size_t pixels = 0;  // in all the blocks held

  // Lets go of the block in that place (freed, unless taken out before).
  void Drop(std::size_t place) noexcept {
    pixels -= blocks[place].pixels;
    std::move(blocks.begin() + place + 1, blocks.begin() + used, blocks.begin() + place);
    blocks[--used] = {};
  }
};

KeptBlocks& KeptPixelBlocks() {
  static KeptBlocks* kept = new KeptBlocks;  // lives for the process; buffers may be freed at exit
  return *kept;
}

}  // namespace

std::unique_ptr<std::uint32_t[]> TakePixelStorage(std::size_t count) {
  if (count >= kMinPooledPixels) {
    KeptBlocks& kept = KeptPixelBlocks();
    std::lock_guard lock(kept.mutex);
    for (std::size_t place = 0; place < kept.used; ++place) {
      if (kept.blocks[place].pixels != count) continue;
      auto storage = std::move(kept.blocks[place].storage);
      kept.Drop(place);
      return storage;
    }
  }
  // Fresh storage is left to the system's 4 KiB pages. Asking for huge
  // pages (MADV_HUGEPAGE) was measured slower here: a 24-megapixel
  // cross-fade took 397 ms instead of 334, the kernel clearing whole 2 MiB
  // pages, of which an encoder's worst-case output block touches a few.
  return std::make_unique_for_overwrite<std::uint32_t[]>(count);
}

void ReturnPixelStorage(std::unique_ptr<std::uint32_t[]> storage, std::size_t count) noexcept {
  if (!storage || count < kMinPooledPixels || count > kMaxPooledPixels) return;
  KeptBlocks& kept = KeptPixelBlocks();
  std::lock_guard lock(kept.mutex);
  // The oldest blocks make room for the newest: sizes in use change over time.
  while (kept.used > 0 && (kept.used == kMaxBlocks || kept.pixels + count > kMaxPooledPixels)) kept.Drop(0);
  kept.blocks[kept.used++] = {std::move(storage), count};
  kept.pixels += count;
}
