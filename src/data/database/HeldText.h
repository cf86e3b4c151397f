#pragma once

#include <QByteArray>
#include <QString>

namespace lumetra {

// A text of a record held as its UTF-8 bytes: the stored texts are nearly all ASCII (ids,
// base64), which UTF-16 would double. A large one may instead stay in the box file once its
// record is written there; the box reads it back from the record's frame when it is needed.
class HeldText final {
public:
    HeldText() = default;
    // Implicit, so a record is filled from the texts the rest of the program works in.
    HeldText(const QString& text) // NOLINT(google-explicit-constructor)
        : m_bytes(text.toUtf8())
        , m_size(m_bytes.size()) {}

    static HeldText fromUtf8(QByteArray utf8) {
        HeldText t;
        t.m_size = utf8.size();
        t.m_bytes = std::move(utf8);
        return t;
    }
    // A text of `size` UTF-8 bytes that is in the record's frame only.
    static HeldText inFile(qsizetype size) {
        HeldText t;
        t.m_size = size;
        t.m_inFile = true;
        return t;
    }

    bool isInFile() const { return m_inFile; }
    qsizetype size() const { return m_size; }
    // Empty while the text is in the file.
    const QByteArray& utf8() const { return m_bytes; }
    // Converts at the edge, where a QString is what the other side takes.
    QString toString() const { return QString::fromUtf8(m_bytes); }
    void leaveInFile() {
        m_bytes = QByteArray();
        m_inFile = true;
    }

    // Texts in the file compare by size alone: their bytes are not here to compare.
    friend bool operator==(const HeldText& a, const HeldText& b) {
        return a.m_inFile == b.m_inFile && a.m_size == b.m_size && a.m_bytes == b.m_bytes;
    }

private:
    QByteArray m_bytes;
    qsizetype m_size = 0;
    bool m_inFile = false;
};

} // namespace lumetra
