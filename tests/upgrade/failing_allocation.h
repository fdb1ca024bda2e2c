// Makes the global operator new of this test program refuse one allocation size while armed,
// so that an out-of-memory path can be exercised.
#pragma once

#include <cstddef>

namespace lumetra::testing {

// While an object lives, allocations of exactly `size` bytes throw std::bad_alloc.
class FailingAllocation {
 public:
  explicit FailingAllocation(std::size_t size);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;
};

}  // namespace lumetra::testing
