#pragma once

#include "StoreError.h"

#include <QByteArrayView>
#include <QString>
#include <cstring>

namespace lumetra {

// Little-endian reads over one frame; running past the end fails like the file format says.
class BinaryReader final {
public:
    explicit BinaryReader(QByteArrayView data)
        : m_data(data) {}

    qsizetype remaining() const { return m_data.size() - m_pos; }
    qsizetype position() const { return m_pos; }

    quint8 readByte() {
        need(1);
        return static_cast<quint8>(m_data[m_pos++]);
    }
    quint32 readUint32() {
        need(4);
        quint32 v = 0;
        for (int i = 3; i >= 0; --i) {
            v = (v << 8) | static_cast<quint8>(m_data[m_pos + i]);
        }
        m_pos += 4;
        return v;
    }
    double readDouble() {
        need(8);
        quint64 bits = 0;
        for (int i = 7; i >= 0; --i) {
            bits = (bits << 8) | static_cast<quint8>(m_data[m_pos + i]);
        }
        m_pos += 8;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // What is left, for a caller that parses it in place and then skips what it used.
    QByteArrayView rest() const { return m_data.sliced(m_pos); }
    void skip(qsizetype n) {
        need(n);
        m_pos += n;
    }
    QByteArrayView readBytes(qsizetype n) {
        need(n);
        QByteArrayView v = m_data.sliced(m_pos, n);
        m_pos += n;
        return v;
    }

private:
    void need(qsizetype n) const {
        if (n < 0 || remaining() < n) {
            throw StoreError(StoreError::Kind::Corrupt,
                             QStringLiteral("Not enough bytes available."));
        }
    }

    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

} // namespace lumetra
