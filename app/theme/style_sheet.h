#pragma once
// A widget's own style sheet, for what the application's sheet and the palette cannot say: a
// badge's tint, a card's outline, a text in a status colour. Screens set one only through these
// helpers, so every colour in a sheet is a QColor taken from a palette role or a tone, written
// one way (#rrggbb, or #aarrggbb when see-through).
#include <QColor>
#include <QString>

#include <initializer_list>

class QLineEdit;
class QToolButton;
class QWidget;

namespace kv {

// One rule of a sheet: a selector ("QLabel#counter"; empty: the widget's own declarations,
// without braces) and its declarations, in the order they are added.
class StyleRule {
public:
    explicit StyleRule(QString selector = {}) : m_selector(std::move(selector)) {}

    StyleRule& color(const QColor& colour) { return set(u"color", sheetColour(colour)); }
    StyleRule& background(const QColor& colour) { return set(u"background", sheetColour(colour)); }
    StyleRule& transparentBackground() { return set(u"background", QStringLiteral("transparent")); }
    StyleRule& border(const QColor& colour, int width = 1)
    {
        return set(u"border", QStringLiteral("%1px solid %2").arg(width).arg(sheetColour(colour)));
    }
    StyleRule& borderColor(const QColor& colour) { return set(u"border-color", sheetColour(colour)); }
    StyleRule& noBorder() { return set(u"border", QStringLiteral("none")); }
    StyleRule& radius(int px) { return set(u"border-radius", px); }
    // "2px 9px" and the like; a single number is pixels.
    StyleRule& padding(const QString& value) { return set(u"padding", value); }
    StyleRule& padding(int px) { return set(u"padding", px); }
    StyleRule& fontSize(int px) { return set(u"font-size", px); }
    StyleRule& fontWeight(int weight) { return set(u"font-weight", QString::number(weight)); }
    StyleRule& minHeight(int px) { return set(u"min-height", px); }
    StyleRule& maxHeight(int px) { return set(u"max-height", px); }
    StyleRule& width(int px) { return set(u"width", px); }
    // A property the members above do not name; never a colour (those take a QColor).
    StyleRule& set(QStringView property, const QString& value);
    StyleRule& set(QStringView property, int px) { return set(property, QString::number(px) + u"px"); }

    QString text() const;

    // How a sheet writes a colour: #rrggbb when opaque, #aarrggbb otherwise.
    static QString sheetColour(const QColor& colour);

private:
    QString m_selector;
    QString m_declarations;
};

// Replaces the widget's own sheet by these rules (not QWidget::setStyle, which sets a QStyle).
void applyStyle(QWidget* widget, std::initializer_list<StyleRule> rules);
// Drops the widget's own sheet: the application's applies again.
void clearStyle(QWidget* widget);
// The widget's text in `colour` (its own sheet: "color: ...").
void setTextColour(QWidget* widget, const QColor& colour);
// A tool button that opens a menu, drawn without the menu's arrow.
void hideMenuIndicator(QToolButton* button);
// A field whose text cannot be read as what it should hold: its outline and text in red, the
// same in every theme; `invalid` false gives the field back its usual look.
void markInvalid(QLineEdit* field, bool invalid);

} // namespace kv
