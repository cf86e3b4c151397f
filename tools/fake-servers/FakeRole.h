#pragma once

#include <QString>

namespace lumetra::fake {

// Each role listens on a port of its own, so a request sent to the wrong host fails.
enum class FakeRole { Account, Api, Geo, Update };

inline QString roleName(FakeRole role) {
    switch (role) {
    case FakeRole::Account:
        return QStringLiteral("account");
    case FakeRole::Api:
        return QStringLiteral("api");
    case FakeRole::Geo:
        return QStringLiteral("geolocation");
    case FakeRole::Update:
        return QStringLiteral("update");
    }
    return {};
}

} // namespace lumetra::fake
