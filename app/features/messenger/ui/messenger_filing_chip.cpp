/*
 * Shows one line about how a received file was filed and lets the user act on it. The FilingWatch
 * holds the record and judges which answers still count; the chip feeds it ticks, answers and
 * corrections, then redraws everything from it in show(). Polling runs through onTick(), ask() and
 * took(); a click goes to choose() or straight to correct(), whose result replaces the record. The
 * requests are coroutines that can finish after the chip is gone, so they hold a QPointer and test
 * it before touching a member again.
 */
#include "features/messenger/ui/messenger_filing_chip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include "features/messenger/ui/messenger_class_choice.h"
#include "features/messenger/ui/messenger_list_row.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/spinner.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/signin_links.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/document_imports.h"
#include "services/endpoints/messenger.h"
#include "session/session.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/async.h"
#include "util/user_failure.h"

using namespace Qt::StringLiterals;

namespace kv {

using namespace messenger;

namespace {

constexpr int kIcon = 13;
constexpr int kSpinner = 11;

// Time for the watch: the injected clock if there is one, else wall time in milliseconds since the
// epoch. The constructor, the ticks and the corrections all come here, so the watch gets its times
// from one clock.
std::chrono::milliseconds nowOf(const MessengerFilingChip::Options& options)
{
    return options.now ? options.now() : std::chrono::milliseconds(QDateTime::currentMSecsSinceEpoch());
}

// Runs `tap` when the left button is released over the label while `enabled` says so.
class TextTap : public QObject {
public:
    // The label is the parent, so the filter dies with it. `enabled` is asked at the release,
    // which lets show() switch the tap on and off through m_canOpen without touching the filter.
    TextTap(QLabel* label, std::function<bool()> enabled, std::function<void()> tap)
        : QObject(label), m_enabled(std::move(enabled)), m_tap(std::move(tap))
    {
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && m_enabled()) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton
                && static_cast<QWidget*>(watched)->rect().contains(mouse->position().toPoint())) {
                m_tap();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> m_enabled;
    std::function<void()> m_tap;
};

} // namespace

// m_watch takes its time through m_options, not the moved-from parameter, so m_options must stay
// declared before m_watch in the class.
MessengerFilingChip::MessengerFilingChip(ApiClient& api, Json filing, Options options, QWidget* parent)
    : QWidget(parent), m_api(api), m_options(std::move(options)), m_watch(std::move(filing), nowOf(m_options))
{
    setObjectName(u"messengerFiling"_s);
    if (!m_options.colour.isValid())
        m_options.colour = Palette::current().ink();
    const QColor colour = m_options.colour;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 6, 3);
    row->setSpacing(6);
    m_icon = new QLabel(this);
    m_icon->setObjectName(u"messengerFilingIcon"_s);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_text = new QLabel(this);
    m_text->setObjectName(u"messengerFilingText"_s);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    setTextColour(m_text, kit::withAlpha(colour, 0.9));
    new TextTap(
        m_text, [this] { return m_canOpen; }, [this] { open(); });
    row->addWidget(m_text, 1);
    m_spinner = new Spinner(kSpinner, this);
    m_spinner->setObjectName(u"messengerFilingBusy"_s);
    m_spinner->hide();
    row->addWidget(m_spinner);
    m_file = makeButton(u"messengerFilingFile"_s, ButtonVariant::Text, this);
    m_file->setText(Strings::of(u"messenger.filing_file"_s));
    QFont link = scaledMessengerFont(m_file->font(), 0.85);
    link.setUnderline(true);
    link.setWeight(QFont::Bold);
    m_file->setFont(link);
    applyStyle(m_file, {StyleRule().color(colour).fontWeight(700).padding(u"0px 4px"_s).minHeight(0)});
    m_file->setCursor(Qt::PointingHandCursor);
    connect(m_file, &QPushButton::clicked, this, [this] {
        // The line is worked out again at the click, since a poll may have changed the record in
        // the meantime. A retry lets the user pick the class; otherwise the file goes straight to
        // correct() with `auto`.
        const FilingLine line = filingLine(m_watch.record(), m_watch.settling(), m_options.canWrite,
                                           static_cast<bool>(m_options.onOpen), AppLocale::instance().code.value());
        if (line.fileLinkRetries)
            launch(choose(true), u"messenger: class choice"_s);
        else
            launch(correct(u"auto"_s), u"messenger: filing"_s);
    });
    row->addWidget(m_file);
    m_correct = new QToolButton(this);
    m_correct->setObjectName(u"messengerFilingCorrect"_s);
    m_correct->setAutoRaise(true);
    m_correct->setIcon(makeIcon(u"edit"_s, kit::withAlpha(colour, 0.85)));
    m_correct->setIconSize(QSize(kIcon, kIcon));
    m_correct->setToolTip(Strings::of(u"messenger.filing_correct"_s));
    connect(m_correct, &QToolButton::clicked, this, [this] { launch(choose(false), u"messenger: class choice"_s); });
    const QString traced = u"messenger filing %1 "_s.arg(m_watch.attachmentId());
    tracePlace(m_correct, traced + u"correct"_s);
    row->addWidget(m_correct);
    m_review = makeButton(u"messengerFilingReview"_s, ButtonVariant::Outlined, this);
    m_review->setText(Strings::of(u"messenger.filing_review_button"_s));
    m_review->setFont(scaledMessengerFont(m_review->font(), 0.85));
    connect(m_review, &QPushButton::clicked, this, [this] { launch(review(), u"messenger: review"_s); });
    tracePlace(m_review, traced + u"review"_s);
    tracePlace(m_file, traced + u"file"_s);
    row->addWidget(m_review);
    const TickerFactory tickers = m_options.tickers ? m_options.tickers : qtTickers();
    m_poll = tickers();
    connect(m_poll.get(), &Ticker::tick, this, &MessengerFilingChip::onTick);
    m_settle = tickers();
    // Used as a one-shot: the first tick stops the ticker, ends the watch's settling step and
    // draws the final line.
    connect(m_settle.get(), &Ticker::tick, this, [this] {
        m_settle->stop();
        m_watch.settled();
        show();
    });
    // A record that needs no watching leaves the poll off. show() stops it when watching ends, and
    // correct() may start it again.
    if (m_watch.watching())
        m_poll->start(FilingWatch::kTick);
    show();
}

