/*
 * Builds the shared pieces of the date dialogs: a labelled text field with an error line, two
 * kinds of button, labels, the dialog's background, the mapping of keys to calendar moves, and the
 * current day. The widgets are owned by the parent passed in, and callers lay them out and connect
 * them. Colours are read from the current palette when a piece is styled, so a piece keeps them
 * until it is styled again.
 */
#include "kit/fields/date_dialog_parts.h"

#include "kit/controls/kit_style.h"
#include "l10n/strings.h"
#include "theme/palette.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace kv::datedialog {

namespace {
// Replaces the system date while set; empty means the real clock.
std::optional<QDate> g_today;

// Builds the field's style for its normal or error state. In the error state the plain, hover and
// focus borders share the error colour, so pointing at or entering the field does not hide the
// error. The arg calls must keep their order, since each fills the lowest markers still open.
QString fieldSheet(bool error)
{
    const Palette& pal = Palette::current();
    return QStringLiteral(
               "QLineEdit{background:%1;color:%2;border:1px solid %3;border-radius:8px;padding:0 10px;min-height:%4px;}"
               "QLineEdit:hover{border-color:%5;}QLineEdit:focus{border:1.5px solid %6;}")
        .arg(pal.surface().name(), pal.ink().name(), error ? pal.error().name() : pal.border().name())
        .arg(kit::controlHeight() - 2)
        .arg(error ? pal.error().name() : pal.borderStrong().name(), error ? pal.error().name() : pal.accent().name());
}
} // namespace

// The returned struct holds plain pointers into one widget tree under box, so they are valid as
// long as box lives. An empty labelKey hides the label, and the date hint then serves as the
// accessible name.
TypedField makeField(QWidget* parent, const QString& labelKey)
{
    TypedField f;
    f.box = new QWidget(parent);
    auto* col = new QVBoxLayout(f.box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    f.label = new QLabel(labelKey.isEmpty() ? QString() : Strings::of(labelKey), f.box);
    f.label->setFont(kit::font(12, 600));
    setTextTone(f.label, TextTone::muted);
    f.label->setVisible(!labelKey.isEmpty());
    col->addWidget(f.label);
    f.edit = new QLineEdit(f.box);
    f.edit->setPlaceholderText(Strings::of(QStringLiteral("dpk.date_hint")));
    f.edit->setFont(kit::font(14, 500));
    f.edit->setStyleSheet(fieldSheet(false));
    f.edit->setAccessibleName(labelKey.isEmpty() ? Strings::of(QStringLiteral("dpk.date_hint"))
                                                 : Strings::of(labelKey));
    col->addWidget(f.edit);
    f.error = new QLabel(f.box);
    f.error->setWordWrap(true);
    f.error->setTextFormat(Qt::PlainText);
    f.error->setFont(kit::font(12));
    setTextTone(f.error, TextTone::error);
    // Hidden, the error line takes no room in the layout until showError fills it.
    f.error->hide();
    col->addWidget(f.error);
    return f;
}

// Sets text, visibility and border together so they cannot disagree; an empty key clears the
// error.
void showError(const TypedField& f, const QString& errorKey)
{
    f.error->setText(errorKey.isEmpty() ? QString() : Strings::of(errorKey));
    f.error->setVisible(!errorKey.isEmpty());
    f.edit->setStyleSheet(fieldSheet(!errorKey.isEmpty()));
}

// Takes a text key, not a finished text, and fixes the wording at creation.
QPushButton* primaryButton(const QString& key, QWidget* parent)
{
    const Palette& pal = Palette::current();
    auto* b = new QPushButton(Strings::of(key), parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(kit::font(14, 600));
    b->setMinimumHeight(kit::controlHeight());
    b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:8px;padding:0 16px;}"
                                    "QPushButton:hover{background:%3;}QPushButton:disabled{background:%4;color:%5;}"
                                    "QPushButton:focus{border:2px solid %6;}")
                         .arg(pal.accent().name(), pal.onAccent().name(),
                              kit::mix(pal.accent(), Qt::black, 0.08).name(), pal.surfaceAlt().name(),
                              pal.inkMuted().name(), pal.accentSoft().name()));
    return b;
}

QPushButton* textButton(const QString& key, QWidget* parent)
{
    const Palette& pal = Palette::current();
    auto* b = new QPushButton(Strings::of(key), parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(kit::font(14, 500));
    b->setMinimumHeight(kit::controlHeight());
    // The hover fill is the ink colour at alpha 13 of 255, about 5 percent, so it tints whatever
    // lies behind the transparent button.
    b->setStyleSheet(
        QStringLiteral("QPushButton{background:transparent;color:%1;border:none;border-radius:8px;padding:0 12px;}"
                       "QPushButton:hover{background:%2;}QPushButton:focus{border:1.5px solid %3;}")
            .arg(pal.accentTextOn(pal.surface()).name(),
                 QStringLiteral("rgba(%1,%2,%3,13)").arg(pal.ink().red()).arg(pal.ink().green()).arg(pal.ink().blue()),
                 pal.accent().name()));
    return b;
}

// Unlike the buttons, this takes the finished text. Plain format shows any markup in it literally.
QLabel* titleLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(kit::font(17, 700));
    setTextTone(l, TextTone::ink);
    return l;
}

// Starts empty; the caller sets the text.
QLabel* hintLabel(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(kit::font(12));
    setTextTone(l, TextTone::muted);
    return l;
}

void styleDialog(QWidget* dialog)
{
    // A child widget does not paint its own background by default, so the Window colour set below
    // would not show without this.
    dialog->setAutoFillBackground(true);
    QPalette p = dialog->palette();
    p.setColor(QPalette::Window, Palette::current().surface());
    dialog->setPalette(p);
}

// Modifiers are not looked at, so Shift+Left counts as left. An empty result tells the caller that
// the key is not a calendar key and can be handled elsewhere.
std::optional<CalendarKey> calendarKey(const QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Left:
        return CalendarKey::left;
    case Qt::Key_Right:
        return CalendarKey::right;
    case Qt::Key_Up:
        return CalendarKey::up;
    case Qt::Key_Down:
        return CalendarKey::down;
    case Qt::Key_PageUp:
        return CalendarKey::pageUp;
    case Qt::Key_PageDown:
        return CalendarKey::pageDown;
    case Qt::Key_Home:
        return CalendarKey::home;
    case Qt::Key_End:
        return CalendarKey::end;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        return CalendarKey::activate;
    default:
        return std::nullopt;
    }
}

// Reads the clock on each call, so a dialog left open past midnight gets the new day when it asks
// again.
QDate today() { return g_today ? *g_today : QDate::currentDate(); }
// The day set here applies to the whole process until it is called again with an empty value.
void setTodayForTests(std::optional<QDate> day) { g_today = day; }

} // namespace kv::datedialog
