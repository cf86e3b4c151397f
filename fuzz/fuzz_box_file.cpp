// A whole box file, read as each of the four boxes would read it at open.
#include "RoundTrip.h"
#include "data/database/Frame.h"
#include "data/database/StoreError.h"

#include <cstddef>
#include <cstdint>
#include <optional>

using namespace lumetra;

namespace {

// Opening cuts the file at validLength and appends there: what it then holds must read back
// whole, with the earlier records intact and the new frame applied.
void checkRepairedFile(QByteArrayView data, const BoxReader::Loaded& loaded, int typeId) {
    const quint32 key = loaded.entries.empty() ? 0 : loaded.entries.begin()->first;
    const QByteArray repaired =
        data.first(loaded.validLength).toByteArray() + Frame::encodeDeletion(key);
    const BoxReader::Loaded again = BoxReader::load(repaired, fuzz::agentCodecs(), typeId);
    fuzz::require(!again.damaged && again.validLength == repaired.size(),
                  "a repaired file is damaged");
    fuzz::require(again.entries.size() + (loaded.entries.count(key) != 0 ? 1 : 0) ==
                      loaded.entries.size(),
                  "a repaired file lost or gained records");
    for (const auto& [k, entry] : again.entries) {
        const auto before = loaded.entries.find(k);
        fuzz::require(before != loaded.entries.end() && before->second.offset == entry.offset &&
                          before->second.length == entry.length,
                      "a repaired file reads a record from another frame");
    }
}

void checkLoaded(QByteArrayView data, const BoxReader::Loaded& loaded, int typeId) {
    const CodecRegistry& codecs = fuzz::agentCodecs();
    fuzz::require(loaded.validLength >= 0 && loaded.validLength <= data.size(),
                  "validLength outside the file");
    fuzz::require(loaded.damaged == (loaded.validLength < data.size()),
                  "damaged disagrees with validLength");

    // Every value frame either adds a key or replaces one; a deletion takes a live key away.
    // So live records plus deleted entries is the number of value frames, however they mix.
    qint64 valueFrames = 0;
    BoxReader::Visitor counter;
    counter.onValue = [&](const BoxReader::ValueFrame&) { ++valueFrames; };
    counter.onDeletion = [](quint32) {};
    fuzz::require(BoxReader::scan(data, codecs, counter) == loaded.validLength,
                  "a second scan ends elsewhere");
    fuzz::require(static_cast<qint64>(loaded.entries.size()) + loaded.deletedEntries == valueFrames,
                  "live records and deleted entries do not add up to the value frames");

    checkRepairedFile(data, loaded, typeId);

    for (const auto& [key, entry] : loaded.entries) {
        fuzz::require(loaded.maxKey && key <= *loaded.maxKey, "a live key above maxKey");
        fuzz::require(entry.record && entry.record->typeId() == typeId,
                      "a record of another kind was loaded");
        fuzz::require(entry.offset >= 0 && entry.length >= Frame::kMinLength &&
                          entry.offset + entry.length <= loaded.validLength,
                      "an entry outside the accepted frames");
        fuzz::require(Frame::acceptedLength(data, entry.offset) == entry.length,
                      "an entry that is not an accepted frame");
        const QByteArrayView frame = data.sliced(entry.offset, entry.length);
        fuzz::require(Frame::decode(frame).key == key, "an entry under another key");
        fuzz::checkRoundTrip(frame, codecs);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const QByteArrayView data(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    for (int typeId = 0; typeId < 4; ++typeId) {
        std::optional<BoxReader::Loaded> loaded;
        try {
            loaded = BoxReader::load(data, fuzz::agentCodecs(), typeId);
        } catch (const StoreError& e) {
            // An undecodable accepted frame fails the open; nothing else may throw.
            fuzz::require(e.kind() == StoreError::Kind::Corrupt, "an open fails without damage");
            continue;
        }
        // Outside the try: a check that throws is a finding, not an expected outcome.
        checkLoaded(data, *loaded, typeId);
    }
    return 0;
}