MessengerFilingChip::~MessengerFilingChip()
{
    // The set knows this chip by its address, so the entry is given back before that address
    // becomes invalid. The QPointer is null if the set went first.
    if (m_options.pending)
        m_options.pending->release(this);
}

void MessengerFilingChip::paintEvent(QPaintEvent*)
{
    // A pill tinted with the bubble's own text colour, so it reads on either side.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kit::withAlpha(m_options.colour, 0.08));
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the height gives fully round ends, capped at 12 for wrapped text: a chip 20 high has a
    // box of 19 and a radius of 9.5, one 40 high would get 19.5 and takes 12.
    const qreal radius = std::min<qreal>(box.height() / 2, 12);
    p.drawRoundedRect(box, radius, radius);
}

// Hides QWidget::show() and leaves the chip's own visibility alone: it fills the children from the
// watch and m_busy. Code that changes what they say must call it afterwards, or the line, the poll
// and the pending set stay behind.
void MessengerFilingChip::show()
{
    const FilingLine line = filingLine(m_watch.record(), m_watch.settling(), m_options.canWrite,
                                       static_cast<bool>(m_options.onOpen), AppLocale::instance().code.value());
    m_icon->setPixmap(makeIcon(line.icon, kit::withAlpha(m_options.colour, 0.85)).pixmap(kIcon, kIcon));
    m_text->setText(Strings::of(line.key, line.args));
    m_canOpen = line.canOpen;
    QFont font = scaledMessengerFont(QFont(this->font()), 0.85);
    font.setWeight(QFont::DemiBold);
    font.setUnderline(line.canOpen);
    m_text->setFont(font);
    m_text->setCursor(line.canOpen ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // At most one control: the spinner while a correction runs, else filing, else correcting.
    m_spinner->setVisible(m_busy);
    m_file->setVisible(!m_busy && line.fileLink);
    m_correct->setVisible(!m_busy && !line.fileLink && line.canCorrect);
    m_review->setVisible(!m_busy && line.canReview);
    if (!m_watch.watching())
        m_poll->stop();
    if (m_options.pending)
        m_options.pending->set(this, m_watch.attachmentId(), m_watch.pendingShown());
    const QString status = m_watch.settling() ? u"pending"_s : m_watch.status();
    const QString traced = u"messenger filing %1 shows %2 %3"_s.arg(m_watch.attachmentId())
                               .arg(status.isEmpty() ? u"none"_s : status, line.key);
    if (traced != m_traced) {
        m_traced = traced;
        qCDebug(lcUi).noquote() << traced;
    }
    update();
}

void MessengerFilingChip::onTick()
{
    // The watch decides whether a request is due and numbers it. No number means nothing to ask
    // now, and the poll ends once there is nothing left to watch.
    if (const auto generation = m_watch.tick(nowOf(m_options)))
        launch(ask(*generation), u"messenger: filing"_s);
    else if (!m_watch.watching())
        m_poll->stop();
}

// Called once the watch has accepted an answer. show() may stop the poll here, so while the watch
// is settling its own ticker has to bring the final line.
void MessengerFilingChip::took()
{
    if (m_watch.settling())
        m_settle->start(FilingWatch::kSettle);
    if (m_options.onRecord)
        m_options.onRecord(m_watch.record());
    show();
}

QCoro::Task<void> MessengerFilingChip::ask(std::int64_t generation)
{
    QPointer<MessengerFilingChip> self(this);
    const std::vector<std::int64_t> ids{m_watch.attachmentId()};
    try {
        const Json answer = co_await m_api.messenger().messengerFilings(m_options.company, ids);
        // self is tested first: with the chip gone, m_watch is gone too. When applyAnswer()
        // doesn't take the answer, the record and the line stay as they are.
        if (!self || !m_watch.applyAnswer(generation, answer))
            co_return;
        took();
    } catch (...) {
        // The next tick asks again.
        if (self)
            m_watch.failed(generation);
    }
}

QCoro::Task<void> MessengerFilingChip::choose(bool retry)
{
    QPointer<MessengerFilingChip> self(this);
    // The options come with the filings answer, so a record without them is asked for once here,
    // outside the poll's rhythm. The answer passes through applyAnswer() with its generation like
    // a polled one, so the watch still decides whether it counts.
    if (m_watch.options().empty()) {
        const std::int64_t generation = m_watch.askOutside();
        const std::vector<std::int64_t> ids{m_watch.attachmentId()};
        try {
            const Json answer = co_await m_api.messenger().messengerFilings(m_options.company, ids);
            if (!self)
                co_return;
            if (m_watch.applyAnswer(generation, answer))
                took();
        } catch (...) {
            // Without the options there is nothing to choose from.
            co_return;
        }
    }
    Navigator* navigator = Navigator::of(this);
    if (!navigator || m_watch.options().empty())
        co_return;
    std::vector<ClassChoice> choices =
        classChoices(m_watch.options(), m_watch.record(), retry, AppLocale::instance().code.value());
    const std::optional<QString> chosen = co_await MessengerClassChoice::pick(*navigator, std::move(choices));
    if (!self || !chosen)
        co_return;
    co_await correct(*chosen);
}

// cls is taken by value, so it lives in the coroutine's frame across the wait. m_busy is set
// before the request, so a second correction started meanwhile returns at once, and show() swaps
// the buttons for the spinner.
QCoro::Task<void> MessengerFilingChip::correct(QString cls)
{
    if (m_busy)
        co_return;
    QPointer<MessengerFilingChip> self(this);
    m_busy = true;
    show();
    const std::int64_t id = m_watch.attachmentId();
    try {
        const Json answer = co_await m_api.messenger().messengerCorrectFiling(m_options.company, id, cls);
        if (!self)
            co_return;
        if (const Json* filing = json::at(answer, "filing"); filing && filing->is_object()) {
            Json record = *filing;
            if (json::absent(json::at(record, "attachment_id")))
                record["attachment_id"] = id;
            m_watch.replace(std::move(record), nowOf(m_options), true);
            // The poll may have stopped with the old record; a correction that leaves something to
            // watch needs it again.
            if (m_watch.watching())
                m_poll->start(FilingWatch::kTick);
            if (m_options.onRecord)
                m_options.onRecord(m_watch.record());
        }
        qCDebug(lcUi).noquote() << u"messenger filing %1 corrected to %2 status %3"_s.arg(id).arg(cls,
                                                                                                  m_watch.status());
    } catch (...) {
        if (!self)
            co_return;
        // Kept because it is used twice: for the general text and, thrown again, to add the code
        // an ApiException carries. filingFailureKey() then picks the message from the joined text.
        const std::exception_ptr failure = std::current_exception();
        QString said = failureText(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const ApiException& e) {
            said += u' ' + e.code.value_or(QString());
        } catch (...) {
        }
        MessageBar::show(this, Strings::of(filingFailureKey(said)), kErrorBarColour, std::chrono::seconds(4));
        qCDebug(lcUi).noquote() << u"messenger filing %1 correction refused"_s.arg(id);
    }
    if (!self)
        co_return;
    m_busy = false;
    show();
}

void MessengerFilingChip::open()
{
    if (m_options.onOpen)
        m_options.onOpen(filingSearchText(m_watch.record()));
}

QCoro::Task<void> MessengerFilingChip::review()
{
    QPointer<MessengerFilingChip> self(this);
    // Stays false when the record names no document or the lookup fails, and the link is still
    // built in both cases. One row per page is enough, since the question is whether there is any
    // import.
    bool imported = false;
    if (const auto document = filingDocumentId(m_watch.record())) {
        try {
            DocumentImportListOptions options;
            options.brevalundDocumentId = *document;
            options.perPage = 1;
            const auto page = co_await m_api.documentImports().documentImports(m_options.company, options);
            imported = !page.data.empty();
        } catch (...) {
            // Without the imports the link leads to the cloud documents.
        }
    }
    if (!self)
        co_return;
    const QString link = filingReviewLink(m_options.company, m_watch.record(), imported);
    // No panel is opened here: the parsed target is left in the session's panelPending. A session
    // that is gone or a link parsePanel() doesn't accept leaves it unchanged.
    if (Session* session = m_options.session)
        if (const auto target = links::parsePanel(link))
            session->links().panelPending.set(*target);
}

} // namespace kv
