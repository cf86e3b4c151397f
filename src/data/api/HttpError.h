#pragma once

#include "HttpResponse.h"
#include "core/utils/ErrorText.h"

#include <QString>
#include <optional>
#include <stdexcept>

namespace lumetra {

// The one failure type of every server call.
class HttpError final : public std::runtime_error, public DescribedError {
public:
    enum class Kind {
        connectionTimeout,
        sendTimeout,
        receiveTimeout,
        badCertificate,
        badResponse, // a status outside 200-299
        cancelled,
        connectionError,
        unknown,
    };

    // requestSent: some of the request may have reached the server, so it may have acted on it.
    HttpError(Kind kind, RequestOptions request, std::optional<HttpResponse> response,
              QString message, QString cause = {}, bool requestSent = true)
        : std::runtime_error(message.toStdString())
        , m_kind(kind)
        , m_request(std::move(request))
        , m_response(std::move(response))
        , m_message(std::move(message))
        , m_cause(std::move(cause))
        , m_requestSent(requestSent) {}

    Kind kind() const { return m_kind; }
    const RequestOptions& request() const { return m_request; }
    // Present when a reply arrived: its status and decoded body.
    const std::optional<HttpResponse>& response() const { return m_response; }
    std::optional<int> status() const {
        return m_response ? std::optional<int>(m_response->status) : std::nullopt;
    }
    QString message() const { return m_message; }
    // The network layer's own account of the failure, when it gave one beyond the message.
    QString cause() const { return m_cause; }
    // False only when not a byte of the request left: sending it again cannot do anything twice.
    bool requestSent() const { return m_requestSent; }
    // Sent, and no reply came back: the server may or may not have acted on it.
    bool outcomeUnknown() const { return m_requestSent && !m_response; }

    static QString kindName(Kind kind);
    // The kind and the message (and the cause on a line of its own), as the client's log prints
    // it: "HttpError [badResponse]: The server replied with status 500".
    QString toString() const;
    QString describe() const override { return toString(); }

private:
    Kind m_kind;
    RequestOptions m_request;
    std::optional<HttpResponse> m_response;
    QString m_message;
    QString m_cause;
    bool m_requestSent;
};

} // namespace lumetra
