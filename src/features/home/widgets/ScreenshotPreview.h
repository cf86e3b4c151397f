#pragma once

#include <QImage>
#include <QWidget>
#include <optional>

namespace lumetra {

// The newest screenshot's thumbnail, or a placeholder when there is none or it cannot be read.
class ScreenshotPreview final : public QWidget {
    Q_OBJECT

public:
    explicit ScreenshotPreview(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ScreenshotPreview)

    // Decodes only when the text changed: the clock rebuilds the screen every second.
    void setThumbnail(const std::optional<QString>& base64);
    bool showsImage() const { return !m_image.isNull(); }
    // Only over a picture: "LIVE" over the placeholder would claim one that cannot be shown.
    bool showsLiveBadge() const { return showsImage(); }
    QSize imageSize() const { return m_image.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> m_base64;
    QImage m_image;
};

} // namespace lumetra
