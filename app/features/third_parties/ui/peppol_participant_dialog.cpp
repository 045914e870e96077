/*
 * Shows one party's state on the Peppol network in a dialog and hands the last answer back to the
 * caller. showPeppolParticipantDialog builds the dialog, starts a first look-up that accepts the
 * service's last check, and waits for the dialog to close. A look-up stores an answer in m_result
 * or a message in m_error, and refreshContent rebuilds the body from these two. The closing signal
 * must come before the dialog finishes, because that is when the answer is copied out.
 */
#include "features/third_parties/ui/peppol_participant_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

#include "kit/controls/buttons.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/peppol_marks.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/icons/icon.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/peppol.h"
#include "session/session.h"
#include "shell/app_shell.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/user_failure.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kParticipantWidth = 540;

// One look-up of a party's participant: the answer, or the service's message.
struct ParticipantLookUp {
    // Just one of the two is set when a look-up returns: the answer, or the message of a caught
    // std::exception.
    std::optional<PeppolLookupResult> answer;
    std::optional<QString> failure;
};

QCoro::Task<ParticipantLookUp> lookUpParticipant(ApiClient& api, DossierToken token, std::int64_t id, bool refresh)
{
    ParticipantLookUp out;
    // Failures become text here, so load and checkAgain treat both outcomes as plain data and need
    // no try block of their own.
    try {
        out.answer = co_await api.peppol().thirdPartyPeppol(token, id, refresh);
    } catch (const std::exception& e) {
        out.failure = failureText(e);
    }
    co_return out;
}

} // namespace

PeppolParticipantDialog::PeppolParticipantDialog(ApiClient& api, DossierToken companyToken, ThirdParty party,
                                                 QString zone, QWidget* parent)
    : AlertDialog(parent), m_api(api), m_token(std::move(companyToken)), m_party(std::move(party)),
      m_zone(std::move(zone))
{
    setObjectName(u"peppolParticipantDialog"_s);
    setTone(DialogTone::neutral);
    auto* content = new QWidget;
    content->setFixedWidth(kParticipantWidth);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The title line: the mark follows the latest answer, else what the party holds.
    auto* title = new QHBoxLayout;
    title->setSpacing(10);
    m_mark = new PeppolMark(22, m_party.peppolRegistered.value_or(false));
    title->addWidget(m_mark);
    auto* name = new ElidedLabel(m_party.name);
    name->setObjectName(u"peppolParticipantName"_s);
    name->setFont(TextStyles::titleLarge());
    title->addWidget(name, 1);
    m_ring = new ProgressRing(16);
    m_ring->setObjectName(u"peppolParticipantBusy"_s);
    m_ring->hide();
    title->addWidget(m_ring);
    layout->addLayout(title);
    layout->addSpacing(8);

    QStringList facts{m_party.code};
    if (m_party.vatNumber && !m_party.vatNumber->isEmpty())
        facts << *m_party.vatNumber;
    // An empty code is dropped so that no separator stands alone: code C12 and VAT number BE01
    // give "C12 · BE01", an empty code gives just "BE01".
    facts.removeAll(QString());
    auto* line =
        styledLabel(facts.join(u" · "_s), TextStyle::bodySmall, {.name = u"peppolParticipantFacts"_s, .wrap = true});
    setTextTone(line, TextTone::muted);
    layout->addWidget(line);
    layout->addSpacing(14);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_body);
    setContent(content);
    m_content = content;

    m_refresh = makeButton(u"peppolParticipantRefresh"_s, ButtonVariant::Outlined);
    m_refresh->setText(Strings::of(u"common.refresh"_s));
    m_refresh->setIcon(makeIcon(u"sync", PaletteRole::ink));
    connect(m_refresh, &QPushButton::clicked, this, [this] { lookUp(true); });
    addAction(m_refresh);
    auto* close = makeButton(u"peppolParticipantClose"_s, ButtonVariant::Filled);
    close->setText(Strings::of(u"common.close"_s));
    // closing goes out first, while result() can still be read; finish then ends the dialog with a
    // Bool answer, the type the caller tests for.
    connect(close, &QPushButton::clicked, this, [this] {
        Q_EMIT closing();
        finish(true);
    });
    addAction(close);
    // First fill, before any look-up: with neither answer nor message the body shows the waiting
    // ring.
    refreshContent();
}

void PeppolParticipantDialog::lookUp(bool refresh) { launch(load(refresh), u"peppol participant"_s); }

