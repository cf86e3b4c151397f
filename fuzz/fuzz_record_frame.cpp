// One frame: as given, and again with a right length and checksum put around it, so the
// key and record decoders see the bytes rather than the checksum rejecting them.
#include "RoundTrip.h"
#include "data/database/Frame.h"
#include "data/database/StoreError.h"
#include "data/database/TextPool.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

using namespace lumetra;

namespace {

QByteArray withLengthAndChecksum(QByteArrayView body) {
    QByteArray frame;
    const auto length = static_cast<quint32>(body.size() + 8);
    for (int i = 0; i < 4; ++i) {
        frame += static_cast<char>((length >> (8 * i)) & 0xFF);
    }
    frame += body;
    const quint32 crc = Frame::crc32(frame);
    for (int i = 0; i < 4; ++i) {
        frame += static_cast<char>((crc >> (8 * i)) & 0xFF);
    }
    return frame;
}

void decodeAccepted(QByteArrayView frame) {
    const CodecRegistry& codecs = fuzz::agentCodecs();
    TextPool pool;
    std::shared_ptr<StoredObject> canonical;
    const RecordCodec* codec = nullptr;
    try {
        const Frame::Decoded d = Frame::decode(frame);
        if (d.isDeletion) {
            fuzz::require(frame.size() == Frame::kDeletionLength, "a deletion of odd length");
            return;
        }
        // The shortcut an open takes for the writers' own layout, tried before the general read.
        codec = d.valueType >= kRecordTypeOffset ? codecs.find(d.valueType - kRecordTypeOffset)
                                                 : nullptr;
        if (codec != nullptr) {
            canonical = codec->readCanonical(d.record, pool);
        }
        const BoxReader::ValueFrame v =
            BoxReader::decodeValue(d.key, d.valueType, d.record, codecs);
        if (canonical) {
            fuzz::require(Frame::encodeValue(d.key, *codec, *canonical) ==
                              Frame::encodeValue(d.key, *codec, *codec->read(v.fields, pool)),
                          "the canonical read gives another record than the general one");
        }
    } catch (const StoreError& e) {
        fuzz::require(e.kind() == StoreError::Kind::Corrupt, "a decode fails without damage");
        fuzz::require(!canonical, "the canonical read takes bytes the general one rejects");
        return;
    }
    fuzz::checkRoundTrip(frame, codecs);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const QByteArrayView data(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));

    const std::optional<qsizetype> length = Frame::acceptedLength(data, 0);
    if (length) {
        fuzz::require(*length >= Frame::kMinLength && *length <= data.size(),
                      "an accepted length outside the input");
        decodeAccepted(data.first(*length));
    }

    const QByteArray fixed = withLengthAndChecksum(data);
    fuzz::require(Frame::acceptedLength(fixed, 0) == fixed.size(),
                  "a frame with the right length and checksum is not accepted");
    decodeAccepted(fixed);

    // The value alone, as a frame carries it after the key.
    if (!data.isEmpty()) {
        try {
            BoxReader::decodeValue(0, static_cast<quint8>(data[0]), data.sliced(1),
                                   fuzz::agentCodecs());
        } catch (const StoreError& e) {
            fuzz::require(e.kind() == StoreError::Kind::Corrupt, "a decode fails without damage");
        }
    }
    return 0;
}
