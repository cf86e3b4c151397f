#include "ExecutableName.h"

namespace lumetra {

std::optional<QString> ExecutableName::fromImagePath(const QString& path) {
    QString name = path;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    // Case-sensitive on purpose: "EDITOR.EXE" keeps its suffix.
    name.remove(QStringLiteral(".exe"), Qt::CaseSensitive);
    if (name.isEmpty()) {
        return std::nullopt;
    }
    return name;
}

} // namespace lumetra
