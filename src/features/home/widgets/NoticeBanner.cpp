#include "NoticeBanner.h"

#include "HomePalette.h"
#include "VectorIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace lumetra {

using namespace home::palette;

NoticeBanner::NoticeBanner(QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(this)) {
    setObjectName(QStringLiteral("noticeBanner"));
    m_label->setObjectName(QStringLiteral("noticeText"));
    m_label->setWordWrap(true);
    m_label->setFont(textFont(kSmallText));
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, color(kNotice));
    m_label->setPalette(pal);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(34, 7, 12, 7);
    row->addWidget(m_label, 1);
}

void NoticeBanner::setText(const QString& text) {
    if (m_label->text() != text) {
        m_label->setText(text);
    }
}

QString NoticeBanner::text() const {
    return m_label->text();
}

void NoticeBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withAlpha(kNotice, 0.4), 1));
    p.setBrush(withAlpha(kNotice, 0.08));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    VectorIcon::paint(p, QRectF(11, (height() - 15) / 2.0, 15, 15), VectorIcon::Kind::info,
                      color(kNotice));
}

} // namespace lumetra
