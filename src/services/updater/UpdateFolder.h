#pragma once

#include <QString>

namespace lumetra {

// Where update files go: a folder only this user can enter, so nobody else can plant a link
// under the fixed file names. Created 0700 below the runtime folder (or the cache folder when
// there is none); throws std::runtime_error when it cannot be made private.
class UpdateFolder final {
public:
    UpdateFolder() = delete;

    static QString ensure();
    // The same below a given parent, for tests.
    static QString ensureIn(const QString& parent);
};

} // namespace lumetra
