#include "SideMenu.h"

#include "ElidedLabel.h"
#include "HomePalette.h"
#include "MenuItem.h"
#include "VectorIcon.h"
#include "core/config/AppConfig.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace lumetra {

using namespace home::palette;

namespace {

const QString kEmployee = QStringLiteral("Employee");

// A painted icon that keeps a fixed square.
class IconBox final : public QWidget {
public:
    IconBox(VectorIcon::Kind kind, QRgb rgba, int side, QWidget* parent, bool disc = false)
        : QWidget(parent)
        , m_kind(kind)
        , m_color(rgba)
        , m_disc(disc) {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QRectF box = rect();
        if (m_disc) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(kAccent, 0.2));
            p.drawEllipse(box);
            box = box.adjusted(width() * 0.25, width() * 0.25, -width() * 0.25, -width() * 0.25);
        }
        VectorIcon::paint(p, box, m_kind, color(m_color));
    }

private:
    VectorIcon::Kind m_kind;
    QRgb m_color;
    bool m_disc;
};

QWidget* line(QWidget* parent) {
    auto* l = new QWidget(parent);
    l->setFixedHeight(1);
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, color(kBorder));
    l->setPalette(pal);
    return l;
}

QString joined(const QString& base, const QString& path) {
    QString root = base;
    while (root.endsWith(QLatin1Char('/'))) {
        root.chop(1);
    }
    return root + path;
}

} // namespace

SideMenu::SideMenu(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(dependencies))
    , m_panel(new QWidget(this))
    , m_slide(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("sideMenu"));
    m_panel->setObjectName(QStringLiteral("sideMenuPanel"));
    m_panel->setAccessibleName(QStringLiteral("Menu"));
    m_panel->setFixedWidth(kSideMenuWidth);
    m_panel->setAutoFillBackground(true);
    QPalette pal = m_panel->palette();
    pal.setColor(QPalette::Window, color(kSurface));
    m_panel->setPalette(pal);

    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(line(m_panel));

    auto* scroll = new QScrollArea(m_panel);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 8, 0, 8);
    listColumn->setSpacing(0);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    const struct {
        VectorIcon::Kind icon;
        QString label;
        QString path;
    } links[] = {
        {VectorIcon::Kind::globe, QStringLiteral("Access Portal"), QString()},
        {VectorIcon::Kind::help, QStringLiteral("Help"), QStringLiteral("/public/help")},
        {VectorIcon::Kind::shield, QStringLiteral("Privacy Policy"),
         QStringLiteral("/public/privacy-policy")},
        {VectorIcon::Kind::document, QStringLiteral("Terms & Conditions"),
         QStringLiteral("/public/terms")},
    };
    for (const auto& link : links) {
        MenuItem* item = addItem(link.icon, link.label, kIconMuted, kTextLight);
        const QUrl url(joined(m_deps.webSiteUrl, link.path));
        connect(item, &QAbstractButton::clicked, this, [this, url] { openUrl(url); });
        listColumn->addWidget(item);
    }
    MenuItem* updates = addItem(VectorIcon::Kind::update, QStringLiteral("Check for Updates"),
                                kIconMuted, kTextLight);
    connect(updates, &QAbstractButton::clicked, this, [this] {
        close();
        if (m_deps.checkForUpdates) {
            m_deps.checkForUpdates();
        }
    });
    listColumn->addWidget(updates);
    listColumn->addSpacing(6);
    listColumn->addWidget(line(list));
    listColumn->addSpacing(6);
    m_deviceCode = new DeviceCodeItem({.clock = m_deps.clock, .deviceId = m_deps.deviceId}, list);
    listColumn->addWidget(m_deviceCode);
    listColumn->addStretch(1);

    column->addWidget(line(m_panel));
    column->addSpacing(4);
    MenuItem* clockOut = addItem(VectorIcon::Kind::power, QStringLiteral("Clock Out & Sign Out"),
                                 kErrorText, kErrorText);
    clockOut->setObjectName(QStringLiteral("menuClockOut"));
    connect(clockOut, &QAbstractButton::clicked, this, [this] {
        close();
        m_deps.clockOut();
    });
    column->addWidget(clockOut);
    if (m_deps.exit) {
        MenuItem* exit =
            addItem(VectorIcon::Kind::close, QStringLiteral("Exit"), kIconMuted, kTextLight);
        exit->setObjectName(QStringLiteral("menuExit"));
        connect(exit, &QAbstractButton::clicked, this, [this] {
            close();
            m_deps.exit();
        });
        column->addWidget(exit);
    }
    const QString version = AppConfig::version();
    m_version = new QLabel(
        QStringLiteral("Version ") + (version.isEmpty() ? QStringLiteral("—") : version), m_panel);
    m_version->setObjectName(QStringLiteral("versionLine"));
    m_version->setFont(textFont(kTinyText + 1));
    QPalette versionPalette = m_version->palette();
    versionPalette.setColor(QPalette::WindowText, color(kTextMuted));
    m_version->setPalette(versionPalette);
    m_version->setContentsMargins(20, 4, 12, 0);
    column->addWidget(m_version);

    m_slide->setDuration(kMenuSlideMs);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        placePanel();
        update();
    });
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        if (!m_open) {
            hide();
        }
    });
    hide();
}

