#include "TokenStore.h"

#include "core/Clock.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <array>

namespace lumetra::fake {

TokenStore::TokenStore(const Clock& clock)
    : m_clock(clock) {}

QString TokenStore::randomToken() {
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), sizeof(words));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString TokenStore::newSsoToken() {
    QString token = randomToken();
    m_sso.insert(token);
    return token;
}

bool TokenStore::consumeSsoToken(const QString& token) {
    return m_sso.remove(token);
}

QString TokenStore::newAccessToken() {
    QString token = randomToken();
    m_accessExpiryMs.insert(token, m_clock.nowMs() + m_accessLifetimeMs);
    return token;
}

QString TokenStore::newRefreshToken() {
    QString token = randomToken();
    m_refresh.insert(token);
    return token;
}

bool TokenStore::isAccessTokenValid(const QString& token) const {
    const auto it = m_accessExpiryMs.constFind(token);
    return it != m_accessExpiryMs.constEnd() && m_clock.nowMs() < *it;
}

bool TokenStore::isRefreshTokenValid(const QString& token) const {
    return m_refresh.contains(token);
}

void TokenStore::expireAccessTokens() {
    const qint64 now = m_clock.nowMs();
    for (auto it = m_accessExpiryMs.begin(); it != m_accessExpiryMs.end(); ++it) {
        *it = qMin(*it, now);
    }
}

QJsonObject TokenStore::toJson() const {
    QJsonObject access;
    for (auto it = m_accessExpiryMs.constBegin(); it != m_accessExpiryMs.constEnd(); ++it) {
        access.insert(it.key(), double(it.value()));
    }
    QJsonArray refresh;
    for (const QString& token : m_refresh) {
        refresh.append(token);
    }
    return QJsonObject{{QStringLiteral("access"), access}, {QStringLiteral("refresh"), refresh}};
}

void TokenStore::loadJson(const QJsonObject& json) {
    m_accessExpiryMs.clear();
    m_refresh.clear();
    const QJsonObject access = json.value(QStringLiteral("access")).toObject();
    for (auto it = access.constBegin(); it != access.constEnd(); ++it) {
        m_accessExpiryMs.insert(it.key(), qint64(it.value().toDouble()));
    }
    const QJsonArray refresh = json.value(QStringLiteral("refresh")).toArray();
    for (const QJsonValue& token : refresh) {
        m_refresh.insert(token.toString());
    }
}

} // namespace lumetra::fake
