#pragma once

#include "FakeReply.h"
#include "FakeRequest.h"
#include "RequestContext.h"

namespace lumetra::fake {

struct FakeServerConfig;
class TokenStore;

// The account server: checks the password and hands out a single-sign-on token.
class AccountRole final {
public:
    AccountRole(const FakeServerConfig& config, TokenStore& tokens);
    Q_DISABLE_COPY_MOVE(AccountRole)

    FakeReply handle(const FakeRequest& request, const RequestContext& context);

private:
    const FakeServerConfig& m_config;
    TokenStore& m_tokens;
};

} // namespace lumetra::fake
