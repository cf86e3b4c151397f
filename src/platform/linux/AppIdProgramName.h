#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace lumetra {

// Wayland names a window's application by its app id ("org.gnome.Nautilus", "firefox"), the
// X11 and Windows logs by its program ("nautilus", "firefox"). The desktop entry that the app
// id names tells which program that is; without one the app id itself stands for it.
class AppIdProgramName final {
public:
    explicit AppIdProgramName(QStringList applicationFolders = defaultFolders());

    // "Unknown" for an empty app id, as for an unreadable process.
    QString nameOf(const QString& appId);

    // $XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS with /applications.
    static QStringList defaultFolders();
    // The program of a desktop entry's Exec line: the first word that is not `env` or one of
    // its settings, without quotes or folder; none for an empty line.
    static std::optional<QString> programOfExec(const QString& exec);

private:
    std::optional<QString> fromDesktopEntry(const QString& appId) const;
    std::optional<QString> programOfEntry(const QString& path) const;

    QStringList m_folders;
    QHash<QString, QString> m_known;
};

} // namespace lumetra
