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

    explicit Gallery(QDir folder)
        : m_folder(std::move(folder)) {}

    // Lays the window out at the real window size, lets pending work settle and writes
    // <name>.png.
    bool shoot(QWidget& window, const QString& name);
    const QStringList& written() const { return m_written; }

private:
    QDir m_folder;
    QStringList m_written;
};

} // namespace lumetra::gallery
