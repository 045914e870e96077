// The imports waiting for validation in the documents tab: their list, and the doors of a row
// (review, comparison with the duplicates, deletion, the review a panel link asks for).
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/documents/logic/document_details_rules.h"
#include "features/documents/logic/documents_state.h"
#include "features/documents/logic/imports_to_validate.h"
#include "features/documents/ui/documents_neighbours.h"
#include "features/documents/ui/duplicate_resolver.h"
#include "features/imports/logic/import_review_outcome.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/live_results.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/status_parts.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/document_imports.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/formats.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr std::chrono::seconds kPendingSnackTime{4};
constexpr std::chrono::seconds kPendingFailureTime{8};
const QColor kPendingWarningColour{0xB4, 0x53, 0x09};

void pendingSnack(QWidget* context, const QString& text, const QColor& colour,
                  std::chrono::milliseconds time = kPendingSnackTime)
{
    if (context)
        MessageBar::show(context, text, colour, time);
}

QLabel* pendingLabel(const QString& text, const QFont& font, QWidget* parent, const QString& objectName = {})
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}

std::optional<DocumentImport> pendingRowCopy(DocumentsState& state, std::int64_t importId)
{
    for (const auto& imp : state.visibleImports())
        if (imp.id == importId)
            return imp;
    if (const auto& value = state.pendingQuery().value())
        for (const auto& imp : *value)
            if (imp.id == importId)
                return imp;
    return std::nullopt;
}

QCoro::Task<void> reviewPendingImport(QPointer<QWidget> context, DocumentsState* state, DocumentImport row,
                                      std::vector<DuplicateCandidate> dismissed, bool force);

// What the tab says and reloads once a review or the resolver ended with an outcome.
void applyPendingOutcome(QWidget* context, DocumentsState& state, std::int64_t importId,
                         const ImportReviewOutcome& outcome)
{
    const pendingimports::AfterReview after = pendingimports::afterReview(importId, outcome);
    StringArgs args;
    if (after.ref)
        args.push_back({u"ref"_s, *after.ref});
    pendingSnack(context, Strings::of(after.messageKey, args),
                 after.success ? QColor::fromRgb(QRgb(docdetails::kGreen)) : kNeutralBarColour);
    if (after.pushFailedText)
        pendingSnack(context,
                     after.pushFailedText->isEmpty() ? Strings::of(u"imports.brevalund_push_failed"_s)
                                                     : *after.pushFailedText,
                     kPendingWarningColour);
    qCDebug(lcUi).noquote() << "documents import outcome" << importId << after.messageKey;
    // The documents page runs again when a document came of it; the imports always, last.
    if (after.reloadDocuments)
        state.documentsQuery().run();
    state.pendingQuery().run();
}

QCoro::Task<void> comparePendingImport(QPointer<QWidget> context, DocumentsState* state, DocumentImport row)
{
    if (!context)
        co_return;
    ApiClient& api = state->api();
    std::optional<DuplicateResolution> resolution = co_await showDuplicateResolver(context, api, state->company(), row);
    if (!context || !resolution)
        co_return;
    if (resolution->result) {
        ImportReviewOutcome outcome;
        outcome.merged = resolution->result;
        applyPendingOutcome(context, *state, row.id, outcome);
    } else if (resolution->deleted) {
        ImportReviewOutcome outcome;
        outcome.deleted = true;
        applyPendingOutcome(context, *state, row.id, outcome);
    } else if (resolution->createAnyway) {
        co_await reviewPendingImport(context, state, row, {}, true);
    } else if (resolution->updatedImport) {
        std::vector<DuplicateCandidate> dismissed = pendingimports::dismissedBetween(row, *resolution->updatedImport);
        co_await reviewPendingImport(context, state, *resolution->updatedImport, std::move(dismissed), false);
    }
}

