#pragma once

#include <QString>

namespace lumetra {

// The names under which the agent shows itself and keeps its files.
class AppIdentity final {
public:
    AppIdentity() = delete;

    static QString displayName() { return QStringLiteral("Lumetra Time Tracking Agent"); }
    static QString organizationName() { return QStringLiteral("Lumetra"); }
    static QString applicationName() { return QStringLiteral("lumetra-agent"); }

    // Must run before anything asks QStandardPaths for the store's folder.
    static void apply();
};

} // namespace lumetra
