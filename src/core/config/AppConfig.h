#pragma once

#include "Environment.h"

#include <QString>

namespace lumetra {

// The agent's static configuration: the environment and the server addresses it selects.
class AppConfig final {
public:
    AppConfig() = delete;

    // Addresses that replace the built-in ones for this run; an empty one keeps its own. Set
    // only through TestHooks, in builds made with the test suite.
    struct ServerUrls {
        QString api;
        QString account;
        QString geolocation;
        QString update;
    };

    static Environment environment() { return s_environment; }
    static void setEnvironment(Environment environment) { s_environment = environment; }

    // Scheme and host (and port) of the API server; the QA host only for qa.
    static QString apiBaseUrl();
    // The account server that checks passwords; the same for every environment.
    static QString accountBaseUrl();
    static QString updateAppcastUrl();
    // "windows" or "linux": whose update feed this build reads.
    static QString updatePlatform();
    // Asked over plain HTTP for the login city.
    static QString geolocationBaseUrl();
    static QString webSiteUrl();
    // The version this build was made as.
    static QString version();
    // The demo build runs from its build folder and must not start itself at log-on.
    static bool isDemoBuild();
    static void overrideServerUrls(const ServerUrls& urls) { s_overrides = urls; }

private:
    static inline Environment s_environment = Environment::production;
    static inline ServerUrls s_overrides;
};

} // namespace lumetra
