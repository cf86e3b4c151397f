// A whole box file, read as each of the four boxes would read it at open.
#include "RoundTrip.h"
#include "data/database/Frame.h"
#include "data/database/StoreError.h"
#include "data/database/TextPool.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>

using namespace lumetra;

namespace {

struct FramePosition {
    qsizetype offset;
    qsizetype length;
};

// What a box should hold after reading `data`, worked out from the frames alone: the last
// value frame of each live key, and the replaced and deleted entries.
struct Expected {
    std::map<quint32, FramePosition> live;
    qint64 deletedEntries = 0;
    qint64 valueFrames = 0;
    qsizetype validLength = 0;
    std::optional<quint32> maxKey;
    std::vector<BoxReader::UndecodableFrame> undecodable;
};

// As a box of `typeId` reads the file: a record of another kind is left out like an
// undecodable one.
Expected expect(QByteArrayView data, int typeId) {
    Expected out;
    const auto raise = [&](quint32 key) { out.maxKey = std::max(out.maxKey.value_or(0), key); };
    BoxReader::Visitor visitor;
    visitor.onValue = [&](const BoxReader::ValueFrame& v) {
        raise(v.key);
        if (v.codec->typeId() != typeId) {
            out.undecodable.push_back({v.offset, v.length, v.key, {}});
            return;
        }
        ++out.valueFrames;
        if (!out.live.insert_or_assign(v.key, FramePosition{v.offset, v.length}).second) {
            ++out.deletedEntries;
        }
    };
    visitor.onDeletion = [&](quint32 key) { out.deletedEntries += qint64(out.live.erase(key)); };
    visitor.onUndecodable = [&](const BoxReader::UndecodableFrame& frame) {
        // A frame whose key can be read and that is no deletion is a value frame.
        if (frame.key) {
            raise(*frame.key);
        }
        out.undecodable.push_back(frame);
    };
    out.validLength = BoxReader::scan(data, fuzz::agentCodecs(), visitor);
    return out;
}

QByteArray encoded(quint32 key, const StoredObject& record) {
    return Frame::encodeValue(key, *fuzz::agentCodecs().find(record.typeId()), record);
}

// Opening cuts the file at validLength and appends there: what it then holds must read back
// whole, with the earlier records intact and the new frame applied.
void checkRepairedFile(QByteArrayView data, const BoxReader::Loaded& loaded, int typeId) {
    const RecordTable::Entries& before = loaded.records.entries();
    const quint32 key = before.empty() ? 0 : before.front().key;
    const QByteArray repaired =
        data.first(loaded.validLength).toByteArray() + Frame::encodeDeletion(key);
    const BoxReader::Loaded again = BoxReader::load(repaired, fuzz::agentCodecs(), typeId);
    fuzz::require(!again.damaged && again.validLength == repaired.size(),
                  "a repaired file is damaged");
    fuzz::require(again.records.size() + (loaded.records.find(key) ? 1 : 0) ==
                      loaded.records.size(),
                  "a repaired file lost or gained records");
    for (const RecordTable::Entry& e : again.records.entries()) {
        const std::shared_ptr<StoredObject> was = loaded.records.find(e.key);
        fuzz::require(was && encoded(e.key, *was) == encoded(e.key, *e.record),
                      "a repaired file reads another record");
    }
}

void checkLoaded(QByteArrayView data, const BoxReader::Loaded& loaded, int typeId) {
    const CodecRegistry& codecs = fuzz::agentCodecs();
    fuzz::require(loaded.validLength >= 0 && loaded.validLength <= data.size(),
                  "validLength outside the file");
    fuzz::require(loaded.damaged == (loaded.validLength < data.size()),
                  "damaged disagrees with validLength");

    const Expected expected = expect(data, typeId);
    fuzz::require(expected.validLength == loaded.validLength, "a second scan ends elsewhere");
    fuzz::require(expected.maxKey == loaded.maxKey, "maxKey differs from the value frames");
    fuzz::require(expected.undecodable.size() == loaded.undecodable.size(),
                  "other frames were left out");
    for (size_t i = 0; i < expected.undecodable.size(); ++i) {
        const BoxReader::UndecodableFrame& want = expected.undecodable[i];
        const BoxReader::UndecodableFrame& got = loaded.undecodable[i];
        fuzz::require(want.offset == got.offset && want.length == got.length &&
                          want.key == got.key && !got.reason.isEmpty(),
                      "another frame was left out");
    }
    fuzz::require(expected.deletedEntries == loaded.deletedEntries,
                  "deleted entries differ from the frames");
    // Every value frame either adds a key or replaces one; a deletion takes a live key away.
    // So live records plus deleted entries is the number of value frames, however they mix.
    fuzz::require(loaded.records.size() + loaded.deletedEntries == expected.valueFrames,
                  "live records and deleted entries do not add up to the value frames");
    fuzz::require(loaded.records.size() == qsizetype(expected.live.size()),
                  "the live records differ from the frames");

    checkRepairedFile(data, loaded, typeId);

    auto want = expected.live.begin();
    for (const RecordTable::Entry& e : loaded.records.entries()) {
        fuzz::require(want != expected.live.end() && want->first == e.key,
                      "a live key out of order or not in the frames");
        fuzz::require(loaded.maxKey && e.key <= *loaded.maxKey, "a live key above maxKey");
        fuzz::require(e.record && e.record->typeId() == typeId,
                      "a record of another kind was loaded");
        fuzz::require(loaded.records.find(e.key) == e.record, "find disagrees with the listing");
        const auto [offset, length] = want->second;
        fuzz::require(Frame::acceptedLength(data, offset) == length,
                      "a live frame that is not accepted");
        const QByteArrayView frame = data.sliced(offset, length);
        fuzz::require(Frame::decode(frame).key == e.key, "a live frame under another key");
        fuzz::checkRoundTrip(frame, codecs);
        // The record read at open writes back as the record read from its last frame.
        TextPool pool;
        const BoxReader::ValueFrame v = [&] {
            const Frame::Decoded d = Frame::decode(frame);
            return BoxReader::decodeValue(d.key, d.valueType, d.record, codecs);
        }();
        fuzz::require(encoded(e.key, *v.codec->read(v.fields, pool)) == encoded(e.key, *e.record),
                      "a record was read from another frame");
        ++want;
    }
}

// Everything an open reports, as text: records, counters, or the error it fails with.
template <class Load>
QByteArray outcomeOf(const Load& load) {
    QByteArray out;
    try {
        const BoxReader::Loaded loaded = load();
        out += QByteArray::number(loaded.validLength) + ' ' +
               QByteArray::number(loaded.deletedEntries) + ' ' +
               QByteArray::number(loaded.maxKey ? qint64(*loaded.maxKey) : -1) + '\n';
        for (const BoxReader::UndecodableFrame& u : loaded.undecodable) {
            out += "left out " + QByteArray::number(u.offset) + ' ' + QByteArray::number(u.length) +
                   ' ' + QByteArray::number(u.key ? qint64(*u.key) : -1) + ' ' + u.reason.toUtf8() +
                   '\n';
        }
        for (const RecordTable::Entry& e : loaded.records.entries()) {
            out += encoded(e.key, *e.record).toHex() + '\n';
        }
    } catch (const StoreError& e) {
        out += e.message().toUtf8();
    }
    return out;
}

QByteArray outcome(QByteArrayView data, int typeId, qsizetype pieceBytes) {
    return outcomeOf(
        [&] { return BoxReader::load(data, fuzz::agentCodecs(), typeId, {}, pieceBytes); });
}

// The same, read as a box of screenshots reads its file: through small buffers, in pieces, with
// long frames checked before they are held.
QByteArray fileOutcome(QByteArrayView data, int typeId) {
    const BoxReader::ReadAt read = [data](char* into, qsizetype count, qint64 offset) {
        // Short reads now and then, as a read may return.
        const qsizetype n = std::min<qsizetype>(
            {count, data.size() - qsizetype(offset), 1 + qsizetype(offset % 13) * 5});
        std::memcpy(into, data.data() + offset, size_t(n));
        return n;
    };
    BoxReader::FileReading how;
    how.pieceBytes = 40;
    how.readBytes = 9;
    how.heldFrameLimit = 60;
    return outcomeOf([&] {
        return BoxReader::loadFile(read, data.size(), fuzz::agentCodecs(), typeId, {}, how);
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const QByteArrayView data(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    for (int typeId = 0; typeId < 4; ++typeId) {
        // Undecodable frames are left out and damage is cut off: reading bytes in memory
        // never fails, so anything thrown here is a finding.
        const BoxReader::Loaded loaded = BoxReader::load(data, fuzz::agentCodecs(), typeId);
        checkLoaded(data, loaded, typeId);
    }
    // Cut into pieces of a frame or two, decoded side by side, the file must read the same.
    for (int typeId = 0; typeId < 4; ++typeId) {
        const QByteArray whole = outcome(data, typeId, static_cast<qsizetype>(size) + 1);
        fuzz::require(outcome(data, typeId, 40) == whole,
                      "the pieces of a file read otherwise than the whole");
        fuzz::require(fileOutcome(data, typeId) == whole,
                      "a file read through buffers reads otherwise than the whole");
    }
    return 0;
}
