// The imports waiting for validation in the documents tab: their list, and the doors of a row
// (review, comparison with the duplicates, deletion, the review a panel link asks for).
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "features/documents/logic/document_details_rules.h"
#include "features/documents/logic/documents_state.h"
#include "features/documents/logic/duplicate_labels.h"
#include "features/documents/logic/import_review_entry.h"
#include "features/documents/logic/imports_to_validate.h"
#include "features/documents/ui/document_row_parts.h"
#include "features/documents/ui/documents_metrics.h"
#include "features/documents/ui/documents_neighbours.h"
#include "features/documents/ui/duplicate_resolver.h"
#include "features/documents/ui/duplicate_visuals.h"
#include "kit/controls/buttons.h"
#include "kit/controls/import_kind_tile.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/live_results.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/press_tracker.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/grid/data_grid.h"
#include "kit/icons/icon.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "kit/selection/selection_check.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/document_imports.h"
#include "session/session.h"
#include "shell/feature_registry.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/doc_selection.h"
#include "util/formats.h"
#include "util/screen_action.h"

namespace kv {

using namespace Qt::StringLiterals;
namespace dm = docs_metrics;

namespace {

// Shows the pending imports as a card of rows or as a data grid, and runs what a row can start:
// review, comparison with duplicates, deletion. A LiveResults builds the view from the pending
// query's answer and records what is shown in DocumentsState, which also holds the cursor, the
// selection and the mark of a review being opened. openImport leads to the resolver or to the
// review, and the resolver may itself lead on to the review. Their outcomes meet in
// applyPendingOutcome, which runs the queries again. These flows can outlast the row that started
// them, so they work on copies and on a guarded host widget.
constexpr std::chrono::seconds kPendingSnackTime{4};
// A failed deletion stays twice as long as the other messages, 8 seconds against 4, because its
// text comes from the action's result and takes longer to read.
constexpr std::chrono::seconds kPendingFailureTime{8};
const QColor kPendingWarningColour = toneColour(Tone::amber);

// Does nothing without a context, so a caller can pass on a guarded widget without testing it
// first.
void pendingSnack(QWidget* context, const QString& text, const QColor& colour,
                  std::chrono::milliseconds time = kPendingSnackTime)
{
    if (context)
        MessageBar::show(context, text, colour, time);
}

// Looks through the filtered rows first, then through the query's whole answer, so an import that
// the filter or the search has just hidden is still found by a button that holds its id. The
// result is a copy, which a reload of either list cannot pull away from a waiting coroutine. It is
// empty when the id is in neither list.
std::optional<DocumentImport> pendingRowCopy(DocumentsState& state, std::int64_t importId)
{
    // Covers the usual case, since a pressed row was built from this list.
    for (const auto& imp : state.visibleImports())
        if (imp.id == importId)
            return imp;
    if (const auto& value = state.pendingQuery().value())
        for (const auto& imp : *value)
            if (imp.id == importId)
                return imp;
    return std::nullopt;
}

// Declared ahead because comparePendingImport goes on to the review and stands before its
// definition. `dismissed` lists the candidates the user ruled out in the resolver, and `force` is
// true only when the user chose there to create the document anyway; the other callers pass an
// empty list and false.
QCoro::Task<void> reviewPendingImport(QPointer<QWidget> context, DocumentsState* state, DocumentImport row,
                                      std::vector<DuplicateCandidate> dismissed, bool force);

// The import as the service has it now, for the upload row; a failure leaves the row as it is.
QCoro::Task<void> refreshUploadRow(QPointer<QObject> alive, DocumentsState* state, std::int64_t importId)
{
    std::optional<DocumentImport> fresh;
    try {
        // The answer lands in a local first and reaches `fresh` only when the call succeeded.
        // `state` is used here before the coroutine waits; afterwards `alive` is what tells
        // whether it still exists.
        DocumentImport got = co_await state->api().documentImports().documentImport(state->token(), importId);
        fresh = std::move(got);
    } catch (const std::exception&) {
    }
    // Both conditions matter: the tab may have closed during the call, and a failed call leaves
    // `fresh` empty.
    if (alive && fresh)
        state->replaceUploadRow(*fresh);
}

// What the tab says and reloads once a review or the resolver ended with an outcome; the
// upload rows of the tab learn what became of the import.
void applyPendingOutcome(QWidget* context, DocumentsState& state, std::int64_t importId,
                         const ImportReviewOutcome& outcome)
{
    // afterReview turns the outcome into decisions (kind, message, what to reload), and the rest
    // of this function carries them out without judging the outcome again.
    const pendingimports::AfterReview after = pendingimports::afterReview(importId, outcome);
    using Kind = pendingimports::AfterReview::Kind;
    // Takes the import from the first part of the outcome that has one: the validation, then the
    // merge, then a plain save. It stays empty when none is set, as after a deletion.
    const std::optional<DocumentImport> returned = outcome.validated ? std::optional(outcome.validated->import)
                                                   : outcome.merged  ? outcome.merged->import
                                                                     : outcome.saved;
    // The order decides. A deleted import has no row left to update, so it comes first. A refetch
    // goes before the returned copy, which is then not used at all. When there is neither a
    // refetch nor a copy, the upload row stays as it was.
    if (after.kind == Kind::deleted)
        state.forgetUploadRow(importId);
    else if (after.refetchImport)
        launch(refreshUploadRow(QPointer<QObject>(&state), &state, importId), u"documents: upload row"_s);
    else if (returned)
        state.replaceUploadRow(*returned);
    // The reference is passed to the message only when there is one, for instance that of the
    // document a validation made.
    StringArgs args;
    if (after.ref)
        args.push_back({u"ref"_s, *after.ref});
    // A success takes the saved colour, other endings the neutral one; an outcome that arrives
    // here is not shown as an error.
    pendingSnack(context, Strings::of(after.messageKey, args), after.success ? kSavedBarColour : kNeutralBarColour);
    // A push that failed is told on top of the main message, because the review itself went
    // through. An empty text means a failure without details and gives the general wording; a
    // missing text means there is nothing to tell.
    if (after.pushFailedText)
        pendingSnack(context,
                     after.pushFailedText->isEmpty() ? Strings::of(u"imports.brevalund_push_failed"_s)
                                                     : *after.pushFailedText,
                     kPendingWarningColour);
    qCDebug(lcUi).noquote() << "documents import outcome" << importId << after.messageKey;
    // A validation may have made a third party.
    if (after.kind == Kind::validated)
        state.reloadThirdParties();
    // The documents page runs again when a document came of it; the imports always, last.
    if (after.reloadDocuments)
        state.documentsQuery().run();
    // Runs after the upload rows and the other queries have been dealt with. Its answer rebuilds
    // the list, so the widget that started the flow may be gone soon after.
    state.pendingQuery().run();
}

// Shows the resolver, then follows the one way it ended: merged, deleted, create anyway, or an
// import with updated duplicates. A merge and a deletion are final and go to applyPendingOutcome;
// the two others continue into the review, which reports its own outcome.
QCoro::Task<void> comparePendingImport(QPointer<QWidget> context, DocumentsState* state, DocumentImport row)
{
    if (!context)
        co_return;
    ApiClient& api = state->api();
    // The resolver can stay open for a long time, during which the list may be rebuilt or the tab
    // closed. `row` is held by value for that reason, and `context` is tested again after the
    // wait.
    std::optional<DuplicateResolution> resolution = co_await showDuplicateResolver(context, api, state->company(), row);
    if (!context || !resolution)
        co_return;
    // The first match wins, so a merge result counts before the other fields. A resolution with
    // none of them set ends here without a message or a reload.
    if (resolution->result) {
        ImportReviewOutcome outcome;
        outcome.merged = resolution->result;
        applyPendingOutcome(context, *state, row.id, outcome);
    } else if (resolution->deleted) {
        ImportReviewOutcome outcome;
        outcome.deleted = true;
        applyPendingOutcome(context, *state, row.id, outcome);
    } else if (resolution->createAnyway) {
        // The user has seen the duplicates and wants a document all the same: `force` carries that
        // decision to the review, with no candidate listed as dismissed.
        co_await reviewPendingImport(context, state, row, {}, true);
    } else if (resolution->updatedImport) {
        // Compares the import as it was before the resolver with the one that came back, to learn
        // which candidates were dismissed there. The list has to be taken from `row` and the
        // updated import together, before the review fetches its own copy.
        std::vector<DuplicateCandidate> dismissed = pendingimports::dismissedBetween(row, *resolution->updatedImport);
        co_await reviewPendingImport(context, state, *resolution->updatedImport, std::move(dismissed), false);
    }
}

// Fetches the import afresh, hands it to the registered review with the accounts, VAT codes and
// third parties the state holds, and applies the outcome. The review is looked up in the feature
// registry, so this code does not depend on the screen itself.
QCoro::Task<void> reviewPendingImport(QPointer<QWidget> context, DocumentsState* state, DocumentImport row,
                                      std::vector<DuplicateCandidate> dismissed, bool force)
{
    // One review opens at a time: a second press while one is being opened does nothing.
    if (!context || state->openingImportId())
        co_return;
    const ImportReview* review = FeatureRegistry::find<ImportReview>(context);
    // Copied out so that an absent feature and a feature without a door are handled by the same
    // test below. That test comes before the opening mark is set, so the placeholder leaves no
    // button showing a ring.
    const auto door = review ? review->review : nullptr;
    if (!door) {
        openNeighbourPlaceholder(context, u"import_review"_s);
        co_return;
    }
    // The row's button and the grid's action compare this id with their own import, so the ring
    // and the missing trigger appear for this import alone. It also makes the test at the top turn
    // away a second press.
    state->setOpeningImportId(row.id);
    ApiClient& api = state->api();
    // Starts from the row's copy and replaces it only after a successful fetch, so `imp` is
    // complete on both paths.
    DocumentImport imp = row;
    try {
        DocumentImport fresh = co_await api.documentImports().documentImport(state->token(), row.id);
        imp = std::move(fresh);
    } catch (const std::exception&) {
        // The row's copy stands in for a failed fetch.
    }
    // The candidates ruled out in the resolver are taken out of whichever copy is used, fetched or
    // not. Without this the review could list a duplicate the user has just dismissed.
    for (const auto& candidate : dismissed)
        imp = imp.withoutDuplicate(candidate);
    if (!context)
        co_return;
    // The mark is lifted before the door is awaited: it covers the fetch and not the time the user
    // spends in the review.
    state->setOpeningImportId(std::nullopt);
    ImportReview::Args args;
    args.company = state->company();
    args.imp = std::move(imp);
    args.accounts = state->accounts().accounts();
    args.vatCodes = state->vatCodes();
    args.thirdParties = state->thirdParties();
    args.dismissed = std::move(dismissed);
    args.force = force;
    const std::int64_t id = row.id;
    // An empty outcome means the review ended with nothing to report, so there is no message and
    // no reload.
    std::optional<ImportReviewOutcome> outcome = co_await door(context.data(), api, std::move(args));
    if (!context || !outcome)
        co_return;
    applyPendingOutcome(context, *state, id, *outcome);
}

// Asks first, then deletes through runAction, which gives the failure back as a result with a
// message. Without a Navigator there is nowhere to ask, so nothing is deleted.
QCoro::Task<void> deletePendingImport(QPointer<QWidget> context, DocumentsState* state, DocumentImport row)
{
    Navigator* nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        co_return;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"deleteImportConfirm"_s);
    dialog->setTone(DialogTone::danger);
    dialog->setIcon(makeIcon(u"delete_outline", PaletteRole::error));
    dialog->setTitle(Strings::of(u"imports.delete"_s));
    // The file's name is the body of the question, so the user sees which import is about to go.
    dialog->setContentText(row.originalName);
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, false);
    dialog->addAnswer(Strings::of(u"common.delete"_s), u"delete"_s, true, true);
    DialogOptions options;
    options.name = u"deleteImportConfirm"_s;
    const std::optional<QVariant> answer = co_await nav->showDialog(dialog, options);
    // Deletes on a boolean true and nothing else. A dialog closed without an answer gives an empty
    // optional, and it ends here just as Cancel does.
    if (!context || !(answer && answer->typeId() == QMetaType::Bool && answer->toBool()))
        co_return;
    const DossierToken token = state->token();
    // The lambda refers to `token` and `row` in this coroutine's frame. That holds because the
    // frame stays alive while runAction is awaited below; a step that was launched and left to
    // itself would need copies.
    ActionStep step = [&]() -> QCoro::Task<void> {
        co_await state->api().documentImports().deleteDocumentImport(token, row.id);
    };
    const ActionResult outcome = co_await runAction(context, nullptr, std::move(step));
    if (!context)
        co_return;
    if (!outcome.done()) {
        pendingSnack(context, outcome.message, kErrorBarColour, kPendingFailureTime);
        // The import may be gone already: the list says, rather than offering it again.
        if (outcome.unsure())
            state->pendingQuery().run();
        co_return;
    }
    qCDebug(lcUi).noquote() << "documents import deleted" << row.id;
    // The deleted row leaves the screen with the new answer; it is not taken out of the list by
    // hand.
    state->pendingQuery().run();
}

