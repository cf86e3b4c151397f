#pragma once

#include <QString>
#include <QtGlobal>

namespace lumetra {

// Shows one notification on the desktop. Never waits and never raises: a desktop without a
// notification service shows nothing.
class DesktopNotifier {
public:
    DesktopNotifier() = default;
    virtual ~DesktopNotifier() = default;
    Q_DISABLE_COPY_MOVE(DesktopNotifier)

    virtual void show(const QString& title, const QString& body) = 0;
};

} // namespace lumetra