QCoro::Task<void> reviewPendingImport(QPointer<QWidget> context, DocumentsState* state, DocumentImport row,
                                      std::vector<DuplicateCandidate> dismissed, bool force)
{
    // One review opens at a time: a second press while one is being opened does nothing.
    if (!context || state->openingImportId())
        co_return;
    const ImportDoors::Review& door = ImportDoors::review();
    if (!door) {
        openNeighbourPlaceholder(context, u"import_review"_s);
        co_return;
    }
    state->setOpeningImportId(row.id);
    ApiClient& api = state->api();
    DocumentImport imp = row;
    try {
        DocumentImport fresh = co_await api.documentImports().documentImport(state->token(), row.id);
        imp = std::move(fresh);
    } catch (const ApiException&) {
        // The row's copy stands in for a failed fetch.
    }
    for (const auto& candidate : dismissed)
        imp = imp.withoutDuplicate(candidate);
    if (!context)
        co_return;
    state->setOpeningImportId(std::nullopt);
    ImportDoors::ReviewArgs args;
    args.company = state->company();
    args.imp = std::move(imp);
    args.accounts = state->accounts();
    args.vatCodes = state->vatCodes();
    args.thirdParties = state->thirdParties();
    args.dismissed = std::move(dismissed);
    args.force = force;
    const std::int64_t id = row.id;
    std::optional<ImportReviewOutcome> outcome = co_await door(context.data(), api, std::move(args));
    if (!context || !outcome)
        co_return;
    applyPendingOutcome(context, *state, id, *outcome);
}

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
    dialog->setContentText(row.originalName);
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, false);
    dialog->addAnswer(Strings::of(u"common.delete"_s), u"delete"_s, true, true);
    DialogOptions options;
    options.name = u"deleteImportConfirm"_s;
    const std::optional<QVariant> answer = co_await nav->showDialog(dialog, options);
    if (!context || !(answer && answer->typeId() == QMetaType::Bool && answer->toBool()))
        co_return;
    std::optional<QString> failure;
    try {
        co_await state->api().documentImports().deleteDocumentImport(state->token(), row.id);
    } catch (const ApiException& e) {
        failure = e.message;
    }
    if (!context)
        co_return;
    if (failure) {
        pendingSnack(context, *failure, kErrorBarColour, kPendingFailureTime);
        co_return;
    }
    qCDebug(lcUi).noquote() << "documents import deleted" << row.id;
    state->pendingQuery().run();
}

// One row of the list: date, number, party, file, gross, status and the row's action.
QWidget* pendingRow(DocumentsState& state, const DocumentImport& imp, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(u"pendingImport-"_s + QString::number(imp.id));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(Spacing::gap(), Spacing::gap() / 2, Spacing::gap(), Spacing::gap() / 2);
    line->setSpacing(Spacing::gap());
    const DateFormat dates = dateFormat();
    QString date;
    if (imp.extracted && imp.extracted->date)
        date = dates.format(imp.extracted->date->date());
    else if (imp.createdAt)
        date = dates.format(imp.createdAt->toLocalTime().date());
    line->addWidget(pendingLabel(date, TextStyles::amount(), row));
    const QString number = imp.extracted ? imp.extracted->number.value_or(QString()) : QString();
    auto* numberLabel = pendingLabel(number, TextStyles::amount(), row);
    setTextTone(numberLabel, TextTone::muted);
    line->addWidget(numberLabel);
    const QString party = imp.extracted ? imp.extracted->counterparty.name.value_or(QString()) : QString();
    line->addWidget(pendingLabel(party, TextStyles::bodyMedium(), row), 2);
    auto* file = pendingLabel(imp.originalName, TextStyles::bodySmall(), row);
    setTextTone(file, TextTone::muted);
    line->addWidget(file, 2);
    const QString gross = imp.extracted ? docdetails::AmountFormat::current()(imp.extracted->totals.gross) : QString();
    auto* grossLabel = pendingLabel(gross, TextStyles::amount(), row);
    grossLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(grossLabel);
    const QString statusKey = u"imports.status."_s + imp.status;
    const QString statusText = Strings::of(statusKey);
    line->addWidget(new StatusBadge(statusText == statusKey ? imp.status : statusText,
                                    imp.hasBlockingDuplicate() ? kPendingWarningColour : Palette::current().inkMuted(),
                                    {}, false, row));
    const bool duplicate = pendingimports::opensResolver(imp);
    auto* open = makeButton(u"openImport"_s, ButtonVariant::Outlined, row);
    open->setText(Strings::of(duplicate ? u"imports.duplicate.compare"_s : u"imports.review"_s));
    open->setEnabled(state.openingImportId() != imp.id);
    QPointer<QWidget> guard(row);
    DocumentsState* statePtr = &state;
    const std::int64_t id = imp.id;
    QObject::connect(open, &QPushButton::clicked, row, [guard, statePtr, id, duplicate] {
        if (guard)
            openImport(guard, *statePtr, id, duplicate);
    });
    line->addWidget(open);
    auto* remove = makeButton(u"deleteImport"_s, ButtonVariant::Text, row);
    remove->setIcon(makeIcon(u"delete_outline", PaletteRole::inkMuted));
    remove->setToolTip(Strings::of(u"common.delete"_s));
    QObject::connect(remove, &QPushButton::clicked, row, [guard, statePtr, id] {
        if (guard)
            deleteImport(guard, *statePtr, id);
    });
    line->addWidget(remove);
    return row;
}

} // namespace

