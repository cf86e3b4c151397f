#include "AppIdentity.h"

#include <QGuiApplication>

namespace lumetra {

void AppIdentity::apply() {
    QCoreApplication::setOrganizationName(organizationName());
    QCoreApplication::setApplicationName(applicationName());
    QGuiApplication::setApplicationDisplayName(displayName());
}

} // namespace lumetra
