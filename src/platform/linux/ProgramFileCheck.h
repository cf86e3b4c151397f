#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <sys/types.h>

namespace lumetra {

// Whether a program file can be named for something to start later, such as the next log-on:
// only when no other user can put their own file under that name, and the name lasts.
class ProgramFileCheck final {
public:
    // What the check needs to know about one path, without following a link at its end.
    struct PathFacts {
        uid_t owner = 0;
        mode_t mode = 0; // type and permission bits, as lstat gives them
    };
    using FactsReader = std::function<std::optional<PathFacts>(const QString& path)>;

    struct Context {
        uid_t user = 0;
        // Folders whose contents come and go (the system's temporary folders), canonical.
        QStringList temporaryFolders;
        // Where the running AppImage is mounted (APPDIR), empty when there is none.
        QString appImageMount;
        FactsReader facts = &ProgramFileCheck::lstatFacts;

        // This process: its user, the system's temporary folders and APPDIR.
        static Context current();
    };

    ProgramFileCheck() = delete;

    // Why the program at path may not be named, or empty when it may. path must be canonical:
    // a link on the way could be turned elsewhere by whoever owns its folder.
    static QString unsafeReason(const QString& path, const Context& context);
    // The checks the update installer makes before it replaces the running AppImage: a full,
    // existing path to a file (not a link) of this user's, in a folder this user can write.
    static bool isOwnAppImage(const QString& path, uid_t user);

    static std::optional<PathFacts> lstatFacts(const QString& path);
};

} // namespace lumetra
