#pragma once

#include <QString>

namespace lumetra {

// Text from outside (a reply, a name the server gave) made fit for one log line: nothing in it
// can end the line or start one that looks like ours, and a long reply shows only its start.
class LogText final {
public:
    LogText() = delete;

    static constexpr qsizetype kExcerptLength = 300;

    // Line breaks, tabs and other control, format and separator characters written as escapes
    // ("\n", "\r", "\t", "\u{202e}"); a backslash stays as it is.
    static QString escaped(const QString& text);
    // Whether escaped() would leave the text as it is: no line break, control, format or
    // separator character in it.
    static bool isPlain(const QString& text);
    // The first maxLength characters, escaped, and how many more there were.
    static QString excerpt(const QString& text, qsizetype maxLength = kExcerptLength);
};

} // namespace lumetra
