#include "platform/ActivationChannel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace lumetra {

// A socket in the user's own runtime folder, which no other local user can take first.
QString ActivationChannel::nameForStore(const QString& storeFolder) {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) {
        return {};
    }
    const QString folder = QDir::cleanPath(QFileInfo(storeFolder).absoluteFilePath());
    const QByteArray digest =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return runtime + QStringLiteral("/lumetra-agent-") + QString::fromLatin1(digest);
}

} // namespace lumetra
