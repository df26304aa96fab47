/*
 * Passes kMappedBlocks to mallopt as glibc's mapping threshold, converted to int.
 */
#include "parallel/memory_budgets.h"

#include <malloc.h>

namespace memory_budgets {

void ApplyMemorySettings() { mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMappedBlocks)); }

}  // namespace memory_budgets
