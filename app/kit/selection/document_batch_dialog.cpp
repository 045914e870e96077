/*
 * Shows one batch from its creation to its delivered file, in a dialog whose look is worked out
 * afresh from the run's state. Each change signal leads to refresh(), which reduces run and dialog
 * to one of four states and shows, hides or enables every row and button to match. Readiness
 * starts the delivery by itself; the buttons can repeat it, or save a print file instead. The
 * dialog owns the run and stops it when destroyed, unless the run was moved to the background work
 * first. Coroutines check a QPointer to the dialog after waiting, because it may have closed
 * meanwhile.
 */
#include "kit/selection/document_batch_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "kit/controls/buttons.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/spinner.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "kit/platform/print_pdf.h"
#include "kit/selection/batch_background.h"
#include "l10n/strings.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/file_saver.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kBatchBodyWidth = 460;
constexpr int kBatchSkippedMaxHeight = 180;
constexpr int kBatchRingSize = 18;

// Plain text is forced because these labels also show error texts, row labels and skip reasons
// that come in at run time; with Qt's automatic detection, markup in them would be rendered
// instead of shown.
QLabel* batchLabel(QWidget* parent, const char* name, const QFont& font)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    return label;
}

// QColor::name() gives the #rrggbb form, so an alpha part of the colour is dropped here.
void batchColour(QLabel* label, const QColor& colour) { label->setStyleSheet(u"color: %1;"_s.arg(colour.name())); }

// As tall as its lines, up to the cap; then it scrolls.
class BatchSkippedScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // With no frame, a list 100 pixels high gives a hint of 100, and one 400 high gives 180, the
    // rest being reached by scrolling. Without a widget the height is the frame alone.
    QSize sizeHint() const override
    {
        const int listHeight = widget() ? widget()->sizeHint().height() : 0;
        return {QScrollArea::sizeHint().width(), std::min(kBatchSkippedMaxHeight, listHeight + 2 * frameWidth())};
    }
    // The height repeats the size hint so that a tight layout does not squeeze the list below it;
    // the width may shrink to nothing.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
};

// Starts in the progress state, as no record exists yet, and sends nothing until start() is
// called. The run is null after a move to the background, which is why the destructor and the
// button handlers test it.
class DocumentBatchDialog : public AlertDialog {
public:
    explicit DocumentBatchDialog(DocumentBatchDialogSetup setup)
        : m_setup(std::move(setup)),
          m_run(std::make_unique<DocumentBatchRun>(m_setup.backend, m_setup.action, m_setup.items))
    {
        setObjectName(u"DocumentBatchDialog"_s);
        // A neutral dialog: gathering files is no danger, and an error icon over a batch that
        // runs well would alarm for nothing.
        setTone(DialogTone::neutral);
        setIcon(makeIcon(print() ? u"print" : u"folder_zip", PaletteRole::accent));
        setTitle(Strings::of(print() ? u"batch.title_print"_s : u"batch.title_zip"_s));
        buildBody();
        buildActions();
        connect(m_run.get(), &DocumentBatchRun::changed, this, [this] { refresh(); });
        connect(m_run.get(), &DocumentBatchRun::becameReady, this, [this] { onReady(); });
        refresh();
    }

    ~DocumentBatchDialog() override
    {
        // A batch not sent to the background ends with its dialog.
        if (m_run)
            m_run->stop();
    }

    void start() { m_run->start(); }

private:
    bool print() const { return m_setup.action == u"print"_s; }

