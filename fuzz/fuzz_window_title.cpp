// A window's WM_NAME in COMPOUND_TEXT, as an X client of any age may have set it.
#include "RoundTrip.h"
#include "platform/linux/CompoundText.h"

#include <QByteArray>

using namespace lumetra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString title = CompoundText::decode(bytes);
    // Every character comes from at least one byte.
    fuzz::require(title.size() <= bytes.size(), "a title longer than its bytes");
    return 0;
}
