#include "CompoundText.h"

namespace lumetra {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr char kEsc = 0x1B;
constexpr unsigned char kCsi = 0x9B;

// What a half of the code table (GL: 0x21-0x7E, GR: 0xA0-0xFF) currently stands for.
enum class Charset { Ascii, Latin1High, Other, OtherMultiByte };

struct Escape {
    QByteArray intermediates;
    char final = 0;
    qsizetype end = 0; // index after the sequence
};

// ESC, intermediate bytes 0x20-0x2F, one final byte 0x30-0x7E.
Escape readEscape(const QByteArray& bytes, qsizetype at) {
    Escape e;
    qsizetype i = at + 1;
    while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) {
        e.intermediates.append(bytes[i]);
        ++i;
    }
    if (i < bytes.size()) {
        e.final = bytes[i];
        ++i;
    }
    e.end = i;
    return e;
}

class Decoder {
public:
    explicit Decoder(const QByteArray& bytes)
        : m_bytes(bytes) {}

    QString run() {
        qsizetype i = 0;
        while (i < m_bytes.size()) {
            const auto b = static_cast<unsigned char>(m_bytes[i]);
            if (b == kEsc) {
                i = escape(i);
            } else if (b == kCsi) {
                i = skipControlSequence(i + 1);
            } else if (b == '\t' || b == '\n' || b == ' ') {
                flushHalf();
                m_out.append(QChar(char16_t(b)));
                ++i;
            } else if (b >= 0x21 && b <= 0x7E) {
                graphic(m_gl, b);
                ++i;
            } else if (b >= 0xA0) {
                graphic(m_gr, b);
                ++i;
            } else {
                ++i; // other control bytes carry no text
            }
        }
        flushHalf();
        return m_out;
    }

private:
    void graphic(Charset set, unsigned char b) {
        switch (set) {
        case Charset::Ascii:
            m_out.append(QChar(char16_t(b)));
            break;
        case Charset::Latin1High:
            m_out.append(QChar(char16_t(b)));
            break;
        case Charset::Other:
            m_out.append(QChar(kReplacement));
            break;
        case Charset::OtherMultiByte:
            // Two bytes make one character of such a set.
            if (m_halfPending) {
                m_out.append(QChar(kReplacement));
            }
            m_halfPending = !m_halfPending;
            break;
        }
    }

    void flushHalf() {
        if (m_halfPending) {
            m_out.append(QChar(kReplacement));
            m_halfPending = false;
        }
    }

    qsizetype escape(qsizetype at) {
        flushHalf();
        const Escape e = readEscape(m_bytes, at);
        if (e.intermediates == "(") {
            m_gl = (e.final == 'B' || e.final == 'J') ? Charset::Ascii : Charset::Other;
        } else if (e.intermediates == ")") {
            m_gr = Charset::Other; // a 94-character set on the right half
        } else if (e.intermediates == "-") {
            m_gr = e.final == 'A' ? Charset::Latin1High : Charset::Other;
        } else if (e.intermediates == "$(" || e.intermediates == "$") {
            m_gl = Charset::OtherMultiByte;
        } else if (e.intermediates == "$)") {
            m_gr = Charset::OtherMultiByte;
        } else if (e.intermediates == "%" && e.final == 'G') {
            return utf8Segment(e.end);
        } else if (e.intermediates == "%/") {
            return extendedSegment(e.end);
        }
        return e.end;
    }

    // Runs to ESC % @ or the end of the text.
    qsizetype utf8Segment(qsizetype from) {
        qsizetype end = m_bytes.indexOf(QByteArrayView("\x1b%@"), from);
        const qsizetype stop = end < 0 ? m_bytes.size() : end;
        m_out.append(QString::fromUtf8(m_bytes.mid(from, stop - from)));
        return end < 0 ? m_bytes.size() : end + 3;
    }

    // ESC % / F M L, then (M-128)*128 + (L-128) bytes of a private encoding we cannot read.
    qsizetype extendedSegment(qsizetype from) {
        if (from + 2 > m_bytes.size()) {
            return m_bytes.size();
        }
        const int high = static_cast<unsigned char>(m_bytes[from]) - 128;
        const int low = static_cast<unsigned char>(m_bytes[from + 1]) - 128;
        if (high < 0 || low < 0) {
            return from;
        }
        m_out.append(QChar(kReplacement));
        return qMin(m_bytes.size(), from + 2 + qsizetype(high) * 128 + low);
    }

    // Direction marks: parameters and intermediates up to a final byte 0x40-0x7E.
    qsizetype skipControlSequence(qsizetype from) {
        qsizetype i = from;
        while (i < m_bytes.size()) {
            const auto b = static_cast<unsigned char>(m_bytes[i]);
            ++i;
            if (b >= 0x40 && b <= 0x7E) {
                break;
            }
        }
        return i;
    }

    const QByteArray& m_bytes;
    QString m_out;
    Charset m_gl = Charset::Ascii;
    Charset m_gr = Charset::Latin1High;
    bool m_halfPending = false;
};

} // namespace

QString CompoundText::decode(const QByteArray& bytes) {
    return Decoder(bytes).run();
}

} // namespace lumetra
