/*
 * Supplies the shared pieces of the export screens: names and icons for file formats, a busy ring
 * inside a button, a date field and a progress dialog. The date field keeps no choice of its own:
 * it emits changeRequested and shows a new date only after its owner calls setDate. The progress
 * dialog is opened by openExportProgress, fed through setProgress and ended either by its cancel
 * button or by closeExportProgress. Its closed mark is shared by both endings, so that it is
 * finished only once. Coroutines hold QPointers, because widgets may go while a dialog is open.
 */
#include "kit/exports/export_parts.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPixmap>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "kit/controls/kit_style.h"
#include "kit/controls/label_elider.h"
#include "kit/fields/date_picker.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// The text of `key`, or none when the catalogues have none (the lookup gives the key back).
std::optional<QString> textOf(const QString& key)
{
    const QString text = Strings::of(key);
    if (text == key)
        return std::nullopt;
    return text;
}

constexpr int kBusyIconSize = 14;
constexpr int kDateBoxPadding = 10;
constexpr int kDateMarkSize = 16;

} // namespace

QString exportFormatLabel(const QString& format, bool shortLabel)
{
    const QString key = (shortLabel ? u"exports.format_short."_s : u"exports.format."_s) + format;
    // A format without a text of its own shows its name in capitals, so "csv" becomes "CSV".
    return textOf(key).value_or(format.toUpper());
}

QString exportFormatIcon(const QString& format)
{
    if (format == u"pdf")
        return u"picture_as_pdf"_s;
    if (format == u"xlsx")
        return u"table_chart"_s;
    if (format == u"csv")
        return u"grid_on"_s;
    if (format == u"zip")
        return u"archive"_s;
    // Names are matched exactly, so "PDF" in capitals also ends up with this general file icon.
    return u"insert_drive_file"_s;
}

ExportBusyIcon::ExportBusyIcon(QWidget* parent) : ProgressRing(kBusyIconSize, parent)
{
    setObjectName(u"exportBusyIcon"_s);
    // The colour is read once, which is enough because showButtonBusy makes a new ring for each
    // busy spell.
    setColour(Palette::current().accent());
}

