/*
 * Builds the painted card, the labelled field and the label helpers that forms are put together
 * from. A field's note and validation text both start hidden through messageLabel and then go
 * through showMessage, so whether a text is empty decides whether it is seen. For password fields
 * a click on the eye only runs the caller's toggle; the echo mode, icon and tooltip change when
 * applyEye is called with the new state, which the caller holds.
 */
#include "kit/controls/form_parts.h"

#include <QAction>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"

namespace kv {

using namespace Qt::StringLiterals;

FormCard::FormCard(QWidget* parent) : QWidget(parent)
{
    // paintEvent draws the whole card, so no style sheet background may fill the square corners
    // behind the rounded ones.
    setAttribute(Qt::WA_StyledBackground, false);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
}

void FormCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& pal = Palette::current();
    p.setPen(QPen(pal.border(), 1));
    p.setBrush(pal.surface());
    // The half pixel puts the 1 px pen on pixel centres: on a card 100 wide the outline runs from
    // 0.5 to 99.5 and is not cut off at the edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radii::card, Radii::card);
}

FormField::FormField(const QString& objectName, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_label = new QLabel;
    m_label->setFont(TextStyles::labelMedium());
    m_edit = new QLineEdit;
    m_edit->setObjectName(objectName);
    m_label->setBuddy(m_edit);
    // The names derive from the field's own: "email" gives "emailNote" and "emailError".
    m_note = messageLabel(objectName + u"Note"_s, TextTone::muted);
    m_note->setFont(TextStyles::bodySmall());
    m_error = messageLabel(objectName + u"Error"_s, TextTone::error);
    m_error->setFont(TextStyles::bodySmall());
    column->addWidget(m_label);
    column->addWidget(m_edit);
    column->addWidget(m_note);
    column->addWidget(m_error);
}

void FormField::setNote(const QString& text) { showMessage(m_note, text); }

void FormField::setError(const QString& text)
{
    showMessage(m_error, text);
    m_edit->setProperty("kvError", !text.isEmpty());
    // Style sheet rules on kvError are matched when the widget is polished, so without this pair
    // the mark would not follow the property.
    m_edit->style()->unpolish(m_edit);
    m_edit->style()->polish(m_edit);
}

QAction* addEyeButton(QLineEdit* edit, std::function<void()> toggle)
{
    auto* eye = edit->addAction(QIcon::fromTheme(u"view-visible"_s), QLineEdit::TrailingPosition);
    // The edit's name is read once, here, so it has to be set before the button is added.
    eye->setObjectName(edit->objectName() + u"Eye"_s);
    QObject::connect(eye, &QAction::triggered, edit, [toggle = std::move(toggle)] { toggle(); });
    applyEye(eye, edit, false);
    return eye;
}

void applyEye(QAction* eye, QLineEdit* edit, bool shown)
{
    edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    eye->setIcon(QIcon::fromTheme(shown ? u"view-hidden"_s : u"view-visible"_s));
    eye->setToolTip(Strings::of(shown ? u"auth.hide_password"_s : u"auth.show_password"_s));
    eye->setText(eye->toolTip());
}

QLabel* plainLabel(const QString& text, int pixelSize, int weight, TextTone tone, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(kit::font(pixelSize, weight));
    setTextTone(label, tone);
    return label;
}

QLabel* messageLabel(const QString& objectName, TextTone tone, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    // Messages may come from the service: never rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // A child hidden explicitly stays hidden when its parent is shown, so an empty message takes
    // no room in the form.
    label->hide();
    setTextTone(label, tone);
    return label;
}

void showMessage(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace kv
