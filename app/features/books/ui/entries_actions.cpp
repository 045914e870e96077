/*
 * Opens the register's dialogs as coroutines that finish when the dialog closes. The reversal
 * question and the entry zoom find their Navigator from the context widget and end quietly without
 * one. The zoom's view is looked up in the registry at run time, with a placeholder page when none
 * is provided, while the history is passed on to showSubjectHistory.
 */
#include "features/books/ui/entries_actions.h"

#include <QPushButton>

#include "features/books/ui/history_dialog.h"
#include "features/third_parties/logic/third_party_entries.h"
#include "kit/controls/buttons.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/quick_open.h"
#include "l10n/strings.h"
#include "shell/feature_registry.h"
#include "theme/tones.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

const QColor kEntriesActionsAmber = toneColour(Tone::amber);

// Stands for a neighbour's dialog until its view is there: a page naming it, closed by a click
// outside.
QCoro::Task<void> showEntriesPlaceholder(QWidget* context, const QString& name)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    QWidget* page = FeatureRegistry::placeholder(name);
    page->setMinimumSize(420, 240);
    DialogOptions options;
    options.name = name;
    co_await navigator->showDialog(page, options);
}

} // namespace

QCoro::Task<bool> confirmReversal(QWidget* context, QString entryReference)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return false;
    // Created after the navigator check, so the early return leaves no dialog behind without an
    // owner.
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"entryReverseConfirm"_s);
    dialog->setTone(DialogTone::warning);
    dialog->setIcon(makeIcon(u"undo", kEntriesActionsAmber));
    dialog->setTitle(Strings::of(u"entries.reverse_title"_s));
    dialog->setContentText(Strings::of(u"entries.reverse_body"_s, {{u"ref"_s, entryReference}}));
    auto* cancel = new QPushButton(Strings::of(u"common.cancel"_s));
    cancel->setObjectName(u"cancel"_s);
    setButtonVariant(cancel, ButtonVariant::Text);
    // The value given to finish is the answer that showDialog returns below.
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->finish(false); });
    auto* ok = new QPushButton(Strings::of(u"entries.reverse"_s));
    ok->setObjectName(u"confirm"_s);
    setButtonVariant(ok, ButtonVariant::Filled);
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->finish(true); });
    dialog->addAction(cancel);
    dialog->addAction(ok);
    DialogOptions options;
    options.name = u"entry-reverse"_s;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    // No answer, an answer of another type and false all count as a refusal. The type check
    // matters because QVariant converts freely: the string "yes" would turn into true.
    co_return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

QCoro::Task<void> showEntryZoom(QWidget* context, DossierToken dossier, JournalEntry entry)
{
    const EntryZoom* provided = FeatureRegistry::find<EntryZoom>(context);
    // Null covers both cases: no EntryZoom registered, or one whose make is empty.
    const auto zoom = provided ? provided->make : nullptr;
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    if (!zoom) {
        co_await showEntriesPlaceholder(context, u"EntryZoomDialog"_s);
        co_return;
    }
    // Both arguments are moved from here on and must not be read again. The factory may return
    // null, and then nothing opens.
    QWidget* dialog = zoom(std::move(dossier), std::move(entry));
    if (!dialog)
        co_return;
    DialogOptions options;
    options.name = u"entry_zoom"_s;
    co_await navigator->showDialog(dialog, options);
}

QCoro::Task<void> showEntryHistory(QWidget* context, ApiClient& api, DossierToken dossier, std::int64_t entryId,
                                   QString displayName, QString zone)
{
    // The by-value parameters live in the coroutine until it ends, but context and api are not
    // copied and have to outlive the wait.
    co_await showSubjectHistory(context, api, std::move(dossier), entryId, u"entries"_s, std::move(displayName),
                                std::move(zone));
}

} // namespace kv
