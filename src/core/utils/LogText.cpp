#include "LogText.h"

#include <QList>
#include <algorithm>

namespace lumetra {

namespace {

bool needsEscape(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

QString LogText::escaped(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (const uint code : text.toUcs4()) {
        const auto c = char32_t(code);
        if (c == U'\n') {
            result += QStringLiteral("\\n");
        } else if (c == U'\r') {
            result += QStringLiteral("\\r");
        } else if (c == U'\t') {
            result += QStringLiteral("\\t");
        } else if (needsEscape(c)) {
            result += QStringLiteral("\\u{%1}").arg(uint(c), 0, 16);
        } else {
            result += QString::fromUcs4(&c, 1);
        }
    }
    return result;
}

bool LogText::isPlain(const QString& text) {
    const QList<uint> codes = text.toUcs4();
    return std::none_of(codes.begin(), codes.end(),
                        [](uint code) { return needsEscape(char32_t(code)); });
}

QString LogText::excerpt(const QString& text, qsizetype maxLength) {
    if (text.size() <= maxLength) {
        return escaped(text);
    }
    qsizetype cut = maxLength;
    // Never half a surrogate pair.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    return escaped(text.left(cut)) +
           QStringLiteral("… (%1 more characters)").arg(text.size() - cut);
}

} // namespace lumetra