// The zone decides which calendar day the import falls on: 23:30 UTC is already the next day in a
// zone one hour ahead. An import without a day gives an empty text.
QString pendingDateText(const DocumentImport& imp, const QString& zone)
{
    const std::optional<QDate> day = pendingimports::dayOf(imp, zone);
    return day ? dateFormat().format(*day) : QString();
}

// Empty both without an extraction and when the extraction found no number; callers cannot tell
// the two apart. pendingParty works the same way.
QString pendingNumber(const DocumentImport& imp)
{
    return imp.extracted ? imp.extracted->number.value_or(QString()) : QString();
}

QString pendingParty(const DocumentImport& imp)
{
    return imp.extracted ? imp.extracted->counterparty.name.value_or(QString()) : QString();
}

// Empty without an extraction; an extraction without a gross reads as zero.
QString pendingGross(const DocumentImport& imp)
{
    return imp.extracted ? docdetails::AmountFormat::current()(imp.extracted->totals.gross) : QString();
}

// A lookup that returns its own key is taken as a missing translation, and the raw status is
// shown. For a status \"queued\" without a text, the lookup gives back \"imports.status.queued\"
// and the badge reads \"queued\".
QString pendingStatusText(const DocumentImport& imp)
{
    const QString key = u"imports.status."_s + imp.status;
    const QString text = Strings::of(key);
    return text == key ? imp.status : text;
}

