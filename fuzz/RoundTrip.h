#pragma once

#include "data/database/BoxReader.h"
#include "data/database/CodecRegistry.h"

#include <QByteArrayView>

namespace lumetra::fuzz {

// The agent's four codecs, registered once per fuzzing process.
const CodecRegistry& agentCodecs();

// Aborts with the message when an invariant does not hold; libFuzzer keeps the input.
void require(bool condition, const char* what);

// Reads the record out of an accepted value frame, encodes it again with its codec and
// checks that the new frame is accepted, decodes back to the same field values, and is
// itself a fixed point of another read and write.
void checkRoundTrip(QByteArrayView acceptedFrame, const CodecRegistry& codecs);

} // namespace lumetra::fuzz
