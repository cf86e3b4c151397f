#pragma once

#include <QString>
#include <optional>

namespace lumetra {

// The short application name shown and uploaded for a process image.
class ExecutableName final {
public:
    // The last piece of the path (either slash separates) with every lower-case ".exe"
    // removed; none when nothing is left.
    static std::optional<QString> fromImagePath(const QString& path);
};

} // namespace lumetra
