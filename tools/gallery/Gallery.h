#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

class QWidget;

namespace lumetra::gallery {

// Where the pictures go. Each screen family adds one function that builds its states and
// hands each one to shoot().
class Gallery final {
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 670;
    // Layouts and slide-ins finish on the event loop; 300 ms covers the longest of them.
    static constexpr int kSettleMs = 300;

    // suffix names the scale in each file name ("" at 1, "@2x" at 2).
    Gallery(QDir folder, QString suffix)
        : m_folder(std::move(folder))
        , m_suffix(std::move(suffix)) {}

    // Lays the window out at the real window size, lets pending work settle for settleMs and
    // writes <name><suffix>.png at the device pixel ratio the window is drawn with.
    bool shoot(QWidget& window, const QString& name, int settleMs = kSettleMs);
    const QStringList& written() const { return m_written; }

private:
    QDir m_folder;
    QString m_suffix;
    QStringList m_written;
};

} // namespace lumetra::gallery
