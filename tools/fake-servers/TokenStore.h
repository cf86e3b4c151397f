#pragma once

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>

namespace lumetra {
class Clock;
}

namespace lumetra::fake {

// The tokens the fake has handed out. Access tokens expire by the injected clock, so a
// client's refresh can be exercised without waiting.
class TokenStore final {
public:
    explicit TokenStore(const Clock& clock);
    Q_DISABLE_COPY_MOVE(TokenStore)

    void setAccessLifetimeMs(qint64 ms) { m_accessLifetimeMs = ms; }
    qint64 accessLifetimeMs() const { return m_accessLifetimeMs; }

    QString newSsoToken();
    // An SSO token is good for one exchange.
    bool consumeSsoToken(const QString& token);
    QString newAccessToken();
    QString newRefreshToken();
    bool isAccessTokenValid(const QString& token) const;
    bool isRefreshTokenValid(const QString& token) const;

    // Every access token handed out so far stops working at once.
    void expireAccessTokens();
    void revokeRefreshTokens() { m_refresh.clear(); }

    QJsonObject toJson() const;
    void loadJson(const QJsonObject& json);

private:
    static QString randomToken();

    const Clock& m_clock;
    qint64 m_accessLifetimeMs = 15 * 60 * 1000;
    QSet<QString> m_sso;
    QHash<QString, qint64> m_accessExpiryMs;
    QSet<QString> m_refresh;
};

} // namespace lumetra::fake