void openImport(QWidget* context, DocumentsState& state, std::int64_t importId, bool duplicate)
{
    const std::optional<DocumentImport> row = pendingRowCopy(state, importId);
    if (!row)
        return;
    QPointer<QWidget> guard(context);
    if (duplicate)
        launch(comparePendingImport(guard, &state, *row), u"documents: compare import"_s);
    else
        launch(reviewPendingImport(guard, &state, *row, {}, false), u"documents: review import"_s);
}

void deleteImport(QWidget* context, DocumentsState& state, std::int64_t importId)
{
    const std::optional<DocumentImport> row = pendingRowCopy(state, importId);
    if (!row)
        return;
    launch(deletePendingImport(QPointer<QWidget>(context), &state, *row), u"documents: delete import"_s);
}

QCoro::Task<void> openLinkedReview(QWidget* context, DocumentsState& state, QString brevalundDocumentId)
{
    QPointer<QWidget> guard(context);
    DocumentsState* statePtr = &state;
    std::optional<DocumentImport> found;
    try {
        DocumentImportListOptions options;
        options.brevalundDocumentId = brevalundDocumentId;
        options.perPage = 1;
        auto page = co_await state.api().documentImports().documentImports(state.token(), options);
        if (!page.data.empty())
            found = page.data.front();
    } catch (const ApiException&) {
        // A link that leads nowhere is dropped without a word.
    }
    if (!guard || !found)
        co_return;
    if (pendingimports::opensResolver(*found))
        co_await comparePendingImport(guard, statePtr, *found);
    else if (found->isPendingValidation())
        co_await reviewPendingImport(guard, statePtr, *found, {}, false);
}

QWidget* makeImportsToValidateList(DocumentsState& state, QWidget* parent)
{
    DocumentsState* statePtr = &state;
    auto* results = new LiveResults<std::vector<DocumentImport>>(
        &state.pendingQuery(),
        [statePtr](const std::vector<DocumentImport>& imports) -> QWidget* {
            std::vector<DocumentImport> shown =
                pendingimports::filter(imports, statePtr->filters().type, statePtr->searchText());
            statePtr->setVisibleImports(shown);
            auto* box = new QWidget;
            box->setObjectName(u"importsToValidateRows"_s);
            auto* column = new QVBoxLayout(box);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            if (shown.empty()) {
                auto* empty = pendingLabel(Strings::of(u"imports.to_validate_empty"_s), TextStyles::bodyMedium(), box,
                                           u"importsToValidateEmpty"_s);
                empty->setAlignment(Qt::AlignCenter);
                setTextTone(empty, TextTone::muted);
                column->addStretch(1);
                column->addWidget(empty);
                column->addStretch(1);
                return box;
            }
            auto* count =
                pendingLabel(Strings::of(u"imports.to_validate_count"_s, {{u"count"_s, QString::number(shown.size())}}),
                             TextStyles::bodySmall(), box, u"importsToValidateCount"_s);
            setTextTone(count, TextTone::muted);
            column->addWidget(count);
            for (const auto& imp : shown) {
                column->addWidget(pendingRow(*statePtr, imp, box));
                column->addWidget(new Hairline(box));
            }
            column->addStretch(1);
            qCDebug(lcUi).noquote() << "documents imports shown" << shown.size();
            return box;
        },
        [statePtr] { statePtr->reload(); });
    results->setObjectName(u"importsToValidate"_s);
    results->setParent(parent);
    return results;
}

} // namespace kv
