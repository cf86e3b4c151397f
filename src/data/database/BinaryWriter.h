#pragma once

#include <QByteArray>
#include <cstring>
#include <vector>

namespace lumetra {

// Little-endian writes into a growing buffer.
class BinaryWriter final {
public:
    explicit BinaryWriter(QByteArray& out)
        : m_out(out) {}

    void writeByte(quint8 b) { m_out.append(static_cast<char>(b)); }
    void writeUint32(quint32 v) {
        char b[4];
        for (int i = 0; i < 4; ++i) {
            b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        }
        m_out.append(b, 4);
    }
    void writeDouble(double d) {
        quint64 bits;
        std::memcpy(&bits, &d, sizeof bits);
        char b[8];
        for (int i = 0; i < 8; ++i) {
            b[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
        }
        m_out.append(b, 8);
    }
    void writeBytes(const char* data, qsizetype n) { m_out.append(data, n); }
    void patchUint32(qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i) {
            m_out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    }
    qsizetype size() const { return m_out.size(); }
    QByteArray& buffer() { return m_out; }

    // A text payload left out of the buffer because its bytes are in the box file: it belongs
    // at `at`, and is field `field` of the record's current frame.
    struct Gap {
        qsizetype at;
        int field;
        qsizetype size;
    };
    void leaveGap(int field, qsizetype size) { m_gaps.push_back({m_out.size(), field, size}); }
    const std::vector<Gap>& gaps() const { return m_gaps; }

private:
    QByteArray& m_out;
    std::vector<Gap> m_gaps;
};

} // namespace lumetra
