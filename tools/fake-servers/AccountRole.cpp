#include "AccountRole.h"

#include "FakeServerConfig.h"
#include "TokenStore.h"
#include "WirePaths.h"

#include <QJsonArray>
#include <QJsonObject>

namespace lumetra::fake {

AccountRole::AccountRole(const FakeServerConfig& config, TokenStore& tokens)
    : m_config(config)
    , m_tokens(tokens) {}

FakeReply AccountRole::handle(const FakeRequest& request, const RequestContext& context) {
    if (request.path != paths::mobileToken) {
        return FakeReply::detail(404, QStringLiteral("Not found."));
    }
    if (request.method != QStringLiteral("POST")) {
        return FakeReply::detail(405,
                                 QStringLiteral("Method \"%1\" not allowed.").arg(request.method));
    }
    if (!context.violation.isEmpty()) {
        return FakeReply::detail(400, context.violation);
    }
    const QJsonObject body = request.json();
    const FakeCompany& company = m_config.company;
    if (body.value(QStringLiteral("username")).toString() != company.email ||
        body.value(QStringLiteral("password")).toString() != company.password) {
        return FakeReply::json(
            400, QJsonObject{
                     {QStringLiteral("non_field_errors"),
                      QJsonArray{QStringLiteral("Unable to log in with provided credentials.")}}});
    }
    return FakeReply::json(200, QJsonObject{{QStringLiteral("token"), m_tokens.newSsoToken()}});
}

} // namespace lumetra::fake
