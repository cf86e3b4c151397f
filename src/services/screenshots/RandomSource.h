#pragma once

#include <functional>

namespace lumetra {

// A uniform integer in [0, bound) for bound ≥ 1. Not for secrets.
using RandomSource = std::function<int(int bound)>;

// The process-wide generator, seeded once on first use; everything that takes it shares it.
RandomSource processRandomSource();

} // namespace lumetra