    // Creates every row for every state once; refresh() later changes just visibility and content.
    // The order of the addWidget calls is the order on screen.
    void buildBody()
    {
        auto* body = new QWidget;
        body->setObjectName(u"batch-body"_s);
        body->setFixedWidth(kBatchBodyWidth);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        const Palette& palette = ThemeHub::instance().palette();

        m_errorText = batchLabel(body, "batch-error", TextStyles::bodyMedium());
        batchColour(m_errorText, palette.error());
        column->addWidget(m_errorText);

        m_statusText = batchLabel(body, "batch-status", TextStyles::bodyMedium());
        column->addWidget(m_statusText);
        m_bar = new QProgressBar(body);
        m_bar->setObjectName(u"batch-progress"_s);
        m_bar->setTextVisible(false);
        m_bar->setFixedHeight(6);
        column->addWidget(m_bar);
        m_hint = batchLabel(body, "batch-hint", TextStyles::bodySmall());
        batchColour(m_hint, palette.inkMuted());
        m_hint->setText(Strings::of(u"batch.keep_working_hint"_s));
        column->addWidget(m_hint);

        m_readyRow = new QWidget(body);
        auto* row = new QHBoxLayout(m_readyRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        // Spinner and check mark share one place and one size: refresh() shows the spinner during
        // a delivery and the check mark otherwise, so the summary beside them does not shift.
        m_ring = new Spinner(kBatchRingSize, m_readyRow);
        m_ring->setObjectName(u"batch-delivering"_s);
        m_check = new QLabel(m_readyRow);
        m_check->setObjectName(u"batch-check"_s);
        setIconPixmap(m_check, u"check_circle", PaletteRole::success, kBatchRingSize);
        QFont summaryFont = TextStyles::bodyMedium();
        summaryFont.setWeight(QFont::DemiBold);
        m_summary = batchLabel(m_readyRow, "batch-summary", summaryFont);
        row->addWidget(m_ring);
        row->addWidget(m_check);
        row->addWidget(m_summary, 1);
        column->addWidget(m_readyRow);
        m_printHint = batchLabel(body, "batch-print-hint", TextStyles::bodySmall());
        batchColour(m_printHint, palette.inkMuted());
        m_printHint->setText(Strings::of(u"batch.print_hint"_s));
        column->addWidget(m_printHint);

        QFont skippedFont = TextStyles::bodyMedium();
        skippedFont.setWeight(QFont::DemiBold);
        m_skippedTitle = batchLabel(body, "batch-skipped", skippedFont);
        batchColour(m_skippedTitle, palette.warning());
        column->addWidget(m_skippedTitle);
        // Created without a parent because setWidget() below hands it to the scroll area, which
        // then owns it.
        m_skippedList = new QWidget;
        m_skippedList->setObjectName(u"batch-skipped-list"_s);
        m_skippedList->setAutoFillBackground(false);
        auto* lines = new QVBoxLayout(m_skippedList);
        // The right margin keeps the lines a little away from the vertical scroll bar.
        lines->setContentsMargins(0, 0, 8, 0);
        lines->setSpacing(2);
        m_skippedScroll = new BatchSkippedScroll(body);
        m_skippedScroll->setWidgetResizable(true);
        m_skippedScroll->setFrameShape(QFrame::NoFrame);
        m_skippedScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_skippedScroll->viewport()->setAutoFillBackground(false);
        m_skippedScroll->setWidget(m_skippedList);
        column->addWidget(m_skippedScroll);

        m_failedText = batchLabel(body, "batch-failed", TextStyles::bodyMedium());
        batchColour(m_failedText, palette.error());
        column->addWidget(m_failedText);
        setContent(body);
    }

    // All five buttons exist from the start, and refresh() picks those that fit the state: Cancel
    // and "keep working" during progress, Close in the other three states, and the delivery
    // buttons when ready.
    void buildActions()
    {
        m_cancel = makeButton(u"batch-cancel"_s, ButtonVariant::Text);
        m_cancel->setText(Strings::of(u"common.cancel"_s));
        connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
        m_keep = makeButton(u"batch-background"_s, ButtonVariant::Filled);
        m_keep->setText(Strings::of(u"batch.keep_working"_s));
        connect(m_keep, &QPushButton::clicked, this, [this] { keepWorking(); });
        m_savePdf = makeButton(u"batch-save-pdf"_s, ButtonVariant::Text);
        m_savePdf->setText(Strings::of(u"batch.save_pdf"_s));
        connect(m_savePdf, &QPushButton::clicked, this,
                [this] { launch(savePdfInstead(), u"document batch: save"_s); });
        m_again = makeButton(u"batch-again"_s, ButtonVariant::Outlined);
        m_again->setText(Strings::of(print() ? u"batch.print_again"_s : u"batch.download_again"_s));
        m_again->setIcon(makeIcon(print() ? u"print" : u"download", PaletteRole::accent));
        connect(m_again, &QPushButton::clicked, this, [this] { launch(deliver(), u"document batch: deliver"_s); });
        m_close = makeButton(u"batch-close"_s, ButtonVariant::Filled);
        m_close->setText(Strings::of(u"common.close"_s));
        connect(m_close, &QPushButton::clicked, this, [this] { finish(QVariant()); });
        for (QPushButton* b : {m_cancel, m_keep, m_savePdf, m_again, m_close})
            addAction(b);
    }

    enum class Shown { error, progress, ready, failed };

    // The order of the tests sets the priority. An error, whether from a delivery or from the run,
    // wins even over a ready record; a missing record counts as progress; a record that is neither
    // in progress nor ready is a failed batch. Ready and failed are thus returned only when a
    // record exists, and refresh() relies on that when it reads the record.
    Shown shown() const
    {
        if (m_error || m_run->error())
            return Shown::error;
        const auto& record = m_run->record();
        if (!record || record->inProgress())
            return Shown::progress;
        return record->ready() ? Shown::ready : Shown::failed;
    }

    // Can be called any number of times: it derives everything from the current state, and the two
    // parts that must happen once per change, filling the skipped list and tracing, keep their own
    // memory.
    void refresh()
    {
        const Shown state = shown();
        const auto& record = m_run->record();
        m_errorText->setVisible(state == Shown::error);
        // A delivery error held by the dialog goes before the run's own error.
        if (state == Shown::error)
            m_errorText->setText(m_error.value_or(m_run->error().value_or(QString())));

        const bool progress = state == Shown::progress;
        m_statusText->setVisible(progress);
        m_bar->setVisible(progress);
        m_hint->setVisible(progress);
        if (progress) {
            // A missing record reads as queued too, so the text makes sense before the first
            // answer.
            const bool queued = !record || record->status == u"queued"_s;
            m_statusText->setText(
                queued ? Strings::of(u"batch.queued"_s)
                       : Strings::of(u"batch.progress"_s, {{u"done"_s, QString::number(record->done)},
                                                           {u"total"_s, QString::number(record->total)}}));
            const std::optional<double> value = record ? record->progress() : std::nullopt;
            if (value) {
                // The bar counts in thousandths to move smoothly: a progress of 0.425 becomes 425
                // of 1000.
                m_bar->setRange(0, 1000);
                m_bar->setValue(static_cast<int>(*value * 1000));
            } else {
                m_bar->setRange(0, 0); // moves without a value
            }
        }

        const bool ready = state == Shown::ready;
        m_readyRow->setVisible(ready);
        // The hint goes as soon as a delivery starts and does not come back after it.
        m_printHint->setVisible(ready && print() && !m_delivered && !m_delivering);
        m_ring->setVisible(ready && m_delivering);
        m_check->setVisible(ready && !m_delivering);
        if (ready) {
            m_summary->setText(
                print() ? Strings::of(u"batch.summary_print"_s, {{u"n"_s, QString::number(record->added)},
                                                                 {u"pages"_s, QString::number(record->pages)}})
                        : Strings::of(u"batch.summary_zip"_s, {{u"n"_s, QString::number(record->added)},
                                                               {u"size"_s, batchMegabytes(record->fileSize)}}));
        }
        // Passing 0 outside the ready state hides the title and the list there.
        refreshSkipped(ready ? record->skippedCount : 0);

        m_failedText->setVisible(state == Shown::failed);
        if (state == Shown::failed)
            m_failedText->setText(DocumentBatchRun::failedText(*record));

        m_cancel->setVisible(progress);
        m_keep->setVisible(progress);
        // Stays disabled until the first record arrives, matching the check in keepWorking(),
        // which refuses a batch without one.
        m_keep->setEnabled(progress && record.has_value());
        // Offered only for a print batch whose bytes the run already holds, the same condition
        // savePdfInstead() tests.
        m_savePdf->setVisible(ready && print() && m_run->hasBytes());
        m_savePdf->setEnabled(!m_delivering);
        m_again->setVisible(ready);
        m_again->setEnabled(!m_delivering);
        m_close->setVisible(!progress);
        m_close->setEnabled(!m_delivering);
        // What the user sees, once per change, for end-to-end runs that follow the screen.
        const QString trace = progress
                                  ? (record ? u"progress %1/%2"_s.arg(record->done).arg(record->total) : u"creating"_s)
                              : ready                  ? (m_delivering ? u"delivering"_s : u"ready"_s)
                              : state == Shown::failed ? u"failed"_s
                                                       : u"error"_s;
        if (trace != m_trace) {
            m_trace = trace;
            qCDebug(lcUi).noquote() << u"batch dialog: %1"_s.arg(trace);
        }
        placeAgain();
    }

    void refreshSkipped(std::int64_t count)
    {
        m_skippedTitle->setVisible(count > 0);
        // The count is tested first: it is above zero only in the ready state, where the record
        // exists. The list can be empty although the count is not, and then the title stands
        // alone.
        m_skippedScroll->setVisible(count > 0 && !m_run->record()->skipped.isEmpty());
        if (count <= 0 || m_skippedFilled)
            return;
        // refresh() comes here again on later changes, such as the start and end of a delivery;
        // without this flag each pass would append the same lines again.
        m_skippedFilled = true;
        m_skippedTitle->setText(Strings::of(u"batch.skipped"_s, {{u"n"_s, QString::number(count)}}));
        auto* lines = static_cast<QVBoxLayout*>(m_skippedList->layout());
        for (const BatchSkip& skip : m_run->record()->skipped) {
            const QString key = u"batch.reason."_s + skip.reason;
            const QString reason = Strings::of(key);
            auto* line = batchLabel(m_skippedList, "batch-skipped-line", TextStyles::bodySmall());
            // A key without a translation is recognised by coming back unchanged. A reason
            // "locked" with no text would return "batch.reason.locked", and the line then shows
            // plain "locked".
            line->setText(skip.label + u" · "_s + (reason == key ? skip.reason : reason));
            lines->addWidget(line);
            // The list is already on screen: a line added now would otherwise stay hidden.
            line->show();
        }
        // The scroll area measures its list: lines added after the first layout must be seen.
        m_skippedList->adjustSize();
        // The list has grown since its first layout, so the height is fixed anew from its present
        // size, under the same cap as the size hint.
        m_skippedScroll->setFixedHeight(std::min(kBatchSkippedMaxHeight, m_skippedList->sizeHint().height()));
    }

    void onReady()
    {
        // The owner's callback runs before the delivery starts, so it does not depend on the file
        // being printed or saved successfully.
        if (m_setup.onReady)
            m_setup.onReady();
        launch(deliver(), u"document batch: deliver"_s);
    }

    // Runs once by itself when the batch is ready and again for each click on the repeat button.
    // The flag is set before the first co_await, so a second call during a delivery returns at
    // once.
    QCoro::Task<void> deliver()
    {
        if (m_delivering || !m_run)
            co_return;
        m_delivering = true;
        refresh();
        QPointer<DocumentBatchDialog> self(this);
        QPointer<DocumentBatchRun> run(m_run.get());
        // Kept apart from the dialog: a print goes on when the dialog closes during the download.
        auto printer = m_setup.backend.print;
        const QString name = m_run->fileName();
        const bool printing = print();
        FileSaver* saver = m_setup.saver ? m_setup.saver : &FileSaver::instance();
        // The failure is kept in a local because the dialog may be gone when the exception is
        // caught; it reaches m_error only after the check below.
        std::optional<QString> failure;
        try {
            QByteArray bytes = co_await m_run->fileBytes();
            if (printing) {
                // Printing uses locals alone and so does not ask whether the dialog still exists.
                // Saving does, since its feedback is shown on the dialog.
                if (printer)
                    co_await printer(name, bytes);
            } else if (self && run) {
                co_await saveFileWithFeedback(this, name, bytes, *saver);
            }
        } catch (...) {
            failure = describeSaveError(std::current_exception());
        }
        if (!self)
            co_return;
        m_delivered = true;
        m_delivering = false;
        // Setting the error makes shown() leave the ready state, so the delivery buttons disappear
        // and Close remains.
        if (failure)
            m_error = failure;
        refresh();
    }

    QCoro::Task<void> savePdfInstead()
    {
        if (!m_run || !m_run->hasBytes() || m_delivering)
            co_return;
        QPointer<DocumentBatchDialog> self(this);
        const QString name = m_run->fileName();
        FileSaver* saver = m_setup.saver ? m_setup.saver : &FileSaver::instance();
        QByteArray bytes = co_await m_run->fileBytes();
        if (!self)
            co_return;
        co_await saveFileWithFeedback(this, name, bytes, *saver);
    }

    // Tells the run to cancel before the dialog closes. The run stays owned here, so the
    // destructor still stops it afterwards.
    void cancel()
    {
        if (!m_run)
            return;
        m_run->cancel();
        finish(QVariant());
    }

    void keepWorking()
    {
        if (!m_run || !m_run->record() || !m_setup.background)
            return;
        QWidget* host = window();
        // The navigator's window is preferred as host because the message has to appear after this
        // dialog has closed.
        if (Navigator* nav = Navigator::of(this))
            host = nav->window();
        // The dialog's handlers use m_run, which is empty after the move below, so they must be
        // cut off first. Only connections to this dialog are removed.
        disconnect(m_run.get(), nullptr, this, nullptr);
        // The caller's selection is still cleared once the batch is ready.
        if (m_setup.onReady)
            connect(m_run.get(), &DocumentBatchRun::becameReady, m_run.get(), m_setup.onReady);
        keepBatchInBackground(*m_setup.background, std::move(m_run), host, m_setup.userId, m_setup.saver);
        m_run.reset();
        finish(QVariant());
    }

    // Must stay declared before m_run: members are initialised in this order, and the run is built
    // from the backend, action and items stored here.
    DocumentBatchDialogSetup m_setup;
    std::unique_ptr<DocumentBatchRun> m_run;
    std::optional<QString> m_error;
    bool m_delivering = false;
    bool m_delivered = false;
    bool m_skippedFilled = false;
    QString m_trace;

    QLabel* m_errorText = nullptr;
    QLabel* m_statusText = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_hint = nullptr;
    QWidget* m_readyRow = nullptr;
    Spinner* m_ring = nullptr;
    QLabel* m_check = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_printHint = nullptr;
    QLabel* m_skippedTitle = nullptr;
    QScrollArea* m_skippedScroll = nullptr;
    QWidget* m_skippedList = nullptr;
    QLabel* m_failedText = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_keep = nullptr;
    QPushButton* m_savePdf = nullptr;
    QPushButton* m_again = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace

// Without a navigator around the context nothing is created, so no batch starts and onReady never
// runs.
QCoro::Task<void> showDocumentBatchDialog(QWidget* context, DocumentBatchDialogSetup setup)
{
    Navigator* nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        co_return;
    auto* dialog = new DocumentBatchDialog(std::move(setup));
    DialogOptions options;
    options.name = u"DocumentBatchDialog"_s;
    // A click beside the dialog must not close it, because closing it also stops a batch that was
    // not sent to the background.
    options.barrierDismissible = false;
    // Started once the dialog is on screen, so its first answer has a view to show in.
    QMetaObject::invokeMethod(
        dialog, [dialog] { dialog->start(); }, Qt::QueuedConnection);
    const auto closed = co_await nav->showDialog(dialog, options);
    (void)closed;
}

} // namespace kv
