#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <optional>

namespace lumetra {

// The object our script inside KWin calls whenever another window comes to the front or the
// front window's caption changes. Only calls from the bus name given are heard.
class KWinWindowReport final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.lumetra.ActiveWindow")

public:
    static constexpr const char* kPath = "/org/lumetra/ActiveWindow";
    static constexpr const char* kInterface = "org.lumetra.ActiveWindow";

    struct Window {
        QString caption;
        QString resourceClass;
        quint32 processId = 0;
    };

    explicit KWinWindowReport(QObject* parent = nullptr)
        : QObject(parent) {}
    Q_DISABLE_COPY_MOVE(KWinWindowReport)

    // The unique bus name of the KWin that runs our script.
    void hearOnlyFrom(const QString& sender) { m_sender = sender; }
    // None until the script reported, and while nothing is in front.
    const std::optional<Window>& window() const { return m_window; }

public Q_SLOTS:
    // All text: the script's numbers would arrive as doubles.
    Q_SCRIPTABLE void Update(const QString& caption, const QString& resourceClass,
                             const QString& pid) {
        if (!calledFromDBus() || m_sender.isEmpty() || message().service() != m_sender) {
            return;
        }
        bool isNumber = false;
        const uint processId = pid.toUInt(&isNumber);
        if (caption.isEmpty() && resourceClass.isEmpty() && processId == 0) {
            m_window.reset();
            return;
        }
        m_window = Window{caption, resourceClass, isNumber ? quint32(processId) : 0};
    }

private:
    QString m_sender;
    std::optional<Window> m_window;
};

} // namespace lumetra
