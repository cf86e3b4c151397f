#pragma once

#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace lumetra {

class AuthController;
class Spinner;

// The sign-in form. Fields are checked only when the employee submits; the sign-in itself and
// its messages belong to AuthController, whose state this screen shows.
class LoginScreen final : public QWidget {
    Q_OBJECT

public:
    static constexpr auto kInvalidEmail = "Enter a valid email";
    static constexpr auto kPasswordRequired = "Password is required";

    struct Dependencies {
        AuthController& auth;
        // Replace this screen by the home screen; the navigator deletes it.
        std::function<void()> showHome;
    };

    explicit LoginScreen(Dependencies dependencies, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(LoginScreen)
    ~LoginScreen() override;

    // Checks both fields, then signs in with the trimmed e-mail and the password as typed.
    QCoro::Task<void> submit();
    bool obscurePassword() const { return m_obscurePassword; }

private:
    QWidget* buildCard();
    QWidget* buildPasswordField();
    bool validate();
    void applyAuthState();
    void setObscurePassword(bool obscure);
    void placeEyeButton();
    bool eventFilter(QObject* watched, QEvent* event) override;

    Dependencies m_dependencies;
    bool m_obscurePassword = true;
    QLineEdit* m_email = nullptr;
    QLabel* m_emailError = nullptr;
    QLineEdit* m_password = nullptr;
    QToolButton* m_eye = nullptr;
    QLabel* m_passwordError = nullptr;
    QLabel* m_errorBox = nullptr;
    QPushButton* m_signIn = nullptr;
    Spinner* m_spinner = nullptr;
};

} // namespace lumetra
