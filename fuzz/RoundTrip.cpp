#include "RoundTrip.h"

#include "data/database/Frame.h"
#include "data/database/StoreError.h"
#include "data/database/TextPool.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <variant>

namespace lumetra::fuzz {

namespace {

using Value = std::variant<std::monostate, qint64, QString>;

// A field as the record holds it after a read, whatever bytes carried it.
Value normalised(const FieldSpec& field, const DecodedFields& fields) {
    if (!fields.has(field.number) || fields.at(field.number).type == ValueType::None) {
        if (field.hasDefault) {
            return field.defaultInt;
        }
        return std::monostate{};
    }
    const FieldValue& v = fields.at(field.number);
    if (field.kind == FieldSpec::Kind::Text) {
        return QString::fromUtf8(v.text);
    }
    return v.intValue;
}

BoxReader::ValueFrame decodeFrame(QByteArrayView frame, const CodecRegistry& codecs) {
    const Frame::Decoded d = Frame::decode(frame);
    require(!d.isDeletion, "a value frame decodes as a deletion");
    return BoxReader::decodeValue(d.key, d.valueType, d.record, codecs);
}

} // namespace

const CodecRegistry& agentCodecs() {
    static const CodecRegistry* codecs = [] {
        auto* r = new CodecRegistry;
        CodecRegistry::registerAgentCodecs(*r);
        return r;
    }();
    return *codecs;
}

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void checkRoundTrip(QByteArrayView acceptedFrame, const CodecRegistry& codecs) {
    const BoxReader::ValueFrame original = decodeFrame(acceptedFrame, codecs);
    TextPool pool;
    const std::shared_ptr<StoredObject> record = original.codec->read(original.fields, pool);
    require(record->typeId() == original.codec->typeId(), "a codec builds another kind");

    const QByteArray again = Frame::encodeValue(original.key, *original.codec, *record);
    require(Frame::acceptedLength(again, 0) == again.size(), "a written frame is not accepted");
    const BoxReader::ValueFrame reread = decodeFrame(again, codecs);
    require(reread.key == original.key, "the key changes on a round trip");
    require(reread.codec == original.codec, "the codec changes on a round trip");
    for (const FieldSpec& field : original.codec->schema().fields) {
        require(normalised(field, original.fields) == normalised(field, reread.fields),
                "a field value changes on a round trip");
    }

    TextPool pool2;
    const std::shared_ptr<StoredObject> record2 = reread.codec->read(reread.fields, pool2);
    require(Frame::encodeValue(reread.key, *reread.codec, *record2) == again,
            "writing a record read back from its own frame gives other bytes");
}

} // namespace lumetra::fuzz