QCoro::Task<void> PeppolParticipantDialog::load(bool refresh)
{
    // The dialog may be destroyed while the request is pending; self is null then, and no member
    // may be touched after the wait.
    QPointer<PeppolParticipantDialog> self(this);
    m_busy = true;
    // Only the message is cleared. m_result stays, so a refresh keeps the previous answer on
    // screen while the new one is fetched.
    m_error.reset();
    refreshContent();
    ParticipantLookUp got = co_await lookUpParticipant(m_api, m_token, m_party.id, refresh);
    if (!self)
        co_return;
    bool again = false;
    if (got.answer) {
        m_result = std::move(got.answer);
        // A stale first answer is shown at once and checked again, the dialog staying usable.
        again = !refresh && m_result->stale;
    } else {
        m_error = std::move(got.failure);
    }
    // Busy ends before the second check, so the refresh button is usable again while checkAgain
    // runs.
    m_busy = false;
    refreshContent();
    // With refresh true `again` stays false, so an answer that is still stale after a fresh check
    // cannot start an endless round.
    if (again)
        co_await checkAgain();
}

QCoro::Task<void> PeppolParticipantDialog::checkAgain()
{
    QPointer<PeppolParticipantDialog> self(this);
    ParticipantLookUp got = co_await lookUpParticipant(m_api, m_token, m_party.id, true);
    if (!self)
        co_return;
    // A failure leaves the stale answer in m_result, and the body then shows that answer with the
    // message under it.
    if (got.answer)
        m_result = std::move(got.answer);
    else
        m_error = std::move(got.failure);
    refreshContent();
}

void PeppolParticipantDialog::refreshContent()
{
    // Until an answer is in, the mark shows what the party record holds, an unknown registration
    // counting as not registered.
    m_mark->setRegistered(m_result ? m_result->registered : m_party.peppolRegistered.value_or(false));
    m_ring->setVisible(m_busy);
    // Off while the look-up runs, it keeps the keyboard it had for when the answer is in.
    setEnabledKeepingFocus(m_refresh, !m_busy);
    // The body is replaced as a whole. deleteLater puts the destruction off to the event loop, so
    // a widget still handling an event is not destroyed under it.
    if (m_shown) {
        m_body->removeWidget(m_shown);
        m_shown->deleteLater();
    }
    auto* shown = new QWidget;
    auto* column = new QVBoxLayout(shown);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const QColor red = toneColour(Tone::red);
    if (m_result) {
        column->addWidget(new PeppolLookupDetails(*m_result, m_zone));
        if (m_error) {
            auto* message =
                styledLabel(*m_error, TextStyle::bodySmall, {.name = u"peppolParticipantError"_s, .wrap = true});
            setTextColour(message, red);
            column->addWidget(message);
        }
    } else if (m_error) {
        auto* message =
            styledLabel(*m_error, TextStyle::bodyMedium, {.name = u"peppolParticipantError"_s, .wrap = true});
        setTextColour(message, red);
        column->addWidget(message);
    } else {
        column->addSpacing(24);
        auto* waiting = new ProgressRing(24);
        waiting->setObjectName(u"peppolParticipantWaiting"_s);
        column->addWidget(waiting, 0, Qt::AlignHCenter);
        column->addSpacing(24);
    }
    m_shown = shown;
    m_body->addWidget(shown);
    // The card takes the height of what it shows now, once the new content is laid out.
    m_content->layout()->activate();
    placeAgain();
    // The second placement runs once control is back in the event loop; with `this` as context it
    // is dropped if the dialog is gone by then.
    QTimer::singleShot(0, this, [this] { placeAgain(); });
}

QCoro::Task<std::optional<PeppolLookupResult>> showPeppolParticipantDialog(QWidget* context, ApiClient& api,
                                                                           DossierToken companyToken, ThirdParty party)
{
    Navigator* navigator = Navigator::of(context);
    // Tested before the dialog is created, so no widget is left without an owner.
    if (!navigator)
        co_return std::nullopt;
    // Over the window: the zone of the session of the shell around it.
    auto* dialog = new PeppolParticipantDialog(api, std::move(companyToken), std::move(party),
                                               Session::zoneOf(AppShell::sessionOf(context)));
    // The dialog goes with its route: what it held is kept here to be answered.
    auto held = std::make_shared<std::optional<PeppolLookupResult>>();
    // The lambda shares `held`, which therefore outlives the dialog. The plain dialog pointer is
    // enough, as the signal can only come from a living dialog.
    QObject::connect(dialog, &PeppolParticipantDialog::closing, [dialog, held] { *held = dialog->result(); });
    dialog->lookUp(false);
    DialogOptions options;
    options.name = u"peppolParticipantDialog"_s;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    // No answer, or one that is not a Bool, gives none even if a look-up had succeeded.
    if (!answer || answer->typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return *held;
}

} // namespace kv
