#pragma once

namespace lumetra {

// The deployment the agent talks to; compiled in, set to production at start.
enum class Environment {
    production,
    qa,
    dev,
};

} // namespace lumetra
