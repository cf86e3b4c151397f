#pragma once

#include <QLatin1String>

// The names of the freedesktop.org Secret Service on the session bus.
namespace lumetra::secretservice {

inline constexpr QLatin1String kService{"org.freedesktop.secrets"};
inline constexpr QLatin1String kServicePath{"/org/freedesktop/secrets"};
inline constexpr QLatin1String kServiceInterface{"org.freedesktop.Secret.Service"};
inline constexpr QLatin1String kCollection{"org.freedesktop.Secret.Collection"};
inline constexpr QLatin1String kPrompt{"org.freedesktop.Secret.Prompt"};
// The alias of the collection that new secrets go to.
inline constexpr QLatin1String kDefaultAlias{"default"};
// The path that stands for "none" in the service's answers.
inline constexpr QLatin1String kNoPath{"/"};
// Every call but the wait for the user's answer to a prompt.
inline constexpr int kCallTimeoutMs = 10'000;

} // namespace lumetra::secretservice