void showButtonBusy(QPushButton* button, bool busy, const QIcon& idle)
{
    // The ring's presence is the busy state itself, and buttonBusy looks for the same direct
    // child. No separate flag has to be kept in step.
    auto* ring = button->findChild<ExportBusyIcon*>(QString(), Qt::FindDirectChildrenOnly);
    if (!busy) {
        // Deleted at once and not later, so buttonBusy answers false as soon as this returns.
        // Deleting null is harmless when the button was already idle.
        delete ring;
        button->setIcon(idle);
        return;
    }
    // An empty icon of the same size keeps the label where it was; the ring sits in its place.
    QPixmap blank(button->iconSize());
    blank.fill(Qt::transparent);
    button->setIcon(QIcon(blank));
    if (!ring) {
        ring = new ExportBusyIcon(button);
        ring->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The ring is centred in height and stands as far from the left edge: a button 36 px high
    // gives (36 - 14) / 2 = 11. Worked out on each busy call, as the height may have changed since
    // the last.
    const int pad = (button->height() - kBusyIconSize) / 2;
    ring->setGeometry(pad, pad, kBusyIconSize, kBusyIconSize);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    ring->show();
}

bool buttonBusy(const QPushButton* button)
{
    return button->findChild<ExportBusyIcon*>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
}

ExportDateField::ExportDateField(QString label, QDate opensOn, int width, QWidget* parent)
    : QWidget(parent), m_label(std::move(label)), m_opensOn(opensOn)
{
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_caption = new QLabel(m_label, this);
    m_caption->setTextFormat(Qt::PlainText);
    setTextTone(m_caption, TextTone::muted);
    column->addWidget(m_caption);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_box = new QPushButton(this);
    m_box->setObjectName(u"exportDateBox"_s);
    m_box->setAccessibleName(m_label);
    // The date from the start, the calendar mark at the end, whether or not a date is shown (a
    // button's own icon stands centred when it has no text).
    auto* inside = new QHBoxLayout(m_box);
    inside->setContentsMargins(kDateBoxPadding, 0, kDateBoxPadding, 0);
    m_text = new QLabel(m_box);
    m_text->setObjectName(u"exportDateText"_s);
    m_text->setTextFormat(Qt::PlainText);
    // The labels lie on top of the button, so they let the mouse through; otherwise a click on the
    // date would not reach m_box.
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(m_text, 1);
    m_mark = new QLabel(m_box);
    m_mark->setObjectName(u"exportDateMark"_s);
    m_mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(m_mark);
    row->addWidget(m_box, 1);
    m_clear = new QPushButton(this);
    m_clear->setObjectName(u"exportDateClear"_s);
    m_clear->setIcon(makeIcon(u"close", PaletteRole::inkMuted));
    m_clear->setFlat(true);
    m_clear->setToolTip(Strings::of(u"common.delete"_s));
    row->addWidget(m_clear);
    column->addLayout(row);
    connect(m_box, &QPushButton::clicked, this, &ExportDateField::pick);
    // Only asks for the date to be removed; the field goes on showing it until the owner answers
    // with setDate(std::nullopt).
    connect(m_clear, &QPushButton::clicked, this, [this] { Q_EMIT changeRequested(std::nullopt); });
    refresh();
}

void ExportDateField::setDate(std::optional<QDate> date)
{
    m_date = date;
    refresh();
}

void ExportDateField::refresh()
{
    // The language is read anew on each refresh, so the date is written in the form of the
    // language current at that moment.
    const QString language = AppLocale::instance().code.value();
    const QString shown =
        m_date ? QLocale(intlTagFor(language)).toString(*m_date, datePatternFor(language)) : QString();
    m_text->setText(shown);
    m_box->setAccessibleDescription(shown);
    setIconPixmap(m_mark, u"calendar_today", PaletteRole::inkMuted, kDateMarkSize);
    // The calendar mark and the clear button take turns: the mark without a date, the button with
    // one.
    m_mark->setVisible(!m_date);
    m_clear->setVisible(m_date.has_value());
}

void ExportDateField::pick()
{
    QPointer<ExportDateField> self(this);
    launch(
        [self]() -> QCoro::Task<void> {
            if (!self)
                co_return;
            DatePickerOptions options;
            options.firstDate = QDate(kFirstYear, 1, 1);
            options.lastDate = QDate(kLastYear, 1, 1);
            options.title = self->m_label;
            // m_opensOn only decides where the picker starts; it does not become the date unless
            // the user picks it.
            const std::optional<QDate> initial = self->m_date ? self->m_date : std::optional(self->m_opensOn);
            const std::optional<QDate> chosen = co_await showDatePicker(self, initial, options);
            // No answer from the picker leaves the date as it was. The field may also have been
            // destroyed while the picker was open.
            if (self && chosen)
                Q_EMIT self->changeRequested(*chosen);
        },
        u"export date field"_s);
}

ExportProgressDialog::ExportProgressDialog(const QString& title, QWidget* parent) : AlertDialog(parent)
{
    setObjectName(u"exportProgressDialog"_s);
    setTone(DialogTone::neutral);
    setTitle(title);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    m_bar = new QProgressBar(content);
    m_bar->setObjectName(u"exportProgressBar"_s);
    m_bar->setTextVisible(false);
    // A range of 0 to 0 makes QProgressBar show a moving busy bar, used until a fraction above
    // zero is known.
    m_bar->setRange(0, 0);
    column->addWidget(m_bar);
    // The step line in small type, two lines at most: a long file name of the archive is cut.
    m_step = new QLabel(content);
    m_step->setObjectName(u"exportProgressStep"_s);
    m_step->setTextFormat(Qt::PlainText);
    m_step->setFont(TextStyles::bodySmall());
    m_step->setWordWrap(true);
    setTextTone(m_step, TextTone::muted);
    // The cut of the step text depends on the label's width, which layout decides later;
    // eventFilter watches for that.
    m_step->installEventFilter(this);
    column->addWidget(m_step);
    auto* hint = new QLabel(Strings::of(u"lx.progress.hint"_s), content);
    hint->setTextFormat(Qt::PlainText);
    hint->setFont(TextStyles::bodySmall());
    hint->setWordWrap(true);
    setTextTone(hint, TextTone::muted);
    column->addWidget(hint);
    setContent(content);
    m_cancel = addAnswer(Strings::of(u"lx.cancel"_s), u"exportProgressCancel"_s, false, false);
}

void ExportProgressDialog::setProgress(double fraction, const QString& step)
{
    if (fraction > 0) {
        m_bar->setRange(0, 1000);
        // The value is cut, not rounded: 0.5 gives 500 and 0.9996 gives 999, so the bar is full
        // only at 1.
        m_bar->setValue(int(fraction * 1000));
    } else {
        m_bar->setRange(0, 0);
    }
    m_stepText = step.isEmpty() ? QString() : Strings::of(u"lx.progress.step"_s, {{u"step"_s, step}});
    showStep();
    qCDebug(lcUi).noquote() << "export progress" << int(std::max(fraction, 0.0) * 1000) << step;
}

void ExportProgressDialog::showStep()
{
    // Cut from the full m_stepText each time, so a wider dialog brings text back that a narrower
    // one had dropped.
    const QString shown = clampedToLines(m_stepText, m_step->font(), m_step->contentsRect().width(), 2);
    m_step->setText(shown);
    m_step->setToolTip(shown == m_stepText ? QString() : m_stepText);
}

bool ExportProgressDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Only a change of width matters. showStep() sets the text and can thereby change the label's
    // height, and reacting to that as well could set off one resize after another.
    if (watched == m_step && event->type() == QEvent::Resize
        && static_cast<QResizeEvent*>(event)->oldSize().width() != m_step->width())
        showStep();
    return AlertDialog::eventFilter(watched, event);
}

QPointer<ExportProgressDialog> openExportProgress(QWidget* context, const QString& title,
                                                  std::function<void()> onCancel)
{
    Navigator* navigator = Navigator::of(context);
    // Without a navigator nothing is shown and the caller gets a null pointer, which
    // closeExportProgress accepts.
    if (!navigator)
        return nullptr;
    QPointer<ExportProgressDialog> dialog(new ExportProgressDialog(title));
    DialogOptions options;
    options.name = dialog->objectName();
    // Only "lx.cancel" stops an export: a stray click beside it or Escape must not.
    options.barrierDismissible = false;
    launch(
        [navigator = QPointer<Navigator>(navigator), dialog, options, onCancel]() -> QCoro::Task<void> {
            if (!navigator || !dialog)
                co_return;
            const std::optional<QVariant> answer = co_await navigator->showDialog(dialog.data(), options);
            if (dialog)
                dialog->markClosed();
            // The answer "false" is the cancel button; a close by the flow answers true. The
            // worker is stopped once the route has ended, not from inside its ending.
            if (answer && !answer->toBool() && onCancel)
                QTimer::singleShot(0, qApp, onCancel);
        },
        u"export progress"_s);
    return dialog;
}

void closeExportProgress(const QPointer<ExportProgressDialog>& progress)
{
    if (progress && !progress->closed()) {
        // Marked before finish(), so a second call that comes in while the dialog is ending
        // already sees it closed.
        progress->markClosed();
        progress->finish(QVariant(true));
    }
}

} // namespace kv
