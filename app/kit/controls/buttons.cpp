/*
 * Stores a button's look in dynamic properties that the style sheet selects on, so the property
 * itself is the only record of the look and buttonVariant can read it back. A change is followed
 * by a restyle, and a call that changes nothing returns early to avoid that cost. The outlined
 * look is the absence of the property.
 */
#include "kit/controls/buttons.h"

#include <QStyle>

#include "theme/metrics.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// The dynamic property the theme's style sheet selects on (QPushButton[kvVariant="filled"]).
constexpr char kVariantProperty[] = "kvVariant";
constexpr char kShapeProperty[] = "kvShape";

// A selector on a dynamic property is only matched again when the widget is restyled.
void restyle(QPushButton* button)
{
    // A button that has not been polished yet needs nothing: its first polish will see the
    // property.
    if (button->testAttribute(Qt::WA_WState_Polished)) {
        button->style()->unpolish(button);
        button->style()->polish(button);
        button->update();
    }
}

QString variantName(ButtonVariant variant)
{
    switch (variant) {
    case ButtonVariant::Filled:
        return u"filled"_s;
    case ButtonVariant::Text:
        return u"text"_s;
    case ButtonVariant::Tonal:
        return u"tonal"_s;
    case ButtonVariant::Outlined:
        break;
    }
    return {};
}

} // namespace

void setButtonVariant(QPushButton* button, ButtonVariant variant)
{
    const QString name = variantName(variant);
    // A missing property reads as an empty string, so asking for Outlined on a fresh button ends
    // here.
    if (button->property(kVariantProperty).toString() == name)
        return;
    // Setting an invalid QVariant removes the dynamic property.
    button->setProperty(kVariantProperty, name.isEmpty() ? QVariant() : QVariant(name));
    restyle(button);
}

void setButtonPill(QPushButton* button, bool pill)
{
    // Only the presence of the property counts here, not its text.
    if (button->property(kShapeProperty).isValid() == pill)
        return;
    button->setProperty(kShapeProperty, pill ? QVariant(u"pill"_s) : QVariant());
    restyle(button);
}

ButtonVariant buttonVariant(const QPushButton* button)
{
    const QString name = button->property(kVariantProperty).toString();
    if (name == u"filled"_s)
        return ButtonVariant::Filled;
    if (name == u"text"_s)
        return ButtonVariant::Text;
    if (name == u"tonal"_s)
        return ButtonVariant::Tonal;
    // Reached when the property is absent or holds a name not listed above.
    return ButtonVariant::Outlined;
}

QPushButton* makeButton(const QString& objectName, ButtonVariant variant, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    setButtonVariant(button, variant);
    return button;
}

PrimaryButton::PrimaryButton(const QString& label, std::function<void()> action, const QIcon& icon, QWidget* parent)
    : QPushButton(label, parent)
{
    setButtonVariant(this, ButtonVariant::Filled);
    if (!icon.isNull()) {
        setIcon(icon);
        setIconSize(QSize(IconSizes::button, IconSizes::button));
    }
    // Connected once; the action is looked up at each click, so setAction can replace it without
    // reconnecting.
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    setAction(std::move(action));
}

void PrimaryButton::setAction(std::function<void()> action)
{
    m_action = std::move(action);
    setEnabled(bool(m_action));
}

} // namespace kv
