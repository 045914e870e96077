/*
 * Draws the suspected duplicate pairs inside a dialog and keeps them in step with the service.
 * Loading and drawing are apart: load() fills either the pairs or the error, and showState()
 * builds the matching body from those two fields, with neither set meaning that an answer is
 * awaited. A row's button runs compare(), which waits for the documents' resolver and, once the
 * pair was settled, remembers the change and loads again. showDuplicatePairsDialog() wraps this
 * content in a wide dialog, starts the first load and turns the way it was closed into an answer.
 */
#include "features/compliance/ui/duplicate_pairs_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/compliance/logic/quality_pairs.h"
#include "features/documents/logic/document_pair_resolver.h"
#include "kit/controls/buttons.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/reports.h"
#include "shell/feature_registry.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace quality;

namespace {

constexpr int kContentWidth = 720;
constexpr int kListMaxHeight = 460;
constexpr auto kSnack = std::chrono::seconds(4);

// Two colours stand for all tones: the error tone gives the error colour, and whatever else
// pairTone() answers gives the warning colour.
PaletteRole badgeRole(std::int64_t score)
{
    return pairTone(score) == DuplicateLevelTone::error ? PaletteRole::error : PaletteRole::warning;
}

} // namespace

DuplicatePairsDialog::DuplicatePairsDialog(ApiClient& api, Company company, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company))
{
    setObjectName(u"DuplicatePairsDialog"_s);
    // Holds the keyboard while its list is made afresh (see showState).
    setFocusPolicy(Qt::ClickFocus);
    setFixedWidth(kContentWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* titleRow = new QHBoxLayout;
    auto* icon = new QLabel;
    setIconPixmap(icon, u"difference", PaletteRole::warning, 20);
    titleRow->addWidget(icon);
    auto* title = styledLabel(Strings::of(u"quality.pairs.title"_s), TextStyle::titleMedium);
    title->setObjectName(u"pairsTitle"_s);
    titleRow->addWidget(title, 1);
    m_refresh = makeButton(u"pairsRefresh"_s, ButtonVariant::Text);
    m_refresh->setIcon(makeIcon(u"refresh", PaletteRole::accent));
    m_refresh->setToolTip(Strings::of(u"common.refresh"_s));
    m_refresh->setAccessibleName(Strings::of(u"common.refresh"_s));
    connect(m_refresh, &QPushButton::clicked, this, [this] { launch(load(), u"duplicate pairs"_s); });
    titleRow->addWidget(m_refresh);
    column->addLayout(titleRow);
    auto* body = new QWidget;
    // Only this inner layout is emptied and refilled by showState(); the title row and the refresh
    // button outlive each redraw.
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    column->addWidget(body);
    // Neither pairs nor error is set yet, so this draws the spinner and turns the refresh button
    // off until a load has ended.
    showState();
}

// Clears both fields first, so that the old list makes way for the spinner, then fills one of them
// when the answer comes. loaded() follows a success and a failure alike, but not an answer that
// came too late or found the dialog gone.
QCoro::Task<void> DuplicatePairsDialog::load()
{
    QPointer<DuplicatePairsDialog> self(this);
    // The coroutine may resume after the dialog is destroyed or after a newer load() has begun, so
    // each way out of the wait checks both. If load 1 is still waiting when the reload after a
    // compare takes number 2, the answer of 1 finds m_generation at 2 and is dropped, and the
    // spinner stays until 2 is answered. `self` is tested first, as m_generation belongs to the
    // dialog.
    const std::uint64_t generation = ++m_generation;
    m_pairs.reset();
    m_error.reset();
    showState();
    // A local of the coroutine, so it lives across the wait whatever becomes of the dialog.
    const DossierToken token = m_company.token();
    try {
        std::vector<DuplicatePair> answer = co_await m_api.reports().qualityDuplicates(token);
        if (!self || generation != m_generation)
            co_return;
        m_pairs = std::move(answer);
    } catch (const ApiException& e) {
        if (!self || generation != m_generation)
            co_return;
        m_error = failureText(e);
    } catch (const std::exception& e) {
        // A failure the service did not word (a broken answer, no network) reads the same way.
        if (!self || generation != m_generation)
            co_return;
        m_error = failureText(e);
    }
    showState();
    Q_EMIT loaded();
}

// Tries the states in order: error, waiting, no pairs, list. It has to run after each change of
// m_pairs or m_error, as nothing else redraws the body, and no pointer to a widget of the body may
// be kept across a call.
void DuplicatePairsDialog::showState()
{
    // The list is made afresh: a button of the old one holding the keyboard (the pair just
    // compared) would hand it, as it goes, to the screen behind the dialog. The dialog keeps it,
    // and gives it to the new list's first pair.
    if (const QWidget* focused = QApplication::focusWidget(); focused && focused != m_refresh && isAncestorOf(focused))
        setFocus(Qt::OtherFocusReason);
    // The old list leaves at once: left standing until its deletion, a Tab could still reach it.
    clearLayout(m_body);
    // Off while both fields are empty, so the button cannot start a second load over a running
    // one.
    m_refresh->setEnabled(m_pairs.has_value() || m_error.has_value());
    if (m_error) {
        auto* error = new ErrorMessage(*m_error, [this] { launch(load(), u"duplicate pairs"_s); });
        error->setObjectName(u"pairsError"_s);
        m_body->addWidget(error);
        return;
    }
    if (!m_pairs) {
        auto* spinner = new Spinner(26);
        spinner->setObjectName(u"pairsSpinner"_s);
        m_body->addWidget(spinner, 0, Qt::AlignCenter);
        m_body->setContentsMargins(0, 24, 0, 24);
        return;
    }
    // The margins belong to m_body and survive its clearing, so the space put around the spinner
    // is taken back here.
    m_body->setContentsMargins(0, 0, 0, 0);
    qCDebug(lcUi).noquote() << "quality pairs shown" << m_pairs->size();
    if (m_pairs->empty()) {
        auto* empty =
            styledLabel(Strings::of(u"quality.pairs.empty"_s), TextStyle::bodyMedium, {.tone = TextTone::muted});
        empty->setObjectName(u"pairsEmpty"_s);
        m_body->addWidget(empty);
        return;
    }
    const Formats formats = Formats::current();
    auto* list = new QWidget;
    list->setObjectName(u"pairsList"_s);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    int index = 0;
    int height = 0;
    for (const DuplicatePair& pair : *m_pairs) {
        if (index > 0)
            rows->addWidget(new Hairline);
        auto* row = new QWidget;
        row->setObjectName(u"pairRow"_s + QString::number(index++));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 8, 0, 8);
        layout->setSpacing(12);
        auto* badge = new StatusBadge(pairScoreText(pair.score), badgeRole(pair.score), {}, true);
        badge->setObjectName(u"pairScore"_s);
        // Every badge as wide as the widest score, so the document lines start together.
        badge->setFixedWidth(StatusBadge(pairScoreText(100), badgeRole(100), {}, true).sizeHint().width());
        layout->addWidget(badge, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        for (const ImportedDocument* document : {&pair.a, &pair.b}) {
            auto* label = styledLabel(pairDocumentLabel(*document, formats), TextStyle::bodyMedium);
            label->setObjectName(u"pairDocument"_s);
            // A minimum of 1 px replaces the label's own minimum, which is the width of its text;
            // a long document line would otherwise push the compare button out of the fixed width.
            label->setMinimumWidth(1);
            texts->addWidget(label);
        }
        if (!pair.reasons.isEmpty()) {
            auto* reasons = styledLabel(pairReasonsLine(pair.reasons), TextStyle::bodySmall, {.tone = TextTone::muted});
            reasons->setObjectName(u"pairReasons"_s);
            reasons->setMinimumWidth(1);
            texts->addWidget(reasons);
        }
        layout->addLayout(texts, 1);
        auto* compareButton = makeButton(u"pairCompare"_s, ButtonVariant::Tonal);
        compareButton->setText(Strings::of(u"quality.pairs.compare"_s));
        // The closure keeps its own copy of the pair: compare() ends in load(), which empties
        // m_pairs, so a reference into the list would dangle.
        connect(compareButton, &QPushButton::clicked, this,
                [this, pair] { launch(compare(pair), u"duplicate pair compare"_s); });
        layout->addWidget(compareButton, 0, Qt::AlignVCenter);
        rows->addWidget(row);
        // The extra pixel is for the hairline between rows. Five rows of 56 px give 5 × 57 = 285
        // and are shown whole; nine give 513, so the area stops at 460 and scrolls.
        height += row->sizeHint().height() + 1;
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"pairsScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // As tall as its rows, up to the cap; beyond it the list scrolls.
    scroll->setFixedHeight(std::min(height, kListMaxHeight));
    m_body->addWidget(scroll);
    // True when the step at the top took the keyboard from a button of the old list, or when the
    // dialog was clicked.
    if (hasFocus())
        if (auto* first = list->findChild<QPushButton*>(u"pairCompare"_s))
            first->setFocus(Qt::OtherFocusReason);
}

// Takes the pair by value, so that it stays in the coroutine while the resolver is open and the
// list may be replaced.
QCoro::Task<void> DuplicatePairsDialog::compare(DuplicatePair pair)
{
    QPointer<DuplicatePairsDialog> self(this);
    const DocumentPairResolver* resolver = FeatureRegistry::find<DocumentPairResolver>(this);
    // With no resolver registered, or one whose function is unset, the compare button does
    // nothing.
    if (!resolver || !resolver->resolve)
        co_return;
    const DuplicateCandidate candidate = pairCandidate(pair);
    std::optional<DocumentPairResolver::Answer> answer =
        co_await resolver->resolve(this, m_api, m_company, pair.a, candidate);
    // No answer means that nothing was settled: the list stays as it is and no message is shown.
    if (!self || !answer)
        co_return;
    const QString message = answer->merged ? pairMergedMessage(*answer->merged, pair) : pairDismissedMessage(pair);
    MessageBar::show(this, message, kSavedBarColour, kSnack);
    // Set before the reload and never taken back, so closing while the list loads, or after that
    // load failed, still reports the change.
    m_changed = true;
    co_await load();
}

// Without a navigator for `context` nothing is built and the answer is none.
QCoro::Task<std::optional<bool>> showDuplicatePairsDialog(QWidget* context, ApiClient& api, Company company)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return std::nullopt;
    // Wide enough for two document lines side by side with their badge and button.
    auto* dialog = new WideAlertDialog;
    dialog->setObjectName(u"duplicatePairs"_s);
    dialog->setTone(DialogTone::neutral);
    auto* content = new DuplicatePairsDialog(api, std::move(company));
    dialog->setContent(content);
    // Read when the button is pressed: if the content is gone by then, the dialog answers false.
    QPointer<DuplicatePairsDialog> pairs(content);
    auto* close = makeButton(u"pairsClose"_s, ButtonVariant::Text);
    close->setText(Strings::of(u"common.close"_s));
    QObject::connect(close, &QPushButton::clicked, dialog,
                     [dialog, pairs] { dialog->finish(QVariant(pairs && pairs->changed())); });
    dialog->addAction(close);
    // Runs beside the dialog, which opens on the spinner and is filled in place when the answer
    // comes.
    launch(content->load(), u"duplicate pairs"_s);
    DialogOptions options;
    options.name = u"duplicatePairs"_s;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    // The close button finishes with a bool. No answer, or one of another type, means the dialog
    // ended some other way, and the caller gets none rather than false.
    if (!answer || answer->typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return answer->toBool();
}

} // namespace kv
