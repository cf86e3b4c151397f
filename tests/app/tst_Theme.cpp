#include "app/Theme.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using lumetra::Theme;

// Colours as a person would see them: rendered widgets, not the style sheet text.
class ThemeTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::apply(); }

    void paletteIsTheDarkTheme_data() {
        QTest::addColumn<QPalette::ColorRole>("role");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("screen background") << QPalette::Window << QColor(0x0F1117);
        QTest::newRow("body text") << QPalette::WindowText << QColor(Qt::white);
        QTest::newRow("text field fill") << QPalette::Base << QColor(0x252836);
        QTest::newRow("field text") << QPalette::Text << QColor(Qt::white);
        QTest::newRow("placeholder") << QPalette::PlaceholderText << QColor(0x8B8FA8);
        QTest::newRow("button") << QPalette::Button << QColor(0x6C63FF);
        QTest::newRow("button text") << QPalette::ButtonText << QColor(Qt::white);
        QTest::newRow("selection") << QPalette::Highlight << QColor(0x6C63FF);
        QTest::newRow("on primary") << QPalette::HighlightedText << QColor(Qt::black);
        QTest::newRow("surface") << QPalette::ToolTipBase << QColor(0x1A1D27);
    }
    void paletteIsTheDarkTheme() {
        QFETCH(QPalette::ColorRole, role);
        QFETCH(QColor, colour);
        QCOMPARE(QApplication::palette().color(QPalette::Active, role), colour);
        QCOMPARE(QApplication::palette().color(QPalette::Inactive, role), colour);
    }

    void textFieldIsFilledAndOutlined() {
        QWidget page;
        page.setAutoFillBackground(true);
        page.resize(260, 64);
        auto* field = new QLineEdit(&page);
        field->setGeometry(10, 10, 240, 44);
        const QImage image = page.grab().toImage();
        const QRect box = field->geometry();
        // The straight parts of the 1 px outline, then the fill inside it.
        QCOMPARE(image.pixelColor(box.center().x(), box.top()), QColor(0x2D3147));
        QCOMPARE(image.pixelColor(box.left(), box.center().y()), QColor(0x2D3147));
        QCOMPARE(image.pixelColor(box.center()), QColor(0x252836));
        // Rounded corners: the page shows through at the field's very corner.
        QCOMPARE(image.pixelColor(box.topLeft()), QColor(0x0F1117));
    }

    void buttonIsPrimaryWithWhiteText() {
        QWidget page;
        page.setAutoFillBackground(true);
        page.resize(260, 64);
        auto* button = new QPushButton(QStringLiteral("MMMMMMMM"), &page);
        button->setGeometry(10, 10, 240, 44);
        const QImage image = page.grab().toImage();
        const QRect box = button->geometry();
        QCOMPARE(image.pixelColor(box.center().x(), box.top() + 2), QColor(0x6C63FF));
        QCOMPARE(image.pixelColor(box.topLeft()), QColor(0x0F1117));
        bool whiteText = false;
        for (int x = box.left(); x <= box.right() && !whiteText; ++x) {
            whiteText = image.pixelColor(x, box.center().y()) == QColor(Qt::white);
        }
        QVERIFY(whiteText);
    }

    void textSizes() {
        QLabel body(QStringLiteral("Body"));
        body.ensurePolished();
        QCOMPARE(body.font().pixelSize(), 14);
        QCOMPARE(body.palette().color(QPalette::WindowText), QColor(Qt::white));

        QLabel small(QStringLiteral("Small"));
        Theme::setSmallText(&small);
        small.ensurePolished();
        QCOMPARE(small.font().pixelSize(), 12);
        QCOMPARE(small.palette().color(QPalette::WindowText), QColor(0x8B8FA8));
    }
};

QTEST_MAIN(ThemeTest)
#include "tst_Theme.moc"
