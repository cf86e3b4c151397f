#pragma once

#include <QByteArray>
#include <QString>

namespace lumetra {

// Reads X11 COMPOUND_TEXT, the encoding older clients use for WM_NAME.
class CompoundText final {
public:
    // ASCII and Latin-1 (the defaults and their designations) and UTF-8 segments are read;
    // characters of any other designated set become U+FFFD.
    static QString decode(const QByteArray& bytes);
};

} // namespace lumetra
