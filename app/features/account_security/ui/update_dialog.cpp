/*
 * Builds the dialog for an offered update and drives one install attempt at a time from its
 * button. The constructor creates the widgets once. After that, m_busy, m_failed and m_progress
 * hold the state, and refresh() carries them over to the widgets. A click on the install button
 * runs update(), which awaits the install function from UpdateRun. That function reports bytes
 * back through setProgress(), and the attempt ends in a restart or in the error line with the
 * buttons enabled again. Texts are set apart from state, in applyTexts(), so that a language
 * change can redo them at any moment.
 */
#include "features/account_security/ui/update_dialog.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/status_parts.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr int kNotesPadding = 12;
constexpr double kNotesTint = 0.08;
constexpr int kBarHeight = 4;

// The release notes on a lightly tinted, rounded box of the full width.
class UpdateNotesBox : public QWidget {
public:
    UpdateNotesBox(const QString& notes, QWidget* parent) : QWidget(parent)
    {
        setObjectName(u"updateNotes"_s);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(kNotesPadding, kNotesPadding, kNotesPadding, kNotesPadding);
        auto* text = new QLabel(notes, this);
        text->setObjectName(u"updateNotesText"_s);
        // The feed's words are never read as markup, whoever wrote them.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setFont(TextStyles::bodySmall());
        column->addWidget(text);
        // The accent colour is read anew in each paintEvent, so a repaint is all a theme change
        // needs here.
        connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kit::withAlpha(Palette::current().accent(), kNotesTint));
        p.drawRoundedRect(QRectF(rect()), Radii::control, Radii::control);
    }
};

} // namespace

UpdateDialog::UpdateDialog(UpdateOffer offer, UpdateRun run, QWidget* parent)
    : WideAlertDialog(parent), m_offer(std::move(offer)), m_run(std::move(run))
{
    setObjectName(u"updateDialog"_s);
    setTone(DialogTone::neutral);
    updateIcon(icon::download);

    auto* content = new QWidget;
    content->setFixedWidth(Widths::codeDialog);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_body = new QLabel(content);
    m_body->setObjectName(u"updateBody"_s);
    m_body->setTextFormat(Qt::PlainText);
    m_body->setWordWrap(true);
    column->addWidget(m_body);
    // Notes made only of whitespace get no box, and m_notes then stays null.
    if (!m_offer.notes.trimmed().isEmpty()) {
        m_notes = new UpdateNotesBox(m_offer.notes.trimmed(), content);
        column->addWidget(m_notes);
    }
    m_bar = new QProgressBar(content);
    m_bar->setObjectName(u"updateProgress"_s);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(kBarHeight);
    column->addWidget(m_bar);
    m_downloading = new QLabel(content);
    m_downloading->setObjectName(u"updateDownloading"_s);
    m_downloading->setFont(TextStyles::bodySmall());
    column->addWidget(m_downloading);
    m_error = new ToneLabel(&kit::errorTone, content);
    m_error->setObjectName(u"updateError"_s);
    column->addWidget(m_error);
    setContent(content);

    m_later = makeButton(u"updateLater"_s, ButtonVariant::Text);
    connect(m_later, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            finish(std::nullopt);
    });
    addAction(m_later);
    // Without an install function m_now stays null, which is why applyTexts() and refresh() test
    // it before use.
    if (m_run.install) {
        m_now = makeButton(u"updateNow"_s, ButtonVariant::Filled);
        m_now->setIcon(makeIcon(icon::download, PaletteRole::onAccent));
        connect(m_now, &QPushButton::clicked, this,
                [this] { launch([this]() -> QCoro::Task<void> { co_await update(); }, u"update"_s); });
        addAction(m_now);
    }
    // Both calls dereference the labels, the bar and m_later unchecked, so they have to come after
    // all of these exist.
    applyTexts();
    refresh();
}

void UpdateDialog::changeEvent(QEvent* event)
{
    WideAlertDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
}

