// The taskbar reminder on a real compositor: a headless sway (tests/support/with-headless-sway.sh)
// with the test's Qt on it; sway marks a window urgent when it asks for activation while the
// user works in another one.
#include "platform/TaskbarFlasher.h"
#include "platform/linux/XdgActivationFlasher.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QWidget>

using namespace lumetra;

namespace {

const QString kAgentTitle = QStringLiteral("Lumetra flash probe");

QJsonValue swayTree() {
    QProcess swaymsg;
    swaymsg.start(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
    if (!swaymsg.waitForFinished(5000)) {
        return {};
    }
    return QJsonDocument::fromJson(swaymsg.readAllStandardOutput()).object();
}

// The node of the window with this title, anywhere in sway's tree.
QJsonObject node(const QJsonValue& tree, const QString& title) {
    const QJsonObject object = tree.toObject();
    if (object.value(QStringLiteral("name")).toString() == title) {
        return object;
    }
    for (const QString& children : {QStringLiteral("nodes"), QStringLiteral("floating_nodes")}) {
        for (const QJsonValue& child : object.value(children).toArray()) {
            const QJsonObject found = node(child, title);
            if (!found.isEmpty()) {
                return found;
            }
        }
    }
    return {};
}

bool urgent(const QString& title) {
    return node(swayTree(), title).value(QStringLiteral("urgent")).toBool();
}
bool focused(const QString& title) {
    return node(swayTree(), title).value(QStringLiteral("focused")).toBool();
}

} // namespace

class WaylandFlashTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"),
                 "needs a compositor: run through tests/support/with-headless-sway.sh");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
    }

    void theFlasherOfThisPlatformAsksForActivation() {
        std::unique_ptr<TaskbarFlasher> flasher = TaskbarFlasher::create();
        QVERIFY(dynamic_cast<XdgActivationFlasher*>(flasher.get()) != nullptr);

        QWidget agent;
        agent.setWindowTitle(kAgentTitle);
        agent.resize(320, 200);
        agent.show();
        QTRY_VERIFY(focused(kAgentTitle));

        QProcess foot;
        foot.setStandardOutputFile(QProcess::nullDevice());
        foot.setStandardErrorFile(QProcess::nullDevice());
        foot.start(QStringLiteral("foot"), {QStringLiteral("--title"), QStringLiteral("Other work"),
                                            QStringLiteral("sleep"), QStringLiteral("600")});
        QVERIFY(foot.waitForStarted(5000));
        QTRY_VERIFY(focused(QStringLiteral("Other work")));
        QTRY_VERIFY(!agent.isActiveWindow());
        QVERIFY(!urgent(kAgentTitle));

        flasher->flash(true);
        QTRY_VERIFY(urgent(kAgentTitle));
        // Marked, not brought to the front over the user's work.
        QVERIFY(focused(QStringLiteral("Other work")));
        foot.terminate();
        foot.waitForFinished(3000);
    }

    // A hidden window (the agent in the tray) is never the one reminded.
    void aHiddenWindowIsLeftAlone() {
        QWidget hidden;
        hidden.setWindowTitle(QStringLiteral("Hidden probe"));
        hidden.show();
        QTRY_VERIFY(focused(QStringLiteral("Hidden probe")));
        hidden.hide();
        XdgActivationFlasher().flash(true);
        QCoreApplication::processEvents();
        QVERIFY(node(swayTree(), QStringLiteral("Hidden probe")).isEmpty());
    }
};

QTEST_MAIN(WaylandFlashTest)
#include "tst_wayland_flash.moc"
