#include "features/messenger/ui/messenger_filing_chip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "kit/controls/buttons.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/signin_links.h"
#include "services/api_client.h"
#include "services/endpoints/document_imports.h"
#include "services/endpoints/messenger.h"
#include "session/session.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv {

using namespace messenger;

namespace {

std::chrono::milliseconds nowOf(const MessengerFilingChip::Options& options)
{
    return options.now ? options.now() : std::chrono::milliseconds(QDateTime::currentMSecsSinceEpoch());
}

} // namespace

MessengerFilingChip::MessengerFilingChip(ApiClient& api, Json filing, Options options, QWidget* parent)
    : QWidget(parent), m_api(api), m_options(std::move(options)), m_watch(std::move(filing), nowOf(m_options))
{
    setObjectName(u"messengerFiling"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_text = new QLabel(this);
    m_text->setObjectName(u"messengerFilingText"_s);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
    m_review = makeButton(u"messengerFilingReview"_s, ButtonVariant::Outlined, this);
    m_review->setText(Strings::of(u"messenger.filing_review_button"_s));
    connect(m_review, &QPushButton::clicked, this, [this] { launch(review(), u"messenger: review"_s); });
    row->addWidget(m_review);
    const TickerFactory tickers = m_options.tickers ? m_options.tickers : qtTickers();
    m_poll = tickers();
    connect(m_poll.get(), &Ticker::tick, this, &MessengerFilingChip::onTick);
    m_settle = tickers();
    connect(m_settle.get(), &Ticker::tick, this, [this] {
        m_settle->stop();
        m_watch.settled();
        show();
    });
    if (m_watch.watching())
        m_poll->start(FilingWatch::kTick);
    show();
}

void MessengerFilingChip::show()
{
    const FilingLine line = filingLine(m_watch.record(), m_watch.settling(), m_options.canWrite,
                                       static_cast<bool>(m_options.onOpen), AppLocale::instance().code.value());
    m_text->setText(Strings::of(line.key, line.args));
    m_review->setVisible(line.canReview);
    if (!m_watch.watching())
        m_poll->stop();
}

void MessengerFilingChip::onTick()
{
    if (const auto generation = m_watch.tick(nowOf(m_options)))
        launch(ask(*generation), u"messenger: filing"_s);
    else if (!m_watch.watching())
        m_poll->stop();
}

QCoro::Task<void> MessengerFilingChip::ask(std::int64_t generation)
{
    QPointer<MessengerFilingChip> self(this);
    const std::vector<std::int64_t> ids{m_watch.attachmentId()};
    try {
        const Json answer = co_await m_api.messenger().messengerFilings(m_options.company, ids);
        if (!self || !m_watch.applyAnswer(generation, answer))
            co_return;
        if (m_watch.settling())
            m_settle->start(FilingWatch::kSettle);
        show();
    } catch (...) {
        // The next tick asks again.
        if (self)
            m_watch.failed(generation);
    }
}

QCoro::Task<void> MessengerFilingChip::review()
{
    QPointer<MessengerFilingChip> self(this);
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
    if (Session* session = m_options.session)
        if (const auto target = links::parsePanel(link))
            session->links().panelPending.set(*target);
}

} // namespace kv
