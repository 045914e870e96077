/*
 * Builds small style sheets as text and sets them on single widgets. A rule collects declarations
 * in the order they are added, applyStyle joins the rules, and the helpers below go through it or
 * clearStyle. Both leave a widget alone when its sheet would stay the same.
 */
#include "theme/style_sheet.h"

#include <QLineEdit>
#include <QToolButton>

#include "theme/tones.h"

namespace kv {

// Declarations are parted by one space: border none, then width 0, gives "border: none; width:
// 0px;".
StyleRule& StyleRule::set(QStringView property, const QString& value)
{
    if (!m_declarations.isEmpty())
        m_declarations += u' ';
    m_declarations += property.toString() + u": " + value + u';';
    return *this;
}

QString StyleRule::text() const
{
    if (m_selector.isEmpty())
        return m_declarations;
    return m_selector + u" { " + m_declarations + u" }";
}

QString StyleRule::sheetColour(const QColor& colour)
{
    return colour.name(colour.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

void applyStyle(QWidget* widget, std::initializer_list<StyleRule> rules)
{
    QString sheet;
    for (const StyleRule& rule : rules) {
        if (!sheet.isEmpty())
            sheet += u' ';
        sheet += rule.text();
    }
    // The same sheet set again styles the widget and everything inside it anew: views that
    // follow every keystroke set the sheets of what they show each time.
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

void clearStyle(QWidget* widget)
{
    if (!widget->styleSheet().isEmpty())
        widget->setStyleSheet(QString());
}

void setTextColour(QWidget* widget, const QColor& colour) { applyStyle(widget, {StyleRule().color(colour)}); }

void hideMenuIndicator(QToolButton* button)
{
    applyStyle(
        button,
        {StyleRule(QStringLiteral("QToolButton::menu-indicator")).set(u"image", QStringLiteral("none")).width(0)});
}

void markInvalid(QLineEdit* field, bool invalid)
{
    // This drops the field's whole own sheet, and applyStyle below replaces it, so other rules set
    // on the field do not survive either call.
    if (!invalid) {
        clearStyle(field);
        return;
    }
    const QColor red = toneColour(Tone::red);
    applyStyle(field, {StyleRule(QStringLiteral("QLineEdit")).border(red).color(red)});
}

} // namespace kv
