#pragma once

#include "FakeAuthTransport.h"
#include "RecordingSecureStore.h"
#include "core/di/TextHolder.h"
#include "features/auth/AuthController.h"
#include "services/preferences/Preferences.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <memory>

namespace lumetra::test {

inline QJsonObject jsonObject(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

inline const QString kPasswordCheck = QStringLiteral("/api/mobile-token/");
inline const QString kExchange = QStringLiteral("/lumetra/token/sso-exchange/");
inline const QString kRefresh = QStringLiteral("/lumetra/token/refresh/");

// A controller on a scripted transport, a recording secure store, preferences in a temporary
// folder and its own four holders; every published state and holder change is written down.
struct AuthFixture {
    QTemporaryDir dir;
    TextHolder accessToken;
    TextHolder employeeId;
    TextHolder companyName;
    TextHolder apiKey;
    RecordingSecureStore store;
    Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
    FakeAuthTransport transport;
    std::unique_ptr<AuthController> controller;
    QList<AuthState> published;
    QStringList holderChanges;

    AuthFixture() {
        controller = std::make_unique<AuthController>(AuthHolders{.accessToken = accessToken,
                                                                  .employeeId = employeeId,
                                                                  .companyName = companyName,
                                                                  .apiKey = apiKey},
                                                      store, preferences, transport);
        QObject::connect(controller.get(), &AuthController::stateChanged,
                         [this] { published.append(controller->state()); });
        watch(accessToken, QStringLiteral("accessToken"));
        watch(employeeId, QStringLiteral("employeeId"));
        watch(companyName, QStringLiteral("companyName"));
        watch(apiKey, QStringLiteral("apiKey"));
    }

    std::optional<QString> stored(const QString& key) const {
        const auto it = store.values().constFind(key);
        return it == store.values().constEnd() ? std::nullopt : std::optional<QString>(*it);
    }

    void scriptLogin(const QJsonObject& exchangeReply) {
        transport.reply(kPasswordCheck, jsonObject(R"({"token":"sso-1"})"));
        transport.reply(kExchange, exchangeReply);
    }

private:
    void watch(TextHolder& holder, const QString& name) {
        QObject::connect(&holder, &TextHolder::changed,
                         [this, name] { holderChanges.append(name); });
    }
};

} // namespace lumetra::test