// Names the best candidate only, even when the import has several. Without a candidate the text is
// empty.
QString pendingDuplicateTip(const DocumentImport& imp)
{
    const std::optional<DuplicateCandidate> best = imp.bestDuplicate();
    return best ? Strings::of(u"imports.duplicate_of"_s, {{u"name"_s, describeDuplicate(*best)}}) : QString();
}

// The badge of a blocking duplicate's level; a click compares the import with its duplicates.
class PendingDuplicateBadge : public StatusBadge {
public:
    PendingDuplicateBadge(const QString& label, std::function<void()> compare, QWidget* parent)
        : StatusBadge(label, PaletteRole::warning, makeIcon(u"difference", PaletteRole::warning), false, parent),
          m_compare(std::move(compare))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The release has to fall inside the badge, so a press can be called off by dragging away.
        // Nothing of the badge is touched after the callback, since the comparison can end in a
        // rebuilt list.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_compare) {
            e->accept();
            m_compare();
            return;
        }
        StatusBadge::mouseReleaseEvent(e);
    }
    // Accepting the press keeps it from reaching the row underneath, which would take it as its
    // own click or long press. It also makes Qt send the matching release to the badge.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }

private:
    std::function<void()> m_compare;
};

// A row of the list: a click goes to the selection first, then opens the import; a long press
// without moving starts selecting with this row. The row under the keyboard cursor is tinted.
class PendingRowLine : public QWidget {
public:
    // `highlight` says whether the row follows the keyboard cursor: pendingRow passes true,
    // phonePendingRow false. `index` is the position in the visible imports, which is what the
    // state's cursor counts in. The id and the duplicate flag are copied out, so the row keeps no
    // reference to `imp`.
    PendingRowLine(DocumentsState& state, QPointer<QWidget> host, const DocumentImport& imp, int index, bool highlight,
                   QWidget* parent)
        : QWidget(parent), m_state(state), m_host(std::move(host)), m_id(imp.id), m_index(index),
          m_duplicate(pendingimports::opensResolver(imp)), m_highlight(highlight)
    {
        setObjectName(u"pendingImport-"_s + QString::number(imp.id));
        setAttribute(Qt::WA_Hover);
        m_press.setHoldAction([this] { m_state.selection().enter(pendingimports::importKey(m_id)); });
        if (m_highlight)
            connect(&m_state, &DocumentsState::changed, this, [this] {
                // The state's signal covers much more than the cursor, so the row repaints only
                // when its own highlight flips. Moving the cursor from row 2 to row 3 repaints
                // these two and no others.
                const bool current = m_state.cursor() == m_index;
                if (current != m_current) {
                    m_current = current;
                    update();
                }
            });
        // Set once by hand, because a row built while the cursor already stands on it gets no
        // signal to say so.
        m_current = m_highlight && m_state.cursor() == m_index;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const Palette& pal = Palette::current();
        // The two tints add up: a row that is current and under the mouse gets the accent at 8
        // percent and then the ink at 3 percent on top.
        if (m_current)
            p.fillRect(rect(), kit::withAlpha(pal.accent(), 0.08));
        if (underMouse())
            p.fillRect(rect(), kit::withAlpha(pal.ink(), 0.03));
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // A press the tracker turns down goes to the base class, which leaves it unaccepted, so
        // the parent gets a chance at it.
        if (!m_press.press(e))
            return QWidget::mousePressEvent(e);
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override { m_press.move(e); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The tracker says whether the press ended as a click; otherwise the release is used up
        // here and opens nothing.
        const bool click = m_press.release(e);
        e->accept();
        if (!click)
            return;
        // The selection may rebuild nothing, but the review's outcome reloads the list: nothing
        // of this row is read after these calls.
        DocumentsState& state = m_state;
        const QPointer<QWidget> host = m_host;
        const std::int64_t id = m_id;
        const bool duplicate = m_duplicate;
        // The selection is asked first, with the modifiers. If it takes the tap, as when rows are
        // being selected, the import does not open.
        if (state.selection().handleRowTap(pendingimports::importKey(id), e->modifiers()))
            return;
        if (host)
            openImport(host, state, id, duplicate);
    }
    void enterEvent(QEnterEvent* e) override
    {
        QWidget::enterEvent(e);
        update();
    }
    void leaveEvent(QEvent* e) override
    {
        QWidget::leaveEvent(e);
        // A pending long press is dropped when the mouse leaves, so selecting does not start from
        // a row the pointer is no longer on.
        m_press.cancelHold();
        update();
    }

private:
    DocumentsState& m_state;
    QPointer<QWidget> m_host;
    std::int64_t m_id;
    int m_index;
    bool m_duplicate;
    bool m_highlight;
    bool m_current = false;
    PressTracker m_press{this};
};

// The row's button: review, or compare a duplicate; a ring while this import's review opens.
QPushButton* pendingOpenButton(DocumentsState& state, QPointer<QWidget> host, const DocumentImport& imp,
                               QWidget* parent)
{
    const bool duplicate = pendingimports::opensResolver(imp);
    auto* open = makeButton(u"openImport"_s, ButtonVariant::Tonal, parent);
    const QString label = Strings::of(duplicate ? u"imports.duplicate.compare"_s : u"imports.review"_s);
    open->setText(label);
    // Pins the width while the label is still there. Once the ring replaces the text, the size
    // hint shrinks, and without this minimum the button would narrow and shift the columns beside
    // it.
    open->setMinimumWidth(open->sizeHint().width());
    auto* ring = new ProgressRing(dm::progressRing, open);
    ring->hide();
    const std::int64_t id = imp.id;
    DocumentsState* statePtr = &state;
    const auto follow = [open, ring, statePtr, id, label] {
        // The state holds an optional id. While no review is being opened it is empty, and an
        // empty optional equals no id.
        const bool opening = statePtr->openingImportId() == id;
        // Off while its review opens, it keeps the keyboard it had: the review shown over the
        // page gives it back when it closes, and the button takes it again if none came.
        setEnabledKeepingFocus(open, !opening);
        open->setText(opening ? QString() : label);
        // Centred on each call, because the layout may have resized the button since the last one.
        // A 120 wide button with a 20 wide ring puts it at 50.
        ring->move((open->width() - ring->width()) / 2, (open->height() - ring->height()) / 2);
        ring->setVisible(opening);
    };
    // Called once before the signal is connected, so a button built during a reload shows the ring
    // at once if its review is being opened.
    follow();
    // The button is the connection's context, so the follower goes away with it and does not touch
    // a deleted button or ring.
    QObject::connect(&state, &DocumentsState::changed, open, follow);
    QObject::connect(open, &QPushButton::clicked, parent, [host, statePtr, id, duplicate] {
        if (host)
            openImport(host, *statePtr, id, duplicate);
    });
    traceDuplicatePlace(open, u"import-open-"_s + QString::number(id));
    return open;
}

QWidget* pendingDuplicateBadge(DocumentsState& state, QPointer<QWidget> host, const DocumentImport& imp,
                               bool withTooltip, QWidget* parent)
{
    // A blocking duplicate without a level is labelled as exact.
    const QString level = imp.effectiveDuplicateLevel().value_or(u"exact"_s);
    DocumentsState* statePtr = &state;
    const std::int64_t id = imp.id;
    auto* badge = new PendingDuplicateBadge(
        Strings::of(u"imports.duplicate.level."_s + level),
        [host, statePtr, id] {
            // Passes true outright, since both row builders add this badge only for an import with
            // a blocking duplicate.
            if (host)
                openImport(host, *statePtr, id, true);
        },
        parent);
    badge->setObjectName(u"pendingDuplicate"_s);
    if (withTooltip)
        badge->setToolTip(pendingDuplicateTip(imp));
    return badge;
}

// The status badge's label and colour, the same in the rows and the grid.
std::pair<QString, PaletteRole> pendingStatusLook(const DocumentImport& imp)
{
    // The first match wins: an error hides a duplicate, and a duplicate hides readiness. Other
    // statuses keep the muted colour.
    PaletteRole colour = PaletteRole::inkMuted;
    if (imp.status == u"error"_s)
        colour = PaletteRole::error;
    else if (imp.hasBlockingDuplicate())
        colour = PaletteRole::warning;
    else if (imp.status == u"ready"_s)
        colour = PaletteRole::success;
    QString label = pendingStatusText(imp);
    // The level still shows when it holds nothing back.
    if (const std::optional<QString> level = imp.effectiveDuplicateLevel(); level && !imp.hasBlockingDuplicate())
        label += u" · "_s + Strings::of(u"imports.duplicate.level."_s + *level);
    return {label, colour};
}

QWidget* pendingStatusBadge(const DocumentImport& imp, QWidget* parent)
{
    const auto [label, colour] = pendingStatusLook(imp);
    auto* badge = new StatusBadge(label, colour, {}, false, parent);
    badge->setObjectName(u"pendingStatus"_s);
    return badge;
}

// Lays out the wide row in fixed and stretched columns. Date, number and gross have fixed widths,
// while party and file share the rest equally, so the columns line up although each row is a
// layout of its own.
QWidget* pendingRow(DocumentsState& state, QPointer<QWidget> host, const DocumentImport& imp, int index,
                    QWidget* parent)
{
    auto* row = new PendingRowLine(state, host, imp, index, true, parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(Spacing::gap(), Spacing::gap() / 2, Spacing::gap(), Spacing::gap() / 2);
    line->setSpacing(Spacing::gap());
    const QString key = pendingimports::importKey(imp.id);
    line->addWidget(new SelectionCheck(state.selection(), key, dm::pendingCheck, row));
    auto* date =
        styledLabel(pendingDateText(imp, Session::zoneOf(state.session())), TextStyles::amount(), {.parent = row});
    date->setFixedWidth(dm::pendingDate);
    line->addWidget(date);
    line->addWidget(new ImportKindTile(imp.kind, dm::pendingTile, row));
    auto* numberLabel = styledLabel(pendingNumber(imp), TextStyles::amount(), {.parent = row});
    setTextTone(numberLabel, TextTone::muted);
    // The number, the party and the file name can be longer than their column, so they are elided
    // and cannot push the row wider.
    elideToWidth(numberLabel);
    numberLabel->setFixedWidth(dm::pendingNumber);
    numberLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    line->addWidget(numberLabel);
    auto* party = styledLabel(pendingParty(imp), TextStyles::bodyMedium(), {.parent = row});
    elideToWidth(party);
    line->addWidget(party, 2);
    auto* file = styledLabel(imp.originalName, TextStyles::bodySmall(), {.parent = row});
    setTextTone(file, TextTone::muted);
    elideToWidth(file);
    line->addWidget(file, 2);
    auto* grossLabel = styledLabel(pendingGross(imp), TextStyles::amount(), {.parent = row});
    grossLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grossLabel->setFixedWidth(dm::pendingGross);
    line->addWidget(grossLabel);
    // The badges and the button sit right-aligned in one box that the list gives the same width
    // on every row, so that the columns before it line up whatever the badges say.
    auto* trail = new QWidget(row);
    trail->setObjectName(u"pendingTrail"_s);
    auto* trailLine = new QHBoxLayout(trail);
    trailLine->setContentsMargins(0, 0, 0, 0);
    trailLine->setSpacing(Spacing::gap());
    trailLine->addStretch(1);
    if (imp.hasBlockingDuplicate())
        trailLine->addWidget(pendingDuplicateBadge(state, host, imp, true, trail));
    trailLine->addWidget(pendingStatusBadge(imp, trail));
    trailLine->addWidget(pendingOpenButton(state, host, imp, trail));
    line->addWidget(trail);
    return row;
}

// The compact row: check, tile, date and gross; the party (else the file); number and file;
// the badges and the button.
QWidget* phonePendingRow(DocumentsState& state, QPointer<QWidget> host, const DocumentImport& imp, int index,
                         QWidget* parent)
{
    // No cursor highlight here, so the row does not listen to the state for it.
    auto* row = new PendingRowLine(state, host, imp, index, false, parent);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(Spacing::gap(), Spacing::gap() / 2, Spacing::gap(), Spacing::gap() / 2);
    column->setSpacing(dm::pendingPhoneLineGap);
    auto* top = new QHBoxLayout;
    top->setSpacing(Spacing::gap());
    top->addWidget(
        new SelectionCheck(state.selection(), pendingimports::importKey(imp.id), dm::pendingPhoneCheck, row));
    top->addWidget(new ImportKindTile(imp.kind, dm::pendingPhoneTile, row));
    auto* date =
        styledLabel(pendingDateText(imp, Session::zoneOf(state.session())), TextStyles::amount(), {.parent = row});
    setTextTone(date, TextTone::muted);
    top->addWidget(date, 1);
    QFont grossFont = TextStyles::amount();
    grossFont.setWeight(QFont::DemiBold);
    auto* gross = styledLabel(pendingGross(imp), grossFont, {.parent = row});
    gross->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    top->addWidget(gross);
    column->addLayout(top);
    const QString party = pendingParty(imp);
    QFont titleFont = TextStyles::bodyMedium();
    titleFont.setWeight(QFont::DemiBold);
    auto* title = styledLabel(party.isEmpty() ? imp.originalName : party, titleFont, {.parent = row});
    elideToWidth(title);
    column->addWidget(title);
    // Without a number the line is the file name alone, with no separator in front. With number
    // 2041 and file scan.pdf it reads \"2041 · scan.pdf\".
    QStringList detail;
    if (const QString number = pendingNumber(imp); !number.isEmpty())
        detail << number;
    detail << imp.originalName;
    auto* sub = styledLabel(detail.join(u" · "_s), TextStyles::bodySmall(), {.parent = row});
    setTextTone(sub, TextTone::muted);
    elideToWidth(sub);
    column->addWidget(sub);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(Spacing::gap());
    // The badge goes without a tooltip in this layout, where the wide row sets one.
    if (imp.hasBlockingDuplicate())
        bottom->addWidget(pendingDuplicateBadge(state, host, imp, false, row));
    bottom->addWidget(pendingStatusBadge(imp, row));
    bottom->addStretch(1);
    bottom->addWidget(pendingOpenButton(state, host, imp, row));
    column->addLayout(bottom);
    return row;
}

// ---- the grid ------------------------------------------------------------------------------

enum PendingGridColumn {
    // These values are column positions and must keep the order in which pendingGridColumns()
    // appends its columns. PendingGridRows switches on them, so a column added or moved in one
    // place only would show another column's data under its heading.
    kPendColDate,
    kPendColKind,
    kPendColNumber,
    kPendColParty,
    kPendColFile,
    kPendColGross,
    kPendColDirection,
    kPendColStatus,
    kPendColDuplicate,
    kPendColEngine,
};

GridColumn pendingGridColumn(const QString& key, const QString& labelKey, GridColumnKind kind, double width)
{
    GridColumn c = GridColumn::titled(key, labelKey, kind, width);
    c.minWidth = dm::pendingGridMinColumn;
    // Totals follow from the kind, so the gross column, the one amount here, is the one that gets
    // a total.
    c.total = kind == GridColumnKind::amount;
    return c;
}

QList<GridColumn> pendingGridColumns()
{
    QList<GridColumn> c;
    c << pendingGridColumn(u"date"_s, u"grid.col.date"_s, GridColumnKind::date, 92);
    c << pendingGridColumn(u"kind"_s, u"grid.col.type"_s, GridColumnKind::text, 64);
    c << pendingGridColumn(u"number"_s, u"grid.col.number"_s, GridColumnKind::text, 110);
    c << pendingGridColumn(u"counterpart"_s, u"grid.col.third_party"_s, GridColumnKind::text, 200);
    c << pendingGridColumn(u"file"_s, u"grid.col.file"_s, GridColumnKind::text, 220);
    c << pendingGridColumn(u"gross"_s, u"grid.col.gross"_s, GridColumnKind::amount, 110);
    c << pendingGridColumn(u"direction"_s, u"grid.col.direction"_s, GridColumnKind::text, 80);
    c << pendingGridColumn(u"status"_s, u"grid.col.status"_s, GridColumnKind::status, 110);
    // The grid's own wording for this column comes from the status texts, unlike the other
    // headings.
    c << pendingGridColumn(u"duplicate"_s, u"imports.status.duplicate"_s, GridColumnKind::boolean, 80);
    c << pendingGridColumn(u"engine"_s, u"grid.col.method"_s, GridColumnKind::text, 90);
    return c;
}

// Serves one answer of the pending query to the grid from its own copy, so a reload does not
// change the data under a grid still on screen. The methods index without a range check: a row
// must be at least 0 and less than count().
class PendingGridRows final : public GridRows {
public:
    PendingGridRows(std::vector<DocumentImport> imports, QString zone)
        : m_imports(std::move(imports)), m_zone(std::move(zone))
    {}

    int count() const override { return int(m_imports.size()); }

    // Gives typed values where the data has a type: a date, a decimal, a boolean. A missing date
    // or gross gives an empty value, so an import without an extraction has no gross here.
    GridValue value(int row, int column) const override
    {
        const DocumentImport& imp = m_imports[std::size_t(row)];
        switch (column) {
        case kPendColDate:
            if (const std::optional<QDate> day = pendingimports::dayOf(imp, m_zone))
                return *day;
            return {};
        case kPendColKind:
            return imp.kind;
        case kPendColNumber:
            return pendingNumber(imp);
        case kPendColParty:
            return pendingParty(imp);
        case kPendColFile:
            return imp.originalName;
        case kPendColGross:
            if (imp.extracted)
                return imp.extracted->totals.gross.toDecimal();
            return {};
        case kPendColDirection:
            if (const std::optional<QString> direction = pendingimports::directionOf(imp))
                return Strings::of(u"grid.direction."_s + *direction);
            return QString();
        case kPendColStatus:
            return imp.status;
        case kPendColDuplicate:
            return imp.hasBlockingDuplicate();
        case kPendColEngine:
            return imp.engine ? pendingimports::engineLabel(*imp.engine) : QString();
        default:
            return {};
        }
    }

    // Overrides the wording for three columns. The kind is blank because paintCell draws a tile
    // there, the status gets its translated text, and the duplicate column is blank unless a
    // duplicate blocks. An empty optional means no override, which differs from an empty string.
    std::optional<QString> text(int row, int column) const override
    {
        const DocumentImport& imp = m_imports[std::size_t(row)];
        switch (column) {
        case kPendColKind:
            return QString();
        case kPendColStatus:
            return pendingStatusText(imp);
        case kPendColDuplicate:
            return imp.hasBlockingDuplicate() ? std::optional<QString>() : QString();
        default:
            return std::nullopt;
        }
    }

    QString key(int row) const override { return pendingimports::importKey(m_imports[std::size_t(row)].id); }

    std::optional<GridRowStyle> style(int row) const override
    {
        const DocumentImport& imp = m_imports[std::size_t(row)];
        const Palette& pal = Palette::current();
        GridRowStyle s;
        // The duplicate comes before the error here, while pendingStatusLook puts the error first.
        // A failed import with a blocking duplicate therefore has a warning row with an error
        // badge in it.
        if (imp.hasBlockingDuplicate()) {
            s.background = kit::withAlpha(pal.warning(), 0.08);
            s.foreground = pal.warning();
            s.icon = makeIcon(u"difference", PaletteRole::warning);
            return s;
        }
        if (imp.status == u"error"_s) {
            s.foreground = pal.error();
            s.icon = makeIcon(u"error_outline", PaletteRole::error);
            return s;
        }
        return std::nullopt;
    }

    QString tooltip(int row, int column) const override
    {
        const DocumentImport& imp = m_imports[std::size_t(row)];
        if (column == kPendColDuplicate && imp.hasBlockingDuplicate())
            return pendingDuplicateTip(imp);
        if (column == kPendColFile)
            return imp.originalName;
        return {};
    }

    // Paints the status and the kind itself and returns true; returning false leaves the cell to
    // the grid. The badge uses pendingStatusLook, as the rows do, so both views agree.
    bool paintCell(QPainter* p, const QRect& rect, int row, int column) const override
    {
        if (column == kPendColStatus) {
            const auto [label, colour] = pendingStatusLook(m_imports[std::size_t(row)]);
            StatusBadge::paintInCell(*p, rect, label, colour);
            return true;
        }
        if (column != kPendColKind)
            return false;
        // The tile shrinks to fit a narrow column or a low row and stays square. It sits at the
        // left and is centred vertically: a 20 tile in a 27 high cell starts 3.5 below the top.
        const int size = std::min({dm::pendingGridTile, rect.width(), rect.height()});
        ImportKindTile::paint(*p, QRectF(rect.left(), rect.top() + (rect.height() - size) / 2.0, size, size),
                              m_imports[std::size_t(row)].kind);
        return true;
    }

    const DocumentImport& import(int row) const { return m_imports[std::size_t(row)]; }

private:
    std::vector<DocumentImport> m_imports;
    QString m_zone;
};

// Builds a grid over a copy of the shown imports and ties it to the shared state: selection,
// keyboard cursor and the review being opened. `host` is the widget the flows answer to, and not
// the grid, which goes with the next answer.
DataGrid* pendingGrid(DocumentsState& state, QPointer<QWidget> host, const std::vector<DocumentImport>& shown,
                      QWidget* parent)
{
    auto* grid = new DataGrid(parent);
    grid->setObjectName(u"importsToValidateGrid"_s);
    grid->setGridId(u"documents_pending"_s);
    grid->setColumns(pendingGridColumns());
    grid->setDefaultSort(GridSort{u"date"_s, false});
    auto rows = std::make_shared<PendingGridRows>(shown, Session::zoneOf(state.session()));
    grid->setRows(rows);
    grid->setEmptyText(Strings::of(u"imports.to_validate_empty"_s));
    grid->setActionsWidth(dm::pendingGridActions);
    DocSelection& selection = state.selection();
    // The selection lives in the state, so a new grid has to be given the keys already selected,
    // or the marks would vanish at each reload.
    const QStringList selected = selection.selectedKeys();
    grid->setSelection(QSet<QString>(selected.begin(), selected.end()));
    grid->setSelectionHeader(makeGridSelectAllHeader(selection, grid));
    QPointer<DataGrid> guard(grid);
    // Keeps the grid in step when the selection changes elsewhere, for instance through its
    // header. The grid is the context object, so the connection ends with it.
    QObject::connect(&selection, &DocSelection::changed, grid, [guard, &selection] {
        if (!guard)
            return;
        const QStringList keys = selection.selectedKeys();
        guard->setSelection(QSet<QString>(keys.begin(), keys.end()));
        guard->viewport()->update();
    });
    // The action buttons follow the review being opened.
    QObject::connect(&state, &DocumentsState::changed, grid, [guard] {
        if (guard)
            guard->viewport()->update();
    });

    auto& cb = grid->callbacks();
    const PendingGridRows* r = rows.get();
    DocumentsState* statePtr = &state;
    // Shared by a row's opening and by its action button, so both choose between review and
    // comparison by the same rule.
    const auto primary = [host, statePtr](const DocumentImport& imp) {
        if (host)
            openImport(host, *statePtr, imp.id, pendingimports::opensResolver(imp));
    };
    // The callbacks hold the rows object, which the grid holds too; neither outlives the grid.
    cb.interceptCellTap = [statePtr, rows](int row, int, Qt::KeyboardModifiers modifiers) {
        return statePtr->selection().handleGridTap(rows->key(row), modifiers);
    };
    // The rows arrive in the order displayed, and their keys replace those the list set in the
    // query's order. If rows 0, 1 and 2 are displayed as 2, 0, 1, the selection gets the keys in
    // that second order.
    cb.onRowsSorted = [statePtr, r](const std::vector<int>& displayed) {
        QStringList keys;
        keys.reserve(qsizetype(displayed.size()));
        for (int row : displayed)
            keys << r->key(row);
        statePtr->selection().setVisibleKeys(keys);
    };
    // The state's cursor counts in the visible imports, which may have been replaced since this
    // grid was built, so the row is found again by id. With ids 7, 9 and 12 visible, the grid's
    // row for 12 gives 2. No current row, or an id no longer visible, gives -1.
    cb.onCurrentChanged = [statePtr, r](std::optional<int> row) {
        int index = -1;
        if (row) {
            const std::int64_t id = r->import(*row).id;
            const auto& imports = statePtr->visibleImports();
            for (std::size_t i = 0; i < imports.size(); ++i)
                if (imports[i].id == id) {
                    index = int(i);
                    break;
                }
        }
        statePtr->setCursor(index);
    };
    cb.onOpen = [r, primary](int row) { primary(r->import(row)); };
    cb.onLongPress = [statePtr, r](int row) { statePtr->selection().enter(r->key(row)); };
    cb.onCheck = [statePtr, r](int row, Qt::KeyboardModifiers modifiers) {
        statePtr->selection().handleCheck(r->key(row), modifiers);
    };
    cb.actions = [statePtr, host, r, primary](int row) {
        // A copy, because the triggers below keep it or its id and may run after the grid has been
        // replaced.
        const DocumentImport imp = r->import(row);
        QList<GridRowAction> out;
        GridRowAction open;
        open.text =
            Strings::of(pendingimports::opensResolver(imp) ? u"imports.duplicate.compare"_s : u"imports.review"_s);
        open.tooltip = open.text;
        open.button = true;
        // The button takes what the delete icon leaves of the actions column, so the two widths
        // add up to pendingGridActions; a change to either measure moves the split.
        open.width = dm::pendingGridActions - dm::pendingGridDelete;
        // While this import's review is being opened the action stays in place without a trigger,
        // so a press on it starts nothing.
        if (statePtr->openingImportId() != imp.id)
            open.trigger = [primary, imp] { primary(imp); };
        out << open;
        GridRowAction remove;
        remove.icon = makeIcon(u"delete_outline", PaletteRole::error);
        remove.tooltip = Strings::of(u"common.delete"_s);
        remove.width = dm::pendingGridDelete;
        remove.trigger = [host, statePtr, id = imp.id] {
            if (host)
                deleteImport(host, *statePtr, id);
        };
        out << remove;
        return out;
    };
    // The grid is made again for each answer: the keyboard's row carries over.
    if (const std::optional<DocumentImport> current = state.currentImport())
        grid->placeCursorOn(pendingimports::importKey(current->id));
    return grid;
}

} // namespace

// The form for widgets that keep only an id. An import that has left both lists since the widget
// was built opens nothing and shows no message.
void openImport(QWidget* context, DocumentsState& state, std::int64_t importId, bool duplicate)
{
    if (const std::optional<DocumentImport> row = pendingRowCopy(state, importId))
        openImport(context, state, *row, duplicate);
}

// Starts the flow and returns at once. The coroutine gets its own copy of `imp` and a guarded
// pointer, so the caller may delete the row or the context afterwards. `state` is passed as a
// plain pointer and has to outlive the flow.
void openImport(QWidget* context, DocumentsState& state, const DocumentImport& imp, bool duplicate)
{
    QPointer<QWidget> guard(context);
    if (duplicate)
        launch(comparePendingImport(guard, &state, imp), u"documents: compare import"_s);
    else
        launch(reviewPendingImport(guard, &state, imp, {}, false), u"documents: review import"_s);
}

// Resolves the id now, before the question is shown, so the dialog names the import as it was when
// the user pressed.
void deleteImport(QWidget* context, DocumentsState& state, std::int64_t importId)
{
    const std::optional<DocumentImport> row = pendingRowCopy(state, importId);
    if (!row)
        return;
    launch(deletePendingImport(QPointer<QWidget>(context), &state, *row), u"documents: delete import"_s);
}

// Asks the service for the import behind a linked document, since it need not be in the loaded
// list. The wait makes the guarded pointer necessary: the tab may be closed before the answer.
QCoro::Task<void> openLinkedReview(QWidget* context, DocumentsState& state, QString brevalundDocumentId)
{
    QPointer<QWidget> guard(context);
    DocumentsState* statePtr = &state;
    std::optional<DocumentImport> found;
    try {
        DocumentImportListOptions options;
        options.brevalundDocumentId = brevalundDocumentId;
        // One result is enough, as only the first is opened.
        options.perPage = 1;
        auto page = co_await state.api().documentImports().documentImports(state.token(), options);
        if (!page.data.empty())
            found = page.data.front();
    } catch (const std::exception&) {
        // A link that leads nowhere is dropped without a word.
    }
    if (!guard || !found)
        co_return;
    // A duplicate goes to the resolver, as it does from a row; otherwise the import opens only if
    // it still waits for validation. One that was dealt with in the meantime opens nothing.
    if (pendingimports::opensResolver(*found))
        co_await comparePendingImport(guard, statePtr, *found);
    else if (found->isPendingValidation())
        co_await reviewPendingImport(guard, statePtr, *found, {}, false);
}

// Returns the live list, which shows rows for the wide layout, rows for the compact one, or the
// grid. The builder below runs for an answer of the query and makes its widgets anew, so anything
// that must survive a reload belongs in `state` and not in a row.
QWidget* makeImportsToValidateList(DocumentsState& state, bool compact, bool gridMode, QWidget* parent)
{
    DocumentsState* statePtr = &state;
    // The reviews and the resolver answer to the list's area, which lives as long as the tab:
    // a rebuilt list (an upload ending meanwhile) must not drop their outcome.
    QPointer<QWidget> host(parent);
    auto* results = new LiveResults<std::vector<DocumentImport>>(
        &state.pendingQuery(),
        [statePtr, host, compact, gridMode](const std::vector<DocumentImport>& imports) -> QWidget* {
            // The filter and the search work on the loaded answer, without a call to the service.
            std::vector<DocumentImport> shown =
                pendingimports::filter(imports, statePtr->filters().type, statePtr->searchText());
            // Stored before a row or the grid is built: both read the cursor while being built,
            // and it is a position in this list.
            statePtr->setVisibleImports(shown);
            QStringList keys;
            for (const auto& imp : shown)
                keys << pendingimports::importKey(imp.id);
            statePtr->selection().setVisibleKeys(keys);
            auto* box = new QWidget;
            box->setObjectName(u"importsToValidateRows"_s);
            auto* column = new QVBoxLayout(box);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            // The empty case returns early with a centred text. The visible imports and keys were
            // already set above, so they are empty too and do not keep the previous rows.
            if (shown.empty()) {
                auto* empty = styledLabel(Strings::of(u"imports.to_validate_empty"_s), TextStyles::bodyMedium(),
                                          {.name = u"importsToValidateEmpty"_s, .parent = box});
                empty->setAlignment(Qt::AlignCenter);
                setTextTone(empty, TextTone::muted);
                column->addStretch(1);
                column->addWidget(empty);
                column->addStretch(1);
                qCDebug(lcUi).noquote() << "documents imports shown 0";
                return box;
            }
            auto* count =
                styledLabel(Strings::of(u"imports.to_validate_count"_s, {{u"count"_s, QString::number(shown.size())}}),
                            TextStyles::bodySmall(), {.name = u"importsToValidateCount"_s, .parent = box});
            setTextTone(count, TextTone::muted);
            column->addWidget(count);
            column->addSpacing(Spacing::gap() / 2);
            // The compact layout wins over the grid mode, so a narrow window shows rows even when
            // the grid is chosen.
            if (gridMode && !compact) {
                column->addWidget(pendingGrid(*statePtr, host, shown, box), 1);
            } else {
                auto* card = new QFrame(box);
                card->setObjectName(u"importsToValidateCard"_s);
                card->setAttribute(Qt::WA_StyledBackground, true);
                applyStyle(card, {StyleRule(u"#importsToValidateCard"_s)
                                      .background(Palette::current().surface())
                                      .border(Palette::current().border())
                                      .radius(Radii::card)});
                auto* cardColumn = new QVBoxLayout(card);
                cardColumn->setContentsMargins(0, 0, 0, 0);
                cardColumn->setSpacing(0);
                for (std::size_t i = 0; i < shown.size(); ++i) {
                    // The line goes before each row but the first, so three rows get two lines and
                    // none touches the card's edge.
                    if (i > 0)
                        cardColumn->addWidget(new Hairline(card));
                    cardColumn->addWidget(compact ? phonePendingRow(*statePtr, host, shown[i], int(i), card)
                                                  : pendingRow(*statePtr, host, shown[i], int(i), card));
                }
                // Finds the boxes of the wide rows, at any depth under the card. The compact rows
                // have none, so both loops below then do nothing.
                const QList<QWidget*> trails = card->findChildren<QWidget*>(u"pendingTrail"_s);
                int trailWidth = 0;
                // Two passes are needed, since the widest box is known only once the last one has
                // been measured. Boxes of 180, 240 and 210 all become 240 wide, and the stretch
                // inside each keeps its content on the right.
                for (const QWidget* trail : trails)
                    trailWidth = std::max(trailWidth, trail->sizeHint().width());
                for (QWidget* trail : trails)
                    trail->setFixedWidth(trailWidth);
                column->addWidget(card);
                column->addStretch(1);
            }
            qCDebug(lcUi).noquote() << "documents imports shown" << shown.size();
            return box;
        },
        [statePtr] { statePtr->reload(); });
    results->setObjectName(u"importsToValidate"_s);
    results->setParent(parent);
    return results;
}

// Returns the outer slot and not the banner, so a caller that shows or hides it must act on the
// returned widget. `openSettings` may be empty; the button then does nothing.
QWidget* makeAiBanner(std::function<void()> openSettings, QWidget* parent)
{
    const Palette& pal = Palette::current();
    auto* banner = new QFrame(parent);
    banner->setObjectName(u"aiBanner"_s);
    banner->setAttribute(Qt::WA_StyledBackground, true);
    // The same warning colour gives a faint fill and a stronger border, at 8 and 25 percent. The
    // colours are read when the banner is built.
    applyStyle(banner, {StyleRule(u"#aiBanner"_s)
                            .background(kit::withAlpha(pal.warning(), 0.08))
                            .border(kit::withAlpha(pal.warning(), 0.25))
                            .radius(Radii::control)});
    auto* line = new QHBoxLayout(banner);
    line->setContentsMargins(Spacing::gap(), Spacing::gap() / 2, Spacing::gap() / 2, Spacing::gap() / 2);
    line->setSpacing(Spacing::gap());
    auto* icon = new QLabel(banner);
    setIconPixmap(icon, u"info_outline", PaletteRole::warning, dm::bannerIcon);
    line->addWidget(icon);
    auto* text = styledLabel(Strings::of(u"imports.ai_not_configured"_s), TextStyles::bodySmall(),
                             {.name = u"aiBannerText"_s, .parent = banner});
    // The text wraps and takes the free width, so a narrow window makes the banner taller and
    // keeps the settings button in view.
    text->setWordWrap(true);
    line->addWidget(text, 1);
    auto* settings = makeButton(u"aiBannerSettings"_s, ButtonVariant::Text, banner);
    settings->setText(Strings::of(u"imports.open_settings"_s));
    QObject::connect(settings, &QPushButton::clicked, banner, [openSettings = std::move(openSettings)] {
        if (openSettings)
            openSettings();
    });
    line->addWidget(settings);
    // The room under it, kept inside so that a hidden banner takes none.
    auto* outer = new QWidget(parent);
    outer->setObjectName(u"aiBannerSlot"_s);
    auto* column = new QVBoxLayout(outer);
    column->setContentsMargins(0, 0, 0, dm::bannerGap);
    // The layout moves the banner from `parent` into the slot, which owns it from here on.
    column->addWidget(banner);
    return outer;
}

} // namespace kv
