#include "Win32ActivationName.h"
#include "Win32Error.h"
#include "platform/ActivationChannel.h"

#include <QDir>
#include <QFileInfo>

namespace lumetra {

// A pipe name: QLocalServer puts it under \\.\pipe\ and lets only this user connect.
QString ActivationChannel::nameForStore(const QString& storeFolder) {
    const QString folder =
        QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(storeFolder).absoluteFilePath()));
    try {
        return QString::fromStdWString(
            win32::Win32ActivationName::forCurrentUser(folder.toStdWString()));
    } catch (const win32::Win32Error&) {
        return {};
    }
}

} // namespace lumetra
