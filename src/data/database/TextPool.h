#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstring>
#include <vector>

namespace lumetra {

// Shares one QString among the many records that repeat a short text (session types,
// employee, project and task ids), which keeps opening a large box fast and its memory small.
// Looked up for nearly every text field of every record, so it is a plain open-addressing
// table that compares a stored hash before any bytes.
//
// Handing out a pooled text is the hot step, and a copy of a QString is a locked increment
// that waits for every store before it. So the pool takes references in batches, hands them
// out one by one with no atomic step, and gives back what is left when it goes. The pool's own
// reference keeps each text alive meanwhile, so no count can reach zero early.
class TextPool final {
public:
    TextPool() = default;
    Q_DISABLE_COPY_MOVE(TextPool)
    ~TextPool() {
        for (Slot& s : m_slots) {
            if (s.credits > 0) {
                s.text.data_ptr().d_ptr()->ref_.fetchAndSubRelaxed(s.credits);
            }
        }
    }

    // The same as QString::fromUtf8. Stored texts are nearly all ASCII (ids, names, base64),
    // which is widened here in one pass instead of going through the general decoder.
    static QString decode(QByteArrayView utf8) {
        const char* p = utf8.data();
        const qsizetype n = utf8.size();
        quint8 high = 0;
        for (qsizetype i = 0; i < n; ++i) {
            high |= quint8(p[i]);
        }
        if (high >= 0x80 || n == 0) {
            return QString::fromUtf8(utf8);
        }
        QString s(n, Qt::Uninitialized);
        char16_t* out = reinterpret_cast<char16_t*>(s.data());
        for (qsizetype i = 0; i < n; ++i) {
            out[i] = quint8(p[i]);
        }
        return s;
    }

    // Set when the records are read for a box that keeps large texts in its file: a codec then
    // leaves them there instead of copying them out.
    bool leavesLargeTextsInFile() const { return m_leaveInFile; }
    void setLeavesLargeTextsInFile(bool leave) { m_leaveInFile = leave; }

    // Set when the bytes the texts come from are overwritten while the pool lives (a file read
    // through a buffer): the pool then keeps its own copy of each key.
    void setKeepsOwnKeys(bool keep) { m_keepOwnKeys = keep; }

    // Unless the pool keeps its own keys, the views must stay valid for the pool's life: it
    // keys on them.
    QString text(QByteArrayView utf8) {
        if (utf8.size() > kMaxPooledBytes) {
            return decode(utf8);
        }
        const quint64 h = hash(utf8);
        if (!m_slots.empty()) {
            const size_t mask = m_slots.size() - 1;
            for (size_t i = h & mask;; i = (i + 1) & mask) {
                Slot& s = m_slots[i];
                if (s.hash == 0) {
                    break;
                }
                if (s.hash == h && sameBytes(s.key, utf8)) {
                    return share(s);
                }
            }
        }
        QString s = decode(utf8);
        if (m_size < kMaxEntries) {
            insert(h, utf8, s);
        }
        return s;
    }

private:
    struct Slot {
        quint64 hash = 0; // 0: empty
        QByteArrayView key;
        QString text;
        int credits = 0; // references taken for text and not yet handed out
    };

    static constexpr int kCreditBatch = 1024;

    static QString share(Slot& s) {
        QStringPrivate& d = s.text.data_ptr();
        if (!d.d_ptr()) {
            return s.text; // the empty text, which counts nothing
        }
        if (s.credits == 0) {
            d.d_ptr()->ref_.fetchAndAddRelaxed(kCreditBatch);
            s.credits = kCreditBatch;
        }
        --s.credits;
        return QString(QStringPrivate(d.d_ptr(), d.data(), d.size));
    }

    static constexpr qsizetype kMaxPooledBytes = 64;
    static constexpr qsizetype kMaxEntries = 4096;

    static quint64 load(const char* p, size_t n) {
        quint64 w = 0;
        std::memcpy(&w, p, n);
        return w;
    }

    // Pooled texts are short: two overlapping words settle most of them without a call.
    static bool sameBytes(QByteArrayView a, QByteArrayView b) {
        const auto n = static_cast<size_t>(a.size());
        if (n != static_cast<size_t>(b.size())) {
            return false;
        }
        if (n >= 8 && n <= 16) {
            return load(a.data(), 8) == load(b.data(), 8) &&
                   load(a.data() + n - 8, 8) == load(b.data() + n - 8, 8);
        }
        if (n >= 4 && n < 8) {
            return load(a.data(), 4) == load(b.data(), 4) &&
                   load(a.data() + n - 4, 4) == load(b.data() + n - 4, 4);
        }
        return n == 0 || std::memcmp(a.data(), b.data(), n) == 0;
    }

    static quint64 hash(QByteArrayView bytes) {
        const char* p = bytes.data();
        const auto n = static_cast<size_t>(bytes.size());
        quint64 h = 0x9e3779b97f4a7c15ULL ^ n;
        // Whole words, the last one overlapping the one before; short texts in two halves.
        quint64 last;
        if (n >= 8) {
            for (size_t i = 0; i + 8 < n; i += 8) {
                h = (h ^ load(p + i, 8)) * 0xff51afd7ed558ccdULL;
                h ^= h >> 32;
            }
            last = load(p + n - 8, 8);
        } else if (n >= 4) {
            last = load(p, 4) << 32 | load(p + n - 4, 4);
        } else {
            last = n == 0 ? 0
                          : quint64(quint8(p[0])) << 16 | quint64(quint8(p[n / 2])) << 8 |
                                quint8(p[n - 1]);
        }
        h = (h ^ last) * 0xc4ceb9fe1a85ec53ULL;
        h ^= h >> 29;
        return h == 0 ? 1 : h;
    }

    void insert(quint64 h, QByteArrayView key, const QString& text) {
        if (static_cast<size_t>(m_size + 1) * 2 > m_slots.size()) {
            std::vector<Slot> old = std::exchange(
                m_slots, std::vector<Slot>(m_slots.empty() ? 64 : m_slots.size() * 2));
            for (Slot& s : old) {
                if (s.hash != 0) {
                    place(std::move(s));
                }
            }
        }
        if (m_keepOwnKeys) {
            // Moving a QByteArray leaves its bytes where they are, so the views stay valid.
            m_ownKeys.push_back(key.toByteArray());
            key = m_ownKeys.back();
        }
        place(Slot{h, key, text});
        ++m_size;
    }

    void place(Slot&& slot) {
        const size_t mask = m_slots.size() - 1;
        size_t i = slot.hash & mask;
        while (m_slots[i].hash != 0) {
            i = (i + 1) & mask;
        }
        m_slots[i] = std::move(slot);
    }

    std::vector<Slot> m_slots; // a power of two in size, at most half full
    qsizetype m_size = 0;
    bool m_leaveInFile = false;
    bool m_keepOwnKeys = false;
    std::vector<QByteArray> m_ownKeys;
};

} // namespace lumetra
