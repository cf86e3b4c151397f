#include "ActiveWindowInfo.h"

namespace lumetra {

namespace {

QString orNull(const std::optional<QString>& text) {
    return text ? *text : QStringLiteral("null");
}

} // namespace

QString ActiveWindowInfo::toString() const {
    return QStringLiteral("ActiveWindowInfo(appName: %1, windowTitle: %2, url: %3, domain: %4, "
                          "processId: %5)")
        .arg(m_appName, m_windowTitle, orNull(m_url), orNull(m_domain))
        .arg(m_processId);
}

} // namespace lumetra
