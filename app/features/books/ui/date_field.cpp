/*
 * Shows a date in a read-only line edit and lets the user change it through a picker. Mouse and
 * key events of the edit pass through eventFilter, which calls openPicker; that starts a coroutine
 * which waits for the dialog and hands the result to m_onPicked. The picked date is not stored
 * here, so the field keeps its old text until the owner calls setDate.
 */
#include "features/books/ui/date_field.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "kit/fields/date_dialog_parts.h"
#include "kit/fields/date_picker.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "l10n/app_locale.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/formats.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// The field's width in points, as wide as the longest pattern needs with its icon.
constexpr int kDateFieldWidth = 160;

// Dates the books can hold; the picker refuses the others.
const QDate kDateFieldFirst(2000, 1, 1);
const QDate kDateFieldLast(2100, 1, 1);

} // namespace

DateField::DateField(QString label, std::optional<QDate> value, std::function<void(QDate)> onPicked, QWidget* parent)
    : QWidget(parent), m_label(std::move(label)), m_value(value), m_onPicked(std::move(onPicked))
{
    setObjectName(u"dateField"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = new QLabel(m_label, this);
    caption->setObjectName(u"dateFieldLabel"_s);
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(TextStyles::labelMedium());
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(u"dateFieldEdit"_s);
    m_edit->setReadOnly(true);
    m_edit->setFixedWidth(kDateFieldWidth);
    m_edit->setFont(TextStyles::amount());
    m_edit->setCursor(Qt::PointingHandCursor);
    m_edit->setAccessibleName(m_label);
    auto* calendar =
        m_edit->addAction(makeIcon(icon::calendarToday, PaletteRole::inkMuted), QLineEdit::TrailingPosition);
    calendar->setObjectName(u"dateFieldIcon"_s);
    // The icon is a button of its own inside the edit, so its clicks do not pass through the event
    // filter and need this connection.
    connect(calendar, &QAction::triggered, this, &DateField::openPicker);
    caption->setBuddy(m_edit);
    m_edit->installEventFilter(this);
    column->addWidget(caption);
    column->addWidget(m_edit);
    // Focus given to the field lands on the edit, where the filter sees Enter and Space.
    setFocusProxy(m_edit);
    // The pattern follows the interface language: a change shows the same date anew.
    AppLocale::instance().code.listen(this, [this](const QString&) { m_edit->setText(text()); });
}

void DateField::setDate(std::optional<QDate> value)
{
    m_value = value;
    m_edit->setText(text());
}

QString DateField::text() const
{
    // A missing date and an invalid one both show as an empty field.
    if (!m_value || !m_value->isValid())
        return {};
    return dateFormat().format(*m_value);
}

void DateField::openPicker()
{
    if (m_picking)
        return;
    // Set before the launch, because control returns to the event loop while the picker is open
    // and another click can arrive.
    m_picking = true;
    QPointer<DateField> self(this);
    DatePickerOptions options;
    options.firstDate = kDateFieldFirst;
    options.lastDate = kDateFieldLast;
    options.title = m_label;
    // Without a valid date the picker opens on today.
    const QDate initial = m_value && m_value->isValid() ? *m_value : datedialog::today();
    launch(
        [self, initial, options]() -> QCoro::Task<> {
            const std::optional<QDate> picked = co_await showDatePicker(self.data(), initial, options);
            // The field may have been destroyed while the picker was open; nothing of it may be
            // touched before this check.
            if (!self)
                co_return;
            // Cleared on cancel too, or the field could not be opened again. It comes before the
            // callback, which may therefore open the picker itself.
            self->m_picking = false;
            if (picked && self->m_onPicked)
                self->m_onPicked(*picked);
        },
        u"date field picker"_s);
}

bool DateField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            openPicker();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Other keys, such as Tab, fall through to normal handling, so moving the focus still
            // works.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                openPicker();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kv
