#pragma once

#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QPropertyAnimation;

namespace lumetra {

class AuthController;
class Clock;

// The first screen of every start: clears old synchronised records, restores a saved sign-in,
// pauses a moment and hands over to the home screen or the sign-in screen.
class SplashScreen final : public QWidget {
    Q_OBJECT

public:
    static constexpr qint64 kPauseMs = 1200;
    static constexpr int kFadeInMs = 800;

    struct Dependencies {
        Clock& clock;
        AuthController& auth;
        // Removes old, already synchronised records; swallows its own failures.
        std::function<QCoro::Task<void>()> purge;
        // Replace this screen; the navigator deletes it.
        std::function<void()> showHome;
        std::function<void()> showSignIn;
    };

    explicit SplashScreen(Dependencies dependencies, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(SplashScreen)
    ~SplashScreen() override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<void> start();
    void route();

    Dependencies m_dependencies;
    QPropertyAnimation* m_fadeIn = nullptr;
    bool m_started = false;
    bool m_painted = false;
};

} // namespace lumetra
