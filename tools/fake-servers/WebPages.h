#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace lumetra::fake {

// The company web site's pages that the agent's side menu opens, so that every link leads
// somewhere in a demo.
class WebPages final {
public:
    WebPages() = delete;

    // The HTML page at this path, or none when the site has no such page.
    static std::optional<QByteArray> page(const QString& path);
};

} // namespace lumetra::fake
