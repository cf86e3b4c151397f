#include "ScreenshotPreview.h"

#include "HomePalette.h"
#include "VectorIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace lumetra {

using namespace home::palette;

namespace {
constexpr int kPad = 14;
constexpr int kHeaderHeight = 22;
const QString kTitle = QStringLiteral("Last Screenshot");
const QString kPlaceholder = QStringLiteral("No screenshots yet");
const QString kLive = QStringLiteral("LIVE");
} // namespace

ScreenshotPreview::ScreenshotPreview(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("screenshotPreview"));
    setAccessibleName(kTitle);
    setAccessibleDescription(kPlaceholder);
    setMinimumHeight(100);
}

void ScreenshotPreview::setThumbnail(const std::optional<QString>& base64) {
    if (base64 == m_base64) {
        return;
    }
    m_base64 = base64;
    m_image = QImage();
    if (base64) {
        const auto decoded = QByteArray::fromBase64Encoding(
            base64->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded) {
            m_image = QImage::fromData(*decoded);
        }
    }
    setAccessibleDescription(showsImage() ? kLive : kPlaceholder);
    update();
}

void ScreenshotPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color(kBorder), 1));
    p.setBrush(color(kSurface));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);

    VectorIcon::paint(p, QRectF(kPad, kPad + 3, 16, 16), VectorIcon::Kind::camera,
                      color(kTextMuted));
    p.setFont(textFont(kSmallText + 1, QFont::DemiBold));
    p.setPen(color(kTextPrimary));
    p.drawText(QRect(kPad + 22, kPad, width() - 2 * kPad - 22, kHeaderHeight),
               Qt::AlignVCenter | Qt::AlignLeft, kTitle);
    if (showsLiveBadge()) {
        const QFont badgeFont = textFont(kTinyText, QFont::Bold, 0.8);
        const int badgeWidth = QFontMetrics(badgeFont).horizontalAdvance(kLive) + 14;
        const QRectF badge(width() - kPad - badgeWidth, kPad + 3, badgeWidth, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(kWork, 0.15));
        p.drawRoundedRect(badge, 4, 4);
        p.setFont(badgeFont);
        p.setPen(color(kWork));
        p.drawText(badge, Qt::AlignCenter, kLive);
    }

    const QRectF body(kPad, kPad + kHeaderHeight + 8, width() - 2 * kPad,
                      height() - 2 * kPad - kHeaderHeight - 8);
    if (body.height() <= 0) {
        return;
    }
    if (m_image.isNull()) {
        const qreal iconSide = 32;
        const QRectF icon(body.center().x() - iconSide / 2, body.center().y() - iconSide, iconSide,
                          iconSide);
        VectorIcon::paint(p, icon, VectorIcon::Kind::image, color(kStopped));
        p.setFont(textFont(kSmallText));
        p.setPen(color(kTextMuted));
        p.drawText(QRectF(body.left(), icon.bottom() + 6, body.width(), 20), Qt::AlignHCenter,
                   kPlaceholder);
        return;
    }
    QSizeF fitted = QSizeF(m_image.size()).scaled(body.size(), Qt::KeepAspectRatio);
    const QRectF target(body.center().x() - fitted.width() / 2,
                        body.center().y() - fitted.height() / 2, fitted.width(), fitted.height());
    QPainterPath clip;
    clip.addRoundedRect(target, kPreviewRadius, kPreviewRadius);
    p.setClipPath(clip);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_image);
}

} // namespace lumetra