// Sets every text from the current state, including the error line, so a failure already on
// display is translated too when the language changes. Whether an install function is present
// decides between the wording for updating here and the one that only informs.
void UpdateDialog::applyTexts()
{
    updateTitle(Strings::of(u"update.title"_s, {{u"version"_s, m_offer.version}}));
    m_body->setText(Strings::of(m_run.install ? u"update.body"_s : u"update.managed"_s));
    m_downloading->setText(Strings::of(u"update.downloading"_s));
    m_later->setText(Strings::of(m_run.install ? u"update.later"_s : u"common.close"_s));
    if (m_now)
        m_now->setText(Strings::of(u"update.now"_s));
    m_error->showText(m_failed ? Strings::of(u"update.failed"_s) : QString());
}

// The one place where the state flags reach the widgets; call it after changing m_busy, m_failed
// or m_progress, or the dialog keeps showing the old state.
void UpdateDialog::refresh()
{
    m_bar->setVisible(m_busy);
    m_downloading->setVisible(m_busy);
    // Determinate only while a known share has arrived.
    constexpr int kSteps = 1000;
    // With 3 MB of 12 MB received, m_progress is 0.25 and the bar stands at 250 of 1000. At 0 and
    // again at 1 the range becomes 0 to 0, which Qt draws as a moving busy bar, so a finished
    // download doesn't look like a finished install.
    if (m_progress > 0 && m_progress < 1) {
        m_bar->setRange(0, kSteps);
        m_bar->setValue(static_cast<int>(m_progress * kSteps));
    } else {
        m_bar->setRange(0, 0);
    }
    m_later->setEnabled(!m_busy);
    if (m_now)
        m_now->setEnabled(!m_busy);
    m_error->showText(m_failed ? Strings::of(u"update.failed"_s) : QString());
    setDismissible(!m_busy);
    // Comes last, because the rows shown or hidden above and the error text change the height the
    // dialog needs.
    placeAgain();
}

void UpdateDialog::setProgress(qint64 received, qint64 total)
{
    // An unknown total leaves the bar as it was and keeps the division below from dividing by
    // zero.
    if (total <= 0)
        return;
    m_progress = static_cast<double>(received) / static_cast<double>(total);
    refresh();
}

// Runs one install attempt. Inside this class the name hides QWidget::update(), so a plain
// update() call starts an install and doesn't repaint.
QCoro::Task<void> UpdateDialog::update()
{
    if (m_busy || !m_run.install)
        co_return;
    // Set before the first suspension, so a second call made while the install is awaited returns
    // at the check above.
    m_busy = true;
    m_failed = false;
    refresh();
    // The dialog can be destroyed while the install is awaited. The progress callback and the code
    // after the await therefore test this pointer before they touch a member.
    QPointer<UpdateDialog> self(this);
    UpdateFailure outcome = UpdateFailure::placing;
    try {
        // A copy held by the coroutine keeps the callable and its captures alive even if the
        // dialog, and m_run with it, goes away during the await.
        auto install = m_run.install;
        // A named local: g++ 12 destroys a temporary inside a co_await expression twice.
        std::function<void(qint64, qint64)> progress = [self](qint64 received, qint64 total) {
            if (self)
                self->setProgress(received, total);
        };
        auto running = install(std::move(progress));
        outcome = co_await std::move(running);
    } catch (const std::exception&) {
        // An exception counts as a failed install, so control still reaches the lines below that
        // release the busy state.
        outcome = UpdateFailure::placing;
    } catch (...) {
        outcome = UpdateFailure::placing;
    }
    if (!self)
        co_return;
    if (outcome == UpdateFailure::none && m_run.restart) {
        // The dialog stays as it is until the program ends.
        m_run.restart();
        co_return;
    }
    // Enables both buttons again. m_run.install was only copied, so another click can retry, and
    // that attempt clears m_failed at its start.
    m_busy = false;
    m_failed = true;
    qCDebug(lcUi).noquote() << "update failed";
    refresh();
}

// If no navigator is found for `context`, it completes at once with nothing shown. The dialog is
// created only after that check, since it has no parent that would delete it on the early return.
QCoro::Task<void> showUpdateDialog(QWidget* context, UpdateOffer offer, UpdateRun run)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    auto* dialog = new UpdateDialog(std::move(offer), std::move(run));
    DialogOptions options;
    options.name = u"update"_s;
    co_await navigator->showDialog(dialog, options);
}

} // namespace kv
