#pragma once
// The kit's push buttons come in four looks: outlined (Qt's plain QPushButton under the
// theme's style sheet), filled (the accent), tonal (the soft accent under the accent's text,
// for a row's own action beside others) and text (no border). A screen names the look with
// setButtonVariant; the theme's style sheet draws it. PrimaryButton is the filled button that
// runs an action and is disabled without one.
#include <QIcon>
#include <QPushButton>
#include <QString>

#include <functional>

namespace kv {

enum class ButtonVariant { Outlined, Filled, Tonal, Text };

// Sets the look and, when the button has been styled already, restyles it.
void setButtonVariant(QPushButton* button, ButtonVariant variant);
ButtonVariant buttonVariant(const QPushButton* button);
// Fully rounded ends and twice the side padding, for a button that leads its row; off gives
// the look of its variant back.
void setButtonPill(QPushButton* button, bool pill);

// A push button with its object name and look, for the many screens that build one in a line.
QPushButton* makeButton(const QString& objectName, ButtonVariant variant, QWidget* parent = nullptr);

// A filled button; without an action it is disabled. An icon, when given, is drawn at 16 before
// the label.
class PrimaryButton : public QPushButton {
    Q_OBJECT
public:
    explicit PrimaryButton(const QString& label, std::function<void()> action = {}, const QIcon& icon = {},
                           QWidget* parent = nullptr);
    void setAction(std::function<void()> action);

private:
    std::function<void()> m_action;
};

} // namespace kv
