#include "RandomSource.h"

#include <random>

namespace lumetra {

RandomSource processRandomSource() {
    return [](int bound) {
        // Every caller is on the event loop, so one unguarded engine is enough.
        static std::mt19937 engine{std::random_device{}()};
        return std::uniform_int_distribution<int>(0, bound - 1)(engine);
    };
}

} // namespace lumetra