QWidget* SideMenu::buildHeader() {
    auto* header = new QWidget(m_panel);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(20, 22, 16, 16);
    column->setSpacing(6);
    column->addWidget(new IconBox(VectorIcon::Kind::person, kAccent, 52, header, true));
    column->addSpacing(6);
    m_name = new ElidedLabel(header);
    m_name->setObjectName(QStringLiteral("menuName"));
    m_name->setFont(textFont(kBodyText + 2, QFont::Bold));
    column->addWidget(m_name);
    m_companyRow = new QWidget(header);
    auto* companyLine = new QHBoxLayout(m_companyRow);
    companyLine->setContentsMargins(0, 0, 0, 0);
    companyLine->setSpacing(6);
    companyLine->addWidget(new IconBox(VectorIcon::Kind::building, kAccent, 14, m_companyRow));
    m_company = new ElidedLabel(m_companyRow);
    m_company->setObjectName(QStringLiteral("menuCompany"));
    m_company->setFont(textFont(kSmallText, QFont::DemiBold));
    m_company->setTextColor(color(kAccent));
    companyLine->addWidget(m_company, 1);
    column->addWidget(m_companyRow);
    m_email = new ElidedLabel(header);
    m_email->setObjectName(QStringLiteral("menuEmail"));
    m_email->setFont(textFont(kSmallText));
    m_email->setTextColor(color(kTextMuted));
    column->addWidget(m_email);
    m_name->setText(kEmployee);
    m_companyRow->hide();
    m_email->hide();
    return header;
}

MenuItem* SideMenu::addItem(VectorIcon::Kind icon, const QString& label, QRgb iconColor,
                            QRgb textColor) {
    auto* item = new MenuItem(icon, label, color(iconColor), color(textColor), m_panel);
    m_items << item;
    return item;
}

void SideMenu::setIdentity(const HomeIdentity& identity) {
    const bool named = identity.hasUser && !identity.fullName.isEmpty();
    m_name->setTextIfChanged(named ? identity.fullName : kEmployee);
    m_company->setTextIfChanged(identity.companyName);
    m_companyRow->setVisible(!identity.companyName.isEmpty());
    const bool hasEmail = identity.hasUser && !identity.email.isEmpty();
    m_email->setTextIfChanged(hasEmail ? identity.email : QString());
    m_email->setVisible(hasEmail);
    m_deviceCode->setEmployeeId(identity.employeeId);
}

QString SideMenu::nameText() const {
    return m_name->text();
}

QString SideMenu::companyText() const {
    return m_companyRow->isVisibleTo(m_panel) ? m_company->text() : QString();
}

QString SideMenu::emailText() const {
    return m_email->isVisibleTo(m_panel) ? m_email->text() : QString();
}

QString SideMenu::versionText() const {
    return m_version->text();
}

QList<MenuItem*> SideMenu::items() const {
    return m_items;
}

void SideMenu::open() {
    m_open = true;
    if (parentWidget()) {
        setGeometry(parentWidget()->rect());
    }
    raise();
    show();
    m_slide->stop();
    m_slide->setStartValue(m_progress);
    m_slide->setEndValue(1.0);
    m_slide->start();
    m_items.first()->setFocus(Qt::PopupFocusReason);
}

void SideMenu::close() {
    if (!m_open) {
        return;
    }
    m_open = false;
    m_slide->stop();
    m_slide->setStartValue(m_progress);
    m_slide->setEndValue(0.0);
    m_slide->start();
}

void SideMenu::openUrl(const QUrl& url) {
    if (m_deps.openUrl) {
        m_deps.openUrl(url);
    } else {
        // A failure to start the browser is ignored: there is nothing the user could do here.
        QDesktopServices::openUrl(url);
    }
}

void SideMenu::placePanel() {
    m_panel->setGeometry(qRound(-kSideMenuWidth * (1.0 - m_progress)), 0, kSideMenuWidth, height());
}

void SideMenu::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placePanel();
}

void SideMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor scrim = QColor::fromRgba(kScrim);
    scrim.setAlphaF(static_cast<float>(scrim.alphaF() * m_progress));
    p.fillRect(rect(), scrim);
}

void SideMenu::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    // Presses inside the panel that no button took (the name, the e-mail, empty space) reach
    // here too: only the scrim beside the panel closes the menu.
    if (!m_panel->geometry().contains(event->position().toPoint())) {
        close();
    }
}

void SideMenu::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool SideMenu::focusNextPrevChild(bool next) {
    // While open, Tab walks the menu only, in reading order.
    QList<QWidget*> chain;
    for (QWidget* w : m_panel->findChildren<QWidget*>()) {
        if (w->focusPolicy() & Qt::TabFocus && w->isVisibleTo(m_panel) && w->isEnabled()) {
            chain << w;
        }
    }
    std::stable_sort(chain.begin(), chain.end(), [this](QWidget* a, QWidget* b) {
        return a->mapTo(m_panel, QPoint()).y() < b->mapTo(m_panel, QPoint()).y();
    });
    if (chain.isEmpty()) {
        return false;
    }
    const qsizetype at = chain.indexOf(focusWidget());
    const qsizetype count = chain.size();
    const qsizetype to = at < 0 ? 0 : (at + (next ? 1 : count - 1)) % count;
    chain.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace lumetra
