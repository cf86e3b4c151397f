#pragma once

#include <QByteArray>

namespace lumetra::fake {

struct FakeCompany;
class ServerState;

// The company's side of the day as a person sees it in a browser: the sessions, window logs
// and screenshot thumbnails the API server received, newest first. Every text the server
// holds came from a client and is escaped before it reaches the page.
class DayReportPage final {
public:
    DayReportPage() = delete;

    static QByteArray render(const ServerState& state, const FakeCompany& company);
};

} // namespace lumetra::fake
