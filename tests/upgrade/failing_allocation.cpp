/*
 * Replaces global operator new and delete with malloc and free, throwing for the one armed size.
 */
#include "failing_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Zero means disarmed; atomic because other threads may allocate meanwhile.
std::atomic<std::size_t> gFailingSize{0};
}  // namespace

namespace lumetra::testing {
FailingAllocation::FailingAllocation(std::size_t size) {
  gFailingSize = size;
}
FailingAllocation::~FailingAllocation() {
  gFailingSize = 0;
}
}  // namespace lumetra::testing

void* operator new(std::size_t size) {
  if (size != 0 && size == gFailingSize.load()) throw std::bad_alloc();
  // malloc(0) may return null, which would pass for exhaustion here.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
