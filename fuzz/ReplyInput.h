#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <cstddef>
#include <cstdint>

namespace lumetra::fuzz {

// A reply body as the HTTP layer hands it to its reader: JSON when it parses, else the text.
// The first call also silences the readers' log lines, which would only slow the fuzzer.
QJsonValue replyBody(const uint8_t* data, size_t size);

} // namespace lumetra::fuzz
