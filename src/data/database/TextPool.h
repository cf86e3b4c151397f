#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>

namespace lumetra {

// Shares one QString among the many records that repeat a short text (session types,
// employee, project and task ids), which keeps opening a large box fast and its memory small.
class TextPool final {
public:
    TextPool() = default;
    Q_DISABLE_COPY_MOVE(TextPool)

    // The views must stay valid for the pool's life: it keys on them.
    QString text(QByteArrayView utf8) {
        if (utf8.size() > kMaxPooledBytes) {
            return QString::fromUtf8(utf8);
        }
        auto it = m_pool.constFind(utf8);
        if (it != m_pool.constEnd()) {
            return *it;
        }
        if (m_pool.size() >= kMaxEntries) {
            return QString::fromUtf8(utf8);
        }
        QString s = QString::fromUtf8(utf8);
        m_pool.insert(utf8, s);
        return s;
    }

private:
    static constexpr qsizetype kMaxPooledBytes = 64;
    static constexpr qsizetype kMaxEntries = 4096;
    QHash<QByteArrayView, QString> m_pool;
};

} // namespace lumetra
