#include "LinuxLaunchTarget.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace lumetra {

namespace {

// The name as the system resolves it: a link on the way could be pointed elsewhere later.
QString canonical(const QString& path) {
    const QString resolved = path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? path : resolved;
}

} // namespace

LaunchTarget::Choice LinuxLaunchTarget::choose(const QString& executablePath,
                                               const QString& appImagePath,
                                               const ProgramFileCheck::Context& context) {
    QString appImageRefusal;
    if (!appImagePath.isEmpty()) {
        if (!ProgramFileCheck::isOwnAppImage(appImagePath, context.user)) {
            appImageRefusal = QStringLiteral("%1 is not an AppImage file of this user's that it "
                                             "may replace")
                                  .arg(appImagePath);
        } else {
            const QString path = canonical(appImagePath);
            appImageRefusal = ProgramFileCheck::unsafeReason(path, context);
            if (appImageRefusal.isEmpty()) {
                return {path, {}};
            }
        }
    }
    const QString path = canonical(executablePath);
    const QString refusal = ProgramFileCheck::unsafeReason(path, context);
    if (refusal.isEmpty()) {
        return {path, {}};
    }
    return {{},
            appImageRefusal.isEmpty() ? refusal : appImageRefusal + QStringLiteral("; ") + refusal};
}

LaunchTarget::Choice LaunchTarget::forThisProcess() {
    return LinuxLaunchTarget::choose(QCoreApplication::applicationFilePath(),
                                     qEnvironmentVariable("APPIMAGE"),
                                     ProgramFileCheck::Context::current());
}

} // namespace lumetra
