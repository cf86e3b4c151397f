#pragma once

#include <QPointer>
#include <QWidget>

namespace lumetra {

// The process-wide handle through which background components find a parent for their
// dialogs. Empty until the root window exists and again once it is gone.
class NavigatorKey final {
public:
    NavigatorKey() = default;
    Q_DISABLE_COPY_MOVE(NavigatorKey)

    void attach(QWidget* root) { m_root = root; }
    QWidget* currentContext() const { return m_root.data(); }

private:
    QPointer<QWidget> m_root;
};

NavigatorKey& navigatorKey();

} // namespace lumetra
