#include "features/messenger/ui/messenger_thread_view.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>
#include <QtMath>

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <exception>

#include "features/messenger/logic/messenger_attach_entry.h"
#include "features/messenger/logic/messenger_composer.h"
#include "features/messenger/logic/messenger_filing.h"
#include "features/messenger/logic/messenger_handled.h"
#include "features/messenger/logic/messenger_records.h"
#include "features/messenger/logic/messenger_stamps.h"
#include "features/messenger/ui/messenger_avatar.h"
#include "features/messenger/ui/messenger_bubble.h"
#include "features/messenger/ui/messenger_drop_overlay.h"
#include "features/messenger/ui/messenger_list_row.h"
#include "features/messenger/ui/messenger_tips_band.h"
#include "features/messenger/ui/soft_reveal.h"
#include "kit/controls/buttons.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/controls/text_limit.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_mark.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/cloud.h"
#include "services/endpoints/messenger.h"
#include "session/session.h"
#include "shell/feature_registry.h"
#include "theme/follow_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/async.h"
#include "util/file_saver.h"
#include "util/preferences.h"
#include "util/user_failure.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;

namespace kv {

using namespace messenger;

namespace {

// The header and the foot of a conversation stand on the surface colour, parted from the
// messages by a line in the border colour; both painted from the theme in force.
class SurfaceBand : public QWidget {
public:
    enum class Line { Above, Below };
    SurfaceBand(Line line, QWidget* parent) : QWidget(parent), m_line(line) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const Palette& palette = Palette::current();
        p.fillRect(rect(), palette.surface());
        const QRect edge = m_line == Line::Above ? QRect(0, 0, width(), 1) : QRect(0, height() - 1, width(), 1);
        p.fillRect(edge, palette.border());
    }

private:
    Line m_line;
};

QLocale interfaceLocale()
{
    const QString code = AppLocale::instance().code.value();
    return QLocale(code == u"fr"_s ? u"fr_BE"_s : code == u"nl"_s ? u"nl_BE"_s : code);
}

// The marks hang off the signed-in user's session; a view shown alone keeps its own.
MessengerHandled* handledOf(Session* session, QObject* owner)
{
    if (session) {
        if (auto* found = session->attachment<MessengerHandled>())
            return found;
        return &session->attach(std::make_unique<MessengerHandled>(&Preferences::shared()));
    }
    return new MessengerHandled(nullptr, {}, owner);
}

// The pending filings hang off the session too; a view shown alone keeps its own.
FilingPending* filingPendingOf(Session* session, QObject* owner)
{
    if (session) {
        if (auto* found = session->attachment<FilingPending>())
            return found;
        return &session->attach(std::make_unique<FilingPending>());
    }
    return new FilingPending(owner);
}

// Whether the tips were dismissed is the device's, read once per session; a view shown alone
// keeps nothing on the device.
MessengerTips* tipsOf(Session* session, QObject* owner)
{
    if (session) {
        if (auto* found = session->attachment<MessengerTips>())
            return found;
        return &session->attach(std::make_unique<MessengerTips>(&Preferences::shared()));
    }
    return new MessengerTips(nullptr, owner);
}

// A block of bubbles asks for exactly the height its bubbles take at its width, and no less:
// the column around it then never squeezes the blocks while the list has not yet grown to a
// new message (which would lay out every bubble twice), it lets them overflow for that moment.
class ThreadBlock : public QWidget {
public:
    explicit ThreadBlock(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("messengerBlock"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto* rows = new QVBoxLayout(this);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
    }
    bool hasHeightForWidth() const override { return false; }
    QSize sizeHint() const override
    {
        const QSize natural = layout()->sizeHint();
        return width() > 0 ? QSize(natural.width(), layout()->totalHeightForWidth(width())) : natural;
    }
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (event->oldSize().width() != event->size().width())
            updateGeometry();
    }
    bool event(QEvent* event) override
    {
        // A bubble of the block changed its size: the block asks for its new height.
        if (event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QWidget::event(event);
    }
};

std::optional<ApiException> apiFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

// The message holding `widget` in `view`, or the message itself; none for a widget elsewhere. A
// message going away is no longer one by then.
MessengerBubble* bubbleHolding(QWidget* widget, const QWidget* view)
{
    for (QWidget* w = widget; w && w != view; w = w->parentWidget())
        if (auto* bubble = qobject_cast<MessengerBubble*>(w))
            return bubble;
    return nullptr;
}

} // namespace

MessengerThreadView::MessengerThreadView(ApiClient& api, Options options, QWidget* parent)
    : QWidget(parent), m_api(api), m_options(std::move(options))
{
    setObjectName(u"MessengerThreadView"_s);
    m_thread.setPageLimit(m_options.pageLimit);
    m_pictures = new MessengerAvatarPictures(this);
    m_handled = handledOf(m_options.session, this);
    m_filingPending = filingPendingOf(m_options.session, this);
    m_tips = tipsOf(m_options.session, this);
    m_tipsHidden = m_tips->seen();
    connect(m_handled, &MessengerHandled::changed, this, [this] {
        for (auto& [id, bubble] : m_bubbles)
            bubble->refreshMarks();
        relink();
    });
    connect(&m_attachments, &MessengerAttachments::changed, this, &MessengerThreadView::refreshComposer);
    // A message shows its actions while the keyboard is on it or in it, as under the pointer.
    m_focusFollow = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        MessengerBubble* left = bubbleHolding(old, this);
        MessengerBubble* came = bubbleHolding(now, this);
        if (left == came)
            return;
        if (left)
            left->keyboardMoved(false);
        if (came)
            came->keyboardMoved(true);
    });
    m_states = new QStackedLayout(this);
    auto* loading = textLabel(
        QString(),
        {.name = u"messengerLoading"_s, .wrap = true, .colour = Palette::current().inkMuted(), .parent = this});
    loading->setAlignment(Qt::AlignCenter);
    loading->setText(QStringLiteral("…"));
    m_states->addWidget(loading);
    auto* failed = new QWidget(this);
    auto* failedColumn = new QVBoxLayout(failed);
    failedColumn->addStretch(1);
    m_errorText = textLabel(
        QString(),
        {.name = u"messengerError"_s, .wrap = true, .colour = Palette::current().inkMuted(), .parent = failed});
    m_errorText->setAlignment(Qt::AlignCenter);
    failedColumn->addWidget(m_errorText);
    auto* retry = makeButton(u"messengerRetry"_s, ButtonVariant::Outlined, failed);
    AppLocale::instance().code.listen(retry,
                                      [retry](const QString&) { retry->setText(Strings::of(u"messenger.retry"_s)); });
    connect(retry, &QPushButton::clicked, this, [this] {
        m_error.clear();
        m_loading = true;
        showState();
        launch(load(), u"messenger: load"_s);
    });
    failedColumn->addWidget(retry, 0, Qt::AlignHCenter);
    failedColumn->addStretch(1);
    m_states->addWidget(failed);
    buildReady(loading);
    // Over everything, the whole area: clicks and drops pass through it.
    m_dropOverlay = new MessengerDropOverlay(this);

    m_pollTicker = m_options.tickers ? m_options.tickers() : qtTickers()();
    connect(m_pollTicker.get(), &Ticker::tick, this, [this] { launch(poll(), u"messenger: poll"_s); });
    m_pollTicker->start(kPollEvery);
    // One timer for the highlight: a later jump starts it again, so an earlier jump's end never
    // clears the highlight of the message jumped to since.
    m_highlightTicker = m_options.tickers ? m_options.tickers() : qtTickers()();
    connect(m_highlightTicker.get(), &Ticker::tick, this, [this] {
        m_highlightTicker->stop();
        setHighlight(std::nullopt);
    });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                launch(poll(), u"messenger: poll"_s);
        });
    launch(
        [self = QPointer<MessengerThreadView>(this), api = &api]() -> QCoro::Task<void> {
            if (!self)
                co_return;
            MessengerHandled::Fetch fetch = [api]() -> QCoro::Task<Json> {
                co_return co_await api->uiPreferences().uiPreferences();
            };
            MessengerHandled::Save save = [api](Json preferences) -> QCoro::Task<void> {
                co_await api->uiPreferences().saveUiPreferences(std::move(preferences));
            };
            co_await self->m_handled->load(std::move(fetch), std::move(save));
        },
        u"messenger: handled marks"_s);
    showState();
    launch(load(), u"messenger: load"_s);
}

MessengerThreadView::~MessengerThreadView()
{
    // The bubbles going with the view let the keyboard go: nothing is to follow it then.
    disconnect(m_focusFollow);
}

void MessengerThreadView::buildReady(QLabel* loading)
{
    const Palette& palette = Palette::current();
    auto* ready = new QWidget(this);
    auto* column = new QVBoxLayout(ready);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new SurfaceBand(SurfaceBand::Line::Below, ready);
    header->setObjectName(u"messengerHeader"_s);
    auto* headerRow = new QHBoxLayout(header);
    m_headerAvatarSlot = new QWidget(header);
    m_headerAvatarSlot->setFixedSize(kHeaderAvatar, kHeaderAvatar);
    new QHBoxLayout(m_headerAvatarSlot);
    m_headerAvatarSlot->layout()->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(m_headerAvatarSlot, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout();
    m_title = new QLabel(header);
    m_title->setObjectName(u"messengerTitle"_s);
    m_title->setTextFormat(Qt::PlainText);
    QFont bold = m_title->font();
    bold.setWeight(QFont::DemiBold);
    m_title->setFont(bold);
    m_subtitle = textLabel(
        QString(),
        {.name = u"messengerSubtitle"_s, .wrap = true, .colour = Palette::current().inkMuted(), .parent = header});
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    headerRow->addLayout(titles, 1);
    auto* searchButton = new QToolButton(header);
    searchButton->setObjectName(u"messengerSearchButton"_s);
    searchButton->setAutoRaise(true);
    searchButton->setIcon(makeIcon(u"search"_s, PaletteRole::inkMuted));
    searchButton->setToolTip(Strings::of(u"messenger.search"_s));
    connect(searchButton, &QToolButton::clicked, this, [this] { setSearchOpen(!m_searchBar->isVisible()); });
    m_handledToggle = new QToolButton(header);
    m_handledToggle->setObjectName(u"messengerHandledToggle"_s);
    m_handledToggle->setAutoRaise(true);
    connect(m_handledToggle, &QToolButton::clicked, this,
            [this] { m_handled->setHideHandled(!m_handled->hideHandled()); });
    headerRow->addWidget(m_handledToggle);
    headerRow->addWidget(searchButton);
    tracePlace(m_handledToggle, u"messenger handled toggle"_s);
    tracePlace(searchButton, u"messenger search"_s);
    column->addWidget(header);

    m_searchBar = new QWidget(ready);
    auto* searchRow = new QHBoxLayout(m_searchBar);
    m_searchField = new QLineEdit(m_searchBar);
    m_searchField->setObjectName(u"messengerSearchField"_s);
    m_searchField->setPlaceholderText(Strings::of(u"messenger.search"_s));
    connect(m_searchField, &QLineEdit::textChanged, this, &MessengerThreadView::onSearchText);
    searchRow->addWidget(m_searchField, 1);
    auto* closeSearch = new QToolButton(m_searchBar);
    closeSearch->setObjectName(u"messengerCloseSearch"_s);
    closeSearch->setAutoRaise(true);
    closeSearch->setIcon(makeIcon(u"close"_s, PaletteRole::inkMuted));
    closeSearch->setToolTip(Strings::of(u"messenger.close_search"_s));
    connect(closeSearch, &QToolButton::clicked, this, [this] { setSearchOpen(false); });
    searchRow->addWidget(closeSearch);
    m_searchBar->hide();
    column->addWidget(m_searchBar);

    m_band = new QLabel(Strings::of(u"messenger.unreachable"_s), ready);
    m_band->setObjectName(u"messengerUnreachable"_s);
    m_band->setTextFormat(Qt::PlainText);
    setTextColour(m_band, palette.warning());
    m_band->hide();
    column->addWidget(m_band);

    m_scroll = new QScrollArea(ready);
    m_scroll->setObjectName(u"messengerScroll"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(m_scroll);
    m_column = new QVBoxLayout(list);
    m_column->setContentsMargins(16, 8, 16, 12);
    m_column->setSpacing(0);
    m_older = makeButton(u"messengerLoadOlder"_s, ButtonVariant::Text, list);
    m_older->setText(Strings::of(u"messenger.load_older"_s));
    connect(m_older, &QPushButton::clicked, this, [this] { launch(loadOlder(), u"messenger: older"_s); });
    m_column->addWidget(m_older, 0, Qt::AlignHCenter);
    m_hiddenNotice = textLabel(
        QString(),
        {.name = u"messengerHiddenNotice"_s, .wrap = true, .colour = Palette::current().inkMuted(), .parent = list});
    m_hiddenNotice->setAlignment(Qt::AlignCenter);
    m_column->addWidget(m_hiddenNotice);
    m_empty =
        textLabel(QString(),
                  {.name = u"messengerEmpty"_s, .wrap = true, .colour = Palette::current().inkMuted(), .parent = list});
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setText(Strings::of(u"messenger.no_message"_s));
    m_column->addWidget(m_empty);
    m_column->addStretch(1);
    m_scroll->setWidget(list);
    // Pictures enlarge the thread once they arrive: a reader at the end stays at the end.
    // An older page put on top keeps the reader's place: the distance from the end holds while
    // the page's blocks take their height, until the reader scrolls or something comes at the end.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (m_jumped)
            holdJumped();
        else if (m_keepFromEnd)
            m_scroll->verticalScrollBar()->setValue(maximum - *m_keepFromEnd);
        else if (m_stickToEnd)
            m_scroll->verticalScrollBar()->setValue(maximum);
        queueWake();
    });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Anything but the view's own holding is the reader moving (the wheel, the keys, the
        // bar, the focus going to a widget out of sight): the jumped-to message lets go.
        if (m_jumped && !m_placingJumped)
            m_jumped.reset();
        if (m_keepFromEnd && value != m_scroll->verticalScrollBar()->maximum() - *m_keepFromEnd)
            m_keepFromEnd.reset();
        // A message jumped to near the end stays where it is, not at the end.
        m_stickToEnd = !m_jumped && m_scroll->verticalScrollBar()->maximum() - value < kOlderTrigger;
        queueWake();
        // Only the reader reaching the top asks for more: the view holding a jumped-to message
        // passes by the top while a page put there is laid out.
        if (value < kOlderTrigger && !m_placingJumped && m_thread.hasMore() && !m_loadingOlder && !m_loading
            && m_scroll->verticalScrollBar()->maximum() > 0)
            launch(loadOlder(), u"messenger: older"_s);
    });
    column->addWidget(m_scroll, 1);
    m_hits = new QScrollArea(ready);
    m_hits->setObjectName(u"messengerHits"_s);
    m_hits->setWidgetResizable(true);
    m_hits->setFrameShape(QFrame::NoFrame);
    auto* hitList = new QWidget(m_hits);
    m_hitRows = new QVBoxLayout(hitList);
    m_hits->setWidget(hitList);
    m_hits->hide();
    column->addWidget(m_hits, 1);
    ApiClient* client = &m_api;
    m_search = std::make_unique<LiveQuery<Json>>([this, client]() -> QCoro::Task<Json> {
        const DossierToken company = m_options.company;
        const QString textNow = m_searchText;
        const auto conversation = m_options.conversation;
        co_return co_await client->messenger().messengerSearch(company, textNow, conversation);
    });
    connect(m_search.get(), &LiveQueryBase::changed, this, [this] {
        // Only an answer changes the hits: rows made again while the next one is asked would
        // slip from under a press.
        if (m_search->loading())
            return;
        if (m_search->error())
            toast(failureText(m_search->error()));
        showHits();
    });

    m_typing = textLabel(
        QString(),
        {.name = u"messengerTyping"_s, .wrap = true, .colour = Palette::current().inkMuted(), .parent = ready});
    QFont italic = m_typing->font();
    italic.setItalic(true);
    m_typing->setFont(italic);
    m_typing->hide();
    column->addWidget(m_typing);

    // Above the composer, for those who may write, until dismissed once.
    m_tipsArea = new QWidget(ready);
    auto* tipsMargins = new QVBoxLayout(m_tipsArea);
    tipsMargins->setContentsMargins(12, 6, 12, 2);
    m_tipsBand = new MessengerTipsBand(
        [this] {
            m_tipsHidden = true;
            if (m_tips)
                m_tips->markSeen();
            refreshComposer();
        },
        false, m_tipsArea);
    tipsMargins->addWidget(m_tipsBand);
    column->addWidget(m_tipsArea);

    auto* readOnlyBand = new SurfaceBand(SurfaceBand::Line::Above, ready);
    auto* readOnlyRow = new QVBoxLayout(readOnlyBand);
    readOnlyRow->setContentsMargins(12, 12, 12, 12);
    m_readOnly = textLabel(QString(), {.name = u"messengerReadOnly"_s,
                                       .wrap = true,
                                       .colour = Palette::current().inkMuted(),
                                       .parent = readOnlyBand});
    m_readOnly->setAlignment(Qt::AlignCenter);
    m_readOnly->setText(Strings::of(u"messenger.read_only"_s));
    readOnlyRow->addWidget(m_readOnly);
    column->addWidget(readOnlyBand);

    m_composer = new SurfaceBand(SurfaceBand::Line::Above, ready);
    m_composer->setObjectName(u"messengerComposer"_s);
    auto* composer = new QVBoxLayout(m_composer);
    auto* replyRow = new QHBoxLayout();
    m_replyIcon = new IconMark(u"reply"_s, PaletteRole::inkMuted, 16, m_composer);
    m_replyIcon->setObjectName(u"messengerReplyIcon"_s);
    replyRow->addWidget(m_replyIcon);
    m_replyBand = textLabel(
        QString(),
        {.name = u"messengerReplyBand"_s, .wrap = true, .colour = Palette::current().inkMuted(), .parent = m_composer});
    m_replyBand->setWordWrap(false);
    // One line, cut with an ellipsis, however long or broken into lines the answered text is.
    elideToWidth(m_replyBand);
    replyRow->addWidget(m_replyBand, 1);
    m_replyClose = new QToolButton(m_composer);
    m_replyClose->setObjectName(u"messengerReplyClose"_s);
    m_replyClose->setAutoRaise(true);
    m_replyClose->setIcon(makeIcon(u"close"_s, PaletteRole::inkMuted));
    connect(m_replyClose, &QToolButton::clicked, this, [this] {
        m_replyTo.reset();
        refreshComposer();
    });
    replyRow->addWidget(m_replyClose);
    composer->addLayout(replyRow);
    m_pendingStrip = new QWidget(m_composer);
    m_pendingStrip->setObjectName(u"messengerPending"_s);
    new QHBoxLayout(m_pendingStrip);
    composer->addWidget(m_pendingStrip);
    // While files go up: a thin bar of how far, then the same in words.
    m_progressRow = new QWidget(m_composer);
    auto* progressLine = new QHBoxLayout(m_progressRow);
    progressLine->setContentsMargins(0, 0, 0, 0);
    m_progressBar = new QProgressBar(m_progressRow);
    m_progressBar->setObjectName(u"messengerProgressBar"_s);
    m_progressBar->setRange(0, 100);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(3);
    progressLine->addWidget(m_progressBar, 1);
    m_progressLabel = textLabel(QString(), {.name = u"messengerProgress"_s,
                                            .wrap = true,
                                            .colour = Palette::current().inkMuted(),
                                            .parent = m_progressRow});
    m_progressLabel->setWordWrap(false);
    progressLine->addWidget(m_progressLabel);
    m_progressRow->hide();
    composer->addWidget(m_progressRow);
    m_mentionBox = new QWidget(m_composer);
    m_mentionBox->setObjectName(u"messengerMentionMenu"_s);
    new QVBoxLayout(m_mentionBox);
    m_mentionReveal = new SoftReveal(m_mentionBox, m_composer);
    composer->addWidget(m_mentionReveal);
    auto* inputRow = new QHBoxLayout();
    m_attach = new QToolButton(m_composer);
    m_attach->setObjectName(u"messengerAttach"_s);
    m_attach->setAutoRaise(true);
    m_attach->setIcon(makeIcon(u"attach_file"_s, PaletteRole::inkMuted));
    m_attach->setToolTip(Strings::of(u"mh.attach_tip"_s));
    connect(m_attach, &QToolButton::clicked, this, [this] { launch(attach(), u"messenger: attach"_s); });
    inputRow->addWidget(m_attach, 0, Qt::AlignBottom);
    tracePlace(m_attach, u"messenger attach"_s);
    m_input = new QPlainTextEdit(m_composer);
    m_input->setObjectName(u"messengerInput"_s);
    m_input->setPlaceholderText(Strings::of(u"messenger.placeholder"_s));
    m_input->installEventFilter(this);
    m_inputLimit = new PlainTextLimit(m_input, kMaxLength);
    connect(m_input, &QPlainTextEdit::textChanged, this, &MessengerThreadView::onInput);
    connect(m_input, &QPlainTextEdit::cursorPositionChanged, this, &MessengerThreadView::refreshMentions);
    connect(m_input->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &MessengerThreadView::fitInput);
    inputRow->addWidget(m_input, 1);
    tracePlace(m_input, u"messenger input"_s);
    m_send = makeButton(u"messengerSend"_s, ButtonVariant::Filled, m_composer);
    m_send->setIcon(makeIcon(u"send"_s, PaletteRole::onAccent));
    m_send->setToolTip(Strings::of(u"messenger.send"_s));
    connect(m_send, &QPushButton::clicked, this, [this] { launch(send(), u"messenger: send"_s); });
    // In place of the send icon while a message goes out.
    auto* sendFace = new QHBoxLayout(m_send);
    sendFace->setContentsMargins(0, 0, 0, 0);
    m_sendSpinner = new ProgressRing(14, m_send);
    m_sendSpinner->setObjectName(u"messengerSendSpinner"_s);
    // The button is disabled while it turns: the muted ink reads on its faded ground.
    m_sendSpinner->setColour(palette.inkMuted());
    m_sendSpinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_sendSpinner->hide();
    sendFace->addWidget(m_sendSpinner, 0, Qt::AlignCenter);
    inputRow->addWidget(m_send, 0, Qt::AlignBottom);
    composer->addLayout(inputRow);
    fitInput();
    column->addWidget(m_composer);
    m_states->addWidget(ready);
    refreshComposer();

    // A language chosen while the conversation is open words what stays for its life again;
    // the header, the day labels, the typing line and the composer's state are shown again from
    // what is loaded. What the user is typing stays where it is.
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, [this, searchButton, closeSearch] {
        searchButton->setToolTip(Strings::of(u"messenger.search"_s));
        m_searchField->setPlaceholderText(Strings::of(u"messenger.search"_s));
        closeSearch->setToolTip(Strings::of(u"messenger.close_search"_s));
        m_band->setText(Strings::of(u"messenger.unreachable"_s));
        m_older->setText(Strings::of(u"messenger.load_older"_s));
        m_empty->setText(Strings::of(u"messenger.no_message"_s));
        m_readOnly->setText(Strings::of(u"messenger.read_only"_s));
        m_attach->setToolTip(Strings::of(u"mh.attach_tip"_s));
        m_input->setPlaceholderText(Strings::of(u"messenger.placeholder"_s));
        m_send->setToolTip(Strings::of(u"messenger.send"_s));
        // The bubbles' own words (a deleted message, the private line, the tips of their
        // actions and files) are made with their content: made again in the new language.
        for (auto& [id, bubble] : m_bubbles)
            bubble->restyle();
        relink();
        applyTyping();
        refreshComposer();
    });
    // A theme chosen while the conversation is open: the texts, the bubbles with their day
    // labels, quotes and file chips, and the composer take its colours (they are set in style
    // sheets, which keep the former theme's).
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this, loading] {
        const Palette& now = Palette::current();
        for (QLabel* label : {loading, m_errorText, m_subtitle, m_hiddenNotice, m_empty, m_typing, m_readOnly,
                              m_replyBand, m_progressLabel})
            setTextColour(label, now.inkMuted());
        setTextColour(m_band, now.warning());
        m_sendSpinner->setColour(now.inkMuted());
        for (auto& [id, bubble] : m_bubbles)
            bubble->restyle();
        m_mentionsStale = true;
        refreshMentions();
        refreshComposer();
        if (m_hits->isVisible())
            showHits();
        update();
    });
}

void MessengerThreadView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    queueWake();
    if (m_dropOverlay)
        m_dropOverlay->setGeometry(rect());
    applyForm();
}

void MessengerThreadView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    applyForm();
}

void MessengerThreadView::applyForm()
{
    // The window decides, as for the other views: a thread beside the pane's list in a wide
    // window keeps the desktop's form however narrow the thread itself.
    const bool phone = Responsive::isPhone(this);
    if (phone == m_phone)
        return;
    m_phone = phone;
    m_tipsBand->setCompact(phone);
    if (phone && m_dropOverlay->shown())
        setDropHovering(false);
    for (auto& [id, bubble] : m_bubbles)
        bubble->refreshFileMenus();
}

void MessengerThreadView::setDropHovering(bool hovering)
{
    const bool shown = hovering && !m_phone && m_thread.canWrite() && !m_loading && m_error.isEmpty();
    m_dropOverlay->setPending(static_cast<int>(m_attachments.pending().size()));
    m_dropOverlay->setGeometry(rect());
    const bool was = m_dropOverlay->shown();
    m_dropOverlay->setShown(shown);
    if (shown)
        m_dropOverlay->raise();
    // End-to-end runs hold a drag over the pane until the invitation is up.
    if (shown != was)
        qCDebug(lcUi).noquote() << (shown ? u"messenger drop overlay shown pending %1"_s.arg(m_dropOverlay->pending())
                                          : u"messenger drop overlay hidden"_s);
}

void MessengerThreadView::showState()
{
    if (m_loading)
        m_states->setCurrentIndex(0);
    else if (!m_error.isEmpty())
        m_states->setCurrentIndex(1);
    else
        m_states->setCurrentIndex(2);
    m_errorText->setText(m_error);
}

void MessengerThreadView::applyHeader()
{
    const Json& conversation = m_thread.conversation();
    const std::vector<Json> participants = objects(conversation, "participants");
    // The dossier's picture for its group, the first person of the client for a private one.
    QString avatarUrl;
    QString avatarName = m_options.dossierName;
    if (flag(conversation, "private")) {
        for (const Json& p : participants)
            if (text(p, "side") == u"company"_s) {
                avatarUrl = text(p, "avatar");
                avatarName = text(p, "name");
                break;
            }
    } else if (const Json* shop = json::at(conversation, "shop"); shop && shop->is_object()) {
        avatarUrl = text(*shop, "avatar");
        if (const QString name = text(*shop, "name"); !name.isEmpty())
            avatarName = name;
    }
    if (const QString key = avatarUrl + u'\n' + avatarName; key != m_headerAvatarKey || !m_headerAvatar) {
        m_headerAvatarKey = key;
        if (m_headerAvatar)
            m_headerAvatar->deleteLater();
        m_headerAvatar = new MessengerAvatar(
            m_pictures, {.url = avatarUrl, .name = avatarName, .initials = {}, .size = kHeaderAvatar},
            m_headerAvatarSlot);
        m_headerAvatar->setObjectName(u"messengerHeaderAvatar"_s);
        m_headerAvatarSlot->layout()->addWidget(m_headerAvatar);
    }
    if (flag(conversation, "private")) {
        QStringList company;
        bool outside = false;
        for (const Json& p : participants)
            if (text(p, "side") == u"company"_s) {
                company << text(p, "name");
                const Json* inGroup = json::at(p, "in_group");
                outside = outside || (inGroup && inGroup->is_boolean() && !inGroup->get<bool>());
            }
        m_title->setText((company.isEmpty() ? m_options.dossierName : company.join(u", "_s)) + u"  · "_s
                         + Strings::of(u"msgp.private"_s));
        m_subtitle->setText(Strings::of(outside ? u"msgp.header_outside"_s : u"msgp.header_hint"_s));
    } else {
        const Json* shop = json::at(conversation, "shop");
        const QString name = shop ? text(*shop, "name") : QString();
        m_title->setText(name.isEmpty() ? m_options.dossierName : name);
        m_subtitle->setText(Strings::plural(u"messenger.members"_s, qint64(participants.size()),
                                            {{u"n"_s, QString::number(participants.size())}}));
    }
    const bool hide = m_handled->hideHandled();
    m_handledToggle->setIcon(makeIcon(hide ? u"check_circle"_s : u"check_circle_outline"_s,
                                      hide ? PaletteRole::success : PaletteRole::inkMuted));
    m_handledToggle->setToolTip(Strings::of(hide ? u"mh.show_handled"_s : u"mh.hide_handled"_s));
}

QString MessengerThreadView::timeOf(const QString& value) const
{
    return MessengerStamps(Session::zoneOf(m_options.session), interfaceLocale()).time(value);
}

QString MessengerThreadView::dayOf(const QString& value) const
{
    const QDateTime now = m_options.now ? m_options.now() : QDateTime::currentDateTimeUtc();
    return MessengerStamps(Session::zoneOf(m_options.session), interfaceLocale()).day(value, now);
}

std::vector<MentionCandidate> MessengerThreadView::candidates() const
{
    return MentionCandidate::fromParticipants(json::at(m_thread.conversation(), "participants"));
}

QStringList MessengerThreadView::mentionNames() const
{
    QStringList out;
    for (const MentionCandidate& c : candidates())
        out << c.name;
    return out;
}

void MessengerThreadView::addBubbles(const std::vector<std::int64_t>& ids, bool atTop)
{
    // Bubbles go in blocks of at most kBlock: a message added at either end lays out its own
    // block and the short column of blocks, never every bubble of a long thread, and an older
    // page moves the blocks below it, not each of their bubbles.
    QWidget* block = atTop ? nullptr : m_tailBlock.data();
    int blockAt = kBeforeBlocks;
    // An older page comes while the reader is anywhere: made whole, its fifty bubbles would cost
    // more than everything else it does, though only those near the reader are ever seen.
    const int sleeping = atTop && !m_bubbles.empty() ? typicalBubbleHeight() : 0;
    for (const std::int64_t id : ids) {
        if (m_bubbles.contains(id))
            continue;
        if (!block || block->layout()->count() >= kBlock) {
            block = new ThreadBlock(m_column->parentWidget());
            // Above the stretch that ends the column, or over the blocks already there.
            m_column->insertWidget(atTop ? blockAt++ : m_column->count() - 1, block);
            if (!atTop || !m_tailBlock)
                m_tailBlock = block;
        }
        auto* bubble = new MessengerBubble(*this, id, block, sleeping);
        static_cast<QVBoxLayout*>(block->layout())->addWidget(bubble);
        m_bubbles.emplace(id, bubble);
        if (sleeping > 0)
            ++m_sleeping;
    }
    if (sleeping > 0)
        queueWake();
}

int MessengerThreadView::typicalBubbleHeight() const
{
    // The newest block is awake: its bubbles' mean height stands for a message of this thread.
    constexpr int kFallback = 72;
    if (!m_tailBlock || m_tailBlock->layout()->count() == 0 || m_tailBlock->height() <= 0)
        return kFallback;
    return std::max(24, m_tailBlock->height() / m_tailBlock->layout()->count());
}

void MessengerThreadView::queueWake()
{
    if (m_sleeping == 0 || m_wakeQueued)
        return;
    m_wakeQueued = true;
    QPointer<MessengerThreadView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_wakeQueued = false;
        self->wakeInView();
    });
}

void MessengerThreadView::wakeInView()
{
    if (m_sleeping == 0 || !m_scroll->widget())
        return;
    QWidget* list = m_scroll->widget();
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const int screen = std::max(1, m_scroll->viewport()->height());
    // What is in view and a quarter of a screen either side: a bubble is dear to make, and a
    // pass runs again at every step of the scroll and once the woken ones are laid out.
    const int top = bar->value() - screen / 4;
    const int bottom = bar->value() + screen + screen / 4;
    std::vector<MessengerBubble*> near;
    for (auto& [id, bubble] : m_bubbles) {
        // A bubble its block has not placed yet stands nowhere: the pass after the layout sees it.
        if (bubble->awake() || bubble->isHidden() || !bubble->testAttribute(Qt::WA_Resized)
            || !bubble->parentWidget()->testAttribute(Qt::WA_Resized))
            continue;
        const int y = bubble->mapTo(list, QPoint(0, 0)).y();
        if (y + bubble->height() >= top && y <= bottom)
            near.push_back(bubble);
    }
    if (near.empty())
        return;
    // What wakes above the reader grows above them: the distance from the end holds (after a
    // jump, the message jumped to holds instead).
    if (!m_jumped && !m_keepFromEnd && !m_stickToEnd)
        m_keepFromEnd = bar->maximum() - bar->value();
    for (MessengerBubble* bubble : near) {
        bubble->wake();
        --m_sleeping;
    }
}

void MessengerThreadView::wakeFrom(std::int64_t id)
{
    if (m_sleeping == 0)
        return;
    bool from = false;
    for (const Json& m : m_thread.messages()) {
        const auto each = tolerantId(json::at(m, "id"));
        if (!each)
            continue;
        from = from || *each == id;
        if (!from)
            continue;
        if (const auto it = m_bubbles.find(*each); it != m_bubbles.end() && !it->second->awake()) {
            it->second->wake();
            --m_sleeping;
        }
    }
}

void MessengerThreadView::clearBubbles()
{
    m_jumped.reset();
    m_bubbles.clear();
    m_sleeping = 0;
    m_tailBlock = nullptr;
    m_dayLabels.clear();
    for (int i = m_column->count() - 2; i >= kBeforeBlocks; --i)
        if (QWidget* block = m_column->itemAt(i)->widget())
            discardWidget(block);
}

void MessengerThreadView::keyboardNear(std::int64_t id)
{
    // The shown messages in the thread's order, those deleted aside: nothing to act on there.
    std::vector<MessengerBubble*> shown;
    std::size_t after = 0;
    for (const Json& m : m_thread.messages()) {
        const auto each = tolerantId(json::at(m, "id"));
        if (!each)
            continue;
        if (*each == id) {
            after = shown.size();
            continue;
        }
        const auto it = m_bubbles.find(*each);
        if (it != m_bubbles.end() && it->second->awake() && !it->second->isHidden() && !flag(m, "is_deleted"))
            shown.push_back(it->second);
    }
    QWidget* next = after < shown.size() ? shown[after] : after > 0 ? shown[after - 1] : nullptr;
    (next ? next : static_cast<QWidget*>(m_input))->setFocus(Qt::OtherFocusReason);
}

void MessengerThreadView::refreshBubble(std::int64_t id)
{
    if (const auto it = m_bubbles.find(id); it != m_bubbles.end())
        it->second->refresh();
}

void MessengerThreadView::relink()
{
    applyHeader();
    // A message's day label is worked out once; they are all made again when the day, the
    // time zone or the language changes.
    const QDateTime now = m_options.now ? m_options.now() : QDateTime::currentDateTimeUtc();
    const QString zone = Session::zoneOf(m_options.session);
    const QString dayKey = zone + u'|' + AppLocale::instance().code.value() + u'|'
                           + UserTime::wallIn(zone, now).date().toString(Qt::ISODate);
    if (dayKey != m_dayLabelsKey) {
        m_dayLabels.clear();
        m_dayLabelsKey = dayKey;
    }
    const MessengerStamps stamps(zone, interfaceLocale());
    QString lastDay;
    bool first = true;
    std::optional<Json> previousSender;
    int hidden = 0;
    for (const Json& m : m_thread.messages()) {
        const auto id = tolerantId(json::at(m, "id"));
        if (!id)
            continue;
        const auto it = m_bubbles.find(*id);
        if (it == m_bubbles.end())
            continue;
        const auto strict = strictId(m);
        const bool hide = m_handled->hideHandled() && strict && m_handled->contains(*strict);
        // Shown by its block, hidden only when asked: showing a widget polishes it, and a page
        // of new bubbles would be polished here once more for nothing.
        if (MessengerBubble* bubble = it->second;
            hide ? !bubble->isHidden() : bubble->testAttribute(Qt::WA_WState_ExplicitShowHide) && bubble->isHidden())
            bubble->setVisible(!hide);
        if (hide) {
            ++hidden;
            continue;
        }
        auto known = m_dayLabels.find(*id);
        if (known == m_dayLabels.end()) {
            QString label = stamps.day(text(m, "created_at"), now);
            if (label.isNull())
                label = u""_s; // an unparsable time still opens a (blank) day
            known = m_dayLabels.emplace(*id, std::move(label)).first;
        }
        const QString& day = known->second;
        const Json* sender = json::at(m, "sender_id");
        const Json senderValue = sender ? *sender : Json();
        const bool grouped = !first && previousSender == senderValue && day == lastDay;
        it->second->setSeparator(first || day != lastDay ? day : QString());
        it->second->setGrouped(grouped);
        lastDay = day;
        previousSender = senderValue;
        first = false;
    }
    m_older->setVisible(m_thread.hasMore());
    setEnabledKeepingFocus(m_older, !m_loadingOlder);
    m_hiddenNotice->setVisible(hidden > 0);
    m_hiddenNotice->setText(hidden == 1
                                ? Strings::of(u"mh.handled_hidden_one"_s)
                                : Strings::of(u"mh.handled_hidden_many"_s, {{u"n"_s, QString::number(hidden)}}));
    m_empty->setVisible(m_thread.messages().empty());
    m_shownCount = static_cast<int>(m_bubbles.size()) - hidden;
    m_hiddenCount = hidden;
    traceShown();
    // A message shown again may be one that still sleeps.
    queueWake();
}

void MessengerThreadView::traceShown()
{
    // What the thread shows, once per change: end-to-end runs follow the conversation by it.
    if (!lcUi().isDebugEnabled() || m_loading)
        return;
    const QString line = u"messenger thread %1 loaded %2 more %3 shown %4 hidden %5 pending %6 reply %7 %8"_s
                             .arg(m_options.conversation.value_or(u"group"_s))
                             .arg(m_thread.messages().size())
                             .arg(m_thread.hasMore() ? u"yes"_s : u"no"_s)
                             .arg(m_shownCount)
                             .arg(m_hiddenCount)
                             .arg(m_attachments.pending().size())
                             .arg(m_replyTo ? QString::number(*m_replyTo) : u"none"_s)
                             .arg(m_sending           ? u"sending"_s
                                  : m_error.isEmpty() ? u"ready"_s
                                                      : u"failed"_s);
    if (line == m_lastTrace)
        return;
    m_lastTrace = line;
    qCDebug(lcUi).noquote() << line;
}

void MessengerThreadView::applyTyping()
{
    const QStringList& names = m_thread.typing();
    m_typing->setVisible(!names.isEmpty());
    if (names.size() == 1)
        m_typing->setText(Strings::of(u"messenger.typing_one"_s, {{u"name"_s, names.front()}}));
    else if (!names.isEmpty())
        m_typing->setText(Strings::of(u"messenger.typing_many"_s, {{u"names"_s, names.join(u", "_s)}}));
    m_band->setVisible(m_unreachable);
}

void MessengerThreadView::toBottom()
{
    QPointer<MessengerThreadView> self(this);
    m_stickToEnd = true;
    m_keepFromEnd.reset();
    m_jumped.reset();
    QTimer::singleShot(0, this, [self] {
        // A jump made meanwhile keeps its message in front of the reader.
        if (self && !self->m_jumped)
            self->m_scroll->verticalScrollBar()->setValue(self->m_scroll->verticalScrollBar()->maximum());
    });
}

QCoro::Task<void> MessengerThreadView::load()
{
    QPointer<MessengerThreadView> self(this);
    const DossierToken company = m_options.company;
    const auto conversation = m_options.conversation;
    std::optional<Json> answer;
    std::exception_ptr failure;
    try {
        Json got = co_await m_api.messenger().messengerThread(company, conversation);
        answer.emplace(std::move(got));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_loading = false;
    if (!answer) {
        const auto api = apiFailure(failure);
        const QString key = loadFailureKey(api ? api->code : std::nullopt);
        m_error = key.isEmpty() ? failureText(failure) : Strings::of(key);
        showState();
        co_return;
    }
    clearBubbles();
    m_thread.loadFirstPage(*answer);
    m_error.clear();
    m_unreachable = false;
    std::vector<std::int64_t> ids;
    for (const Json& m : m_thread.messages())
        if (const auto id = tolerantId(json::at(m, "id")))
            ids.push_back(*id);
    addBubbles(ids, false);
    relink();
    applyTyping();
    refreshComposer();
    showState();
    toBottom();
    if (m_options.onChanged)
        m_options.onChanged();
}

QCoro::Task<void> MessengerThreadView::poll()
{
    const bool active = !qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                        || QGuiApplication::applicationState() == Qt::ApplicationActive;
    if (m_loading || !m_error.isEmpty() || !active)
        co_return;
    QPointer<MessengerThreadView> self(this);
    std::optional<Json> answer;
    std::exception_ptr failure;
    try {
        Json got =
            co_await m_api.messenger().messengerPoll(m_options.company, m_thread.pollCursor(), m_options.conversation);
        answer.emplace(std::move(got));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!answer) {
        const auto api = apiFailure(failure);
        if (api && api->code == u"bridge_unreachable"_s && !m_unreachable) {
            m_unreachable = true;
            applyTyping();
        }
        co_return;
    }
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const bool atBottom = bar->maximum() - bar->value() < 120;
    const MessengerThread::Change change = m_thread.applyPoll(*answer);
    if (change.reload) {
        // More came than one page shows: the newest page, as on opening.
        co_await load();
        co_return;
    }
    const bool wasUnreachable = std::exchange(m_unreachable, false);
    if (!change.any() && !wasUnreachable)
        co_return;
    if (!change.appended.empty())
        m_keepFromEnd.reset(); // a reader above stays where they are, not at the distance from the end
    addBubbles(change.appended, false);
    // A send that failed but was stored all the same: the thread shows it, the composer does
    // not offer it again.
    if (m_unsettled && !m_sending)
        for (const std::int64_t id : change.appended)
            if (const Json* m = m_thread.find(id); m && m_unsettled->storedAs(*m)) {
                const SendAttempt stored = *m_unsettled;
                settleSent(stored, stored.text);
                refreshComposer();
                break;
            }
    for (const std::int64_t id : change.touched)
        refreshBubble(id);
    if (change.readsChanged)
        for (auto& [id, bubble] : m_bubbles)
            if (const Json* m = m_thread.find(id); m && flag(*m, "is_mine"))
                bubble->refreshMarks();
    relink();
    applyTyping();
    if (!change.appended.empty()) {
        if (m_options.onChanged)
            m_options.onChanged();
        // A reader a jump led to a message near the end keeps it in front of them.
        if (atBottom && !m_jumped)
            toBottom();
    }
}

QCoro::Task<bool> MessengerThreadView::loadOlder()
{
    if (m_loadingOlder)
        co_return false;
    QPointer<MessengerThreadView> self(this);
    m_loadingOlder = true;
    // Held here too: the gate opens for its waiters even when the view has gone meanwhile.
    const std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    m_olderPage = gate;
    // The button refuses a second page while one comes: the keyboard on it waits there.
    setEnabledKeepingFocus(m_older, false);
    bool came = false;
    std::exception_ptr failure;
    const int offset = static_cast<int>(m_thread.messages().size());
    try {
        const Json page = co_await m_api.messenger().messengerThread(m_options.company, m_options.conversation, offset);
        if (self) {
            QScrollBar* bar = m_scroll->verticalScrollBar();
            if (!m_jumped)
                m_keepFromEnd = bar->maximum() - bar->value();
            const MessengerThread::Change change = m_thread.applyOlderPage(page);
            std::vector<std::int64_t> ids;
            for (int i = 0; i < change.prepended; ++i)
                if (const auto id = tolerantId(json::at(m_thread.messages()[static_cast<std::size_t>(i)], "id")))
                    ids.push_back(*id);
            addBubbles(ids, true);
            relink();
            came = true;
        }
    } catch (const ApiException& e) {
        if (self)
            toast(e.message);
    } catch (...) {
        // Whatever else went wrong, the next page must still be asked for.
        failure = std::current_exception();
    }
    if (self) {
        m_loadingOlder = false;
        setEnabledKeepingFocus(m_older, true);
    }
    gate->open();
    if (failure)
        std::rethrow_exception(failure);
    co_return came;
}

void MessengerThreadView::onInput()
{
    if (m_inputLimit->cut())
        return;
    refreshComposer();
    refreshMentions();
    if (m_input->toPlainText().trimmed().isEmpty() || !m_thread.canWrite())
        return;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        (m_options.now ? m_options.now() : QDateTime::currentDateTimeUtc()).toMSecsSinceEpoch()
        * std::chrono::milliseconds(1));
    if (!m_typingNotice.shouldSend(now))
        return;
    ApiClient* api = &m_api;
    const DossierToken company = m_options.company;
    const auto conversation = m_options.conversation;
    launch(
        [api, company, conversation]() -> QCoro::Task<void> {
            try {
                co_await api->messenger().messengerTyping(company, conversation);
            } catch (...) {
                // Only a hint to the other side: a lost one is not worth a word.
            }
        },
        u"messenger: typing"_s);
}

void MessengerThreadView::fitInput()
{
    // The plain text layout counts the document's height in lines, wrapped ones included.
    const int lines = std::clamp(qCeil(m_input->document()->documentLayout()->documentSize().height()), 1, 6);
    const QMargins margins = m_input->contentsMargins();
    // The field counts a line as shown only when it ends a pixel inside the margin below it.
    const int height = lines * m_input->fontMetrics().lineSpacing() + qCeil(2 * m_input->document()->documentMargin())
                       + 1 + margins.top() + margins.bottom();
    if (m_input->height() != height || m_input->minimumHeight() != height)
        m_input->setFixedHeight(height);
}

void MessengerThreadView::refreshMentions()
{
    const QString textNow = m_input->toPlainText();
    const int cursor = m_input->textCursor().position();
    if (!m_mentions.refresh(textNow, cursor, candidates()) && !m_mentionsStale
        && m_mentionReveal->revealed() == m_mentions.visible())
        return;
    m_mentionsStale = false;
    // A closing menu fades out with the people it showed; an open one shows a change at once.
    m_mentionReveal->setRevealed(m_mentions.visible());
    if (!m_mentions.visible())
        return;
    QLayout* rows = m_mentionBox->layout();
    clearLayout(rows);
    auto* title = textLabel(QString(), {.name = u"messengerMentionTitle"_s,
                                        .wrap = true,
                                        .colour = Palette::current().inkMuted(),
                                        .parent = m_mentionBox});
    title->setText(u"@ "_s + Strings::of(u"mh.mention_title"_s) + u"   "_s + Strings::of(u"mh.mention_keys"_s));
    rows->addWidget(title);
    int i = 0;
    for (const MentionCandidate& c : m_mentions.items()) {
        auto* row = new QPushButton(m_mentionBox);
        row->setObjectName(u"mention-"_s + QString::number(c.id));
        row->setFlat(true);
        row->setAccessibleName(c.name);
        const QString side = c.side == u"firm"_s      ? Strings::of(u"mh.mention_firm"_s)
                             : c.side == u"company"_s ? Strings::of(u"mh.mention_company"_s)
                                                      : QString();
        // The person's picture, their name and their side; the row itself takes the press.
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 3, 8, 3);
        line->setSpacing(8);
        auto* avatar = new MessengerAvatar(m_pictures,
                                           {.url = c.avatar.value_or(QString()),
                                            .name = c.name,
                                            .initials = c.initials.value_or(QString()),
                                            .size = kMentionAvatar},
                                           row);
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(avatar);
        auto* name = new QLabel(row);
        name->setObjectName(u"messengerMentionName"_s);
        name->setTextFormat(Qt::PlainText);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        name->setMinimumWidth(0);
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QFont f = name->font();
        f.setWeight(i == m_mentions.index() ? QFont::DemiBold : QFont::Medium);
        name->setFont(f);
        name->setText(name->fontMetrics().elidedText(c.name, Qt::ElideRight, 360));
        line->addWidget(name, 1);
        if (!side.isEmpty()) {
            auto* sideLabel = textLabel(QString(), {.name = u"messengerMentionSide"_s,
                                                    .wrap = true,
                                                    .colour = Palette::current().inkMuted(),
                                                    .parent = row});
            sideLabel->setWordWrap(false);
            sideLabel->setText(side);
            sideLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
            line->addWidget(sideLabel);
        }
        row->setMinimumHeight(kMentionAvatar + 6);
        // The highlighted person on the soft accent tint, the others on the menu's ground.
        StyleRule look(u"QPushButton"_s);
        if (i == m_mentions.index())
            look.background(Palette::current().accentSoft());
        else
            look.transparentBackground();
        applyStyle(row, {look.noBorder().radius(6)});
        connect(row, &QPushButton::clicked, this, [this, c] {
            if (const auto edit = m_mentions.pick(c, m_input->toPlainText(), m_input->textCursor().position())) {
                m_input->setPlainText(edit->text);
                QTextCursor cursor = m_input->textCursor();
                cursor.setPosition(edit->cursor);
                m_input->setTextCursor(cursor);
                m_input->setFocus();
            }
        });
        rows->addWidget(row);
        tracePlace(row, u"messenger mention %1"_s.arg(c.id));
        ++i;
    }
}

bool MessengerThreadView::eventFilter(QObject* watched, QEvent* event)
{
    if (m_jumped && event->type() == QEvent::Move)
        if (const auto it = m_bubbles.find(m_jumped->id);
            it != m_bubbles.end() && (watched == it->second || watched == it->second->parentWidget()))
            holdJumped();
    // A theme's font changes the height of a line.
    if (watched == m_input && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        QTimer::singleShot(0, this, &MessengerThreadView::fitInput);
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        MentionMenuState::Key mentionKey = MentionMenuState::Key::Other;
        switch (key->key()) {
        case Qt::Key_Down:
            mentionKey = MentionMenuState::Key::Down;
            break;
        case Qt::Key_Up:
            mentionKey = MentionMenuState::Key::Up;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            mentionKey = MentionMenuState::Key::Pick;
            break;
        case Qt::Key_Escape:
            mentionKey = MentionMenuState::Key::Escape;
            break;
        default:
            break;
        }
        std::optional<MentionMenuState::Edit> edit;
        const QString textNow = m_input->toPlainText();
        const int cursor = m_input->textCursor().position();
        if (m_mentions.handleKey(mentionKey, textNow, cursor, candidates(), &edit)) {
            if (edit) {
                m_input->setPlainText(edit->text);
                QTextCursor moved = m_input->textCursor();
                moved.setPosition(edit->cursor);
                m_input->setTextCursor(moved);
            }
            // The highlight moved or the menu closed: shown again from the state.
            m_mentionsStale = true;
            refreshMentions();
            return true;
        }
        // The main Enter sends; Shift+Enter and the keypad's Enter add a line.
        if (key->key() == Qt::Key_Return && !(key->modifiers() & Qt::ShiftModifier)) {
            launch(send(), u"messenger: send"_s);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MessengerThreadView::refreshComposer()
{
    const bool write = m_thread.canWrite();
    m_composer->setVisible(write && !m_loading);
    m_tipsArea->setVisible(write && !m_loading && !m_tipsHidden);
    m_readOnly->parentWidget()->setVisible(!write && !m_loading);
    const Json* reply = m_replyTo ? m_thread.find(*m_replyTo) : nullptr;
    m_replyIcon->setVisible(reply != nullptr);
    m_replyBand->setVisible(reply != nullptr);
    m_replyClose->setVisible(reply != nullptr);
    if (reply) {
        QString preview = text(*reply, "message").trimmed();
        if (preview.isEmpty())
            preview = Strings::of(u"messenger.files"_s);
        setElidedText(m_replyBand, Strings::of(u"common.labelled"_s,
                                               {{u"label"_s, text(*reply, "sender_name")}, {u"value"_s, preview}}));
    }
    // The files' crosses are made again for every file taken away and every step of a send:
    // the keyboard goes to the cross of the file now in the place of the one taken away, of the
    // file now last, or to the message field once none is left.
    const bool onTheFiles = m_pendingStrip->isAncestorOf(QApplication::focusWidget());
    FocusHold hold;
    const FocusKeep keep(hold, this, {m_pendingStrip});
    QLayout* chips = m_pendingStrip->layout();
    clearLayout(chips);
    const Palette& palette = Palette::current();
    for (const PendingFile& file : m_attachments.pending()) {
        // A picture shows itself (the preview of the last file of its name); any other file
        // its type's icon and its name. The cross in the corner takes this very file away.
        auto* chip = new QFrame(m_pendingStrip);
        chip->setObjectName(u"messengerPendingChip"_s);
        applyStyle(chip, {StyleRule(u"QFrame#messengerPendingChip"_s).border(palette.border()).radius(8)});
        chip->setFixedHeight(kChipHeight);
        auto* inside = new QHBoxLayout(chip);
        const auto preview = m_attachments.previews().constFind(file.file.name);
        QPixmap picture;
        if (preview != m_attachments.previews().constEnd())
            picture.loadFromData(*preview);
        if (!picture.isNull()) {
            chip->setFixedWidth(kPictureChipWidth);
            inside->setContentsMargins(2, 2, 2, 2);
            auto* shown = new QLabel(chip);
            shown->setObjectName(u"messengerPendingPicture"_s);
            shown->setAlignment(Qt::AlignCenter);
            shown->setPixmap(picture.scaled(QSize(kPictureChipWidth - 4, kChipHeight - 4) * devicePixelRatioF(),
                                            Qt::KeepAspectRatio, Qt::SmoothTransformation));
            inside->addWidget(shown, 1);
        } else {
            chip->setFixedWidth(kFileChipWidth);
            inside->setContentsMargins(8, 4, 22, 4);
            inside->setSpacing(6);
            inside->addWidget(new IconMark(fileIconOf(file.file.name), PaletteRole::accent, 20, chip));
            auto* name = new QLabel(chip);
            name->setObjectName(u"messengerPendingName"_s);
            name->setTextFormat(Qt::PlainText);
            name->setWordWrap(true);
            const QFontMetrics metrics = name->fontMetrics();
            const int room = kFileChipWidth - 8 - 22 - 26;
            // Two lines at most, the second cut with an ellipsis.
            QString first = file.file.name;
            int cut = first.size();
            while (cut > 1 && metrics.horizontalAdvance(first.left(cut)) > room)
                --cut;
            const QString rest = file.file.name.mid(cut);
            name->setText(rest.isEmpty() ? first
                                         : first.left(cut) + u'\n' + metrics.elidedText(rest, Qt::ElideRight, room));
            name->setToolTip(file.file.name);
            inside->addWidget(name, 1);
        }
        auto* remove = new QToolButton(chip);
        remove->setObjectName(u"messengerPendingRemove"_s);
        remove->setAutoRaise(true);
        remove->setIcon(makeIcon(u"close"_s, PaletteRole::inkMuted));
        remove->setIconSize(QSize(12, 12));
        remove->setFixedSize(18, 18);
        // A disc of the surface under the cross, so that it reads over a picture too.
        applyStyle(remove, {StyleRule(u"QToolButton"_s).background(palette.surface()).noBorder().radius(9)});
        remove->setToolTip(Strings::of(u"messenger.delete_file"_s));
        remove->move(chip->width() - 20, 2);
        remove->setEnabled(!m_sending);
        const std::uint64_t serial = file.serial;
        connect(remove, &QToolButton::clicked, this, [this, serial] { m_attachments.remove(serial); });
        chips->addWidget(chip);
    }
    static_cast<QBoxLayout*>(chips)->addStretch(1);
    showAddedNow(chips);
    m_pendingStrip->setVisible(!m_attachments.pending().empty());
    if (onTheFiles && m_attachments.pending().empty())
        m_input->setFocus(Qt::OtherFocusReason);
    m_progressRow->setVisible(m_sending && !m_attachments.pending().empty());
    // The bar and the words tell the same whole percentage.
    const int percent = qRound(std::clamp(m_progress, 0.0, 1.0) * 100);
    m_progressBar->setValue(percent);
    m_progressLabel->setText(Strings::of(u"messenger.sending"_s, {{u"pct"_s, QString::number(percent)}}));
    m_sendSpinner->setVisible(m_sending);
    m_send->setIcon(m_sending ? QIcon() : makeIcon(u"send"_s, PaletteRole::onAccent));
    m_attach->setEnabled(!m_sending);
    m_send->setEnabled(!m_sending && (!m_input->toPlainText().trimmed().isEmpty() || !m_attachments.pending().empty()));
    if (m_dropOverlay)
        m_dropOverlay->setPending(static_cast<int>(m_attachments.pending().size()));
    traceShown();
}

QCoro::Task<void> MessengerThreadView::send()
{
    const QString typed = m_input->toPlainText();
    const QString message = typed.trimmed();
    if (m_sending || (message.isEmpty() && m_attachments.pending().empty()))
        co_return;
    QPointer<MessengerThreadView> self(this);
    m_sending = true;
    m_progress = 0;
    refreshComposer();
    // Exactly these files go: files dropped meanwhile wait for the next message.
    const std::vector<PendingFile> sending = m_attachments.pending();
    std::vector<PickedFile> files;
    SendAttempt attempt{.text = message, .replyTo = m_replyTo, .files = {}, .mutationId = {}};
    for (const PendingFile& f : sending) {
        files.push_back(f.file);
        attempt.files.push_back(f.serial);
    }
    // The same message sent again after a failure is the same write: the service may have
    // stored it before the failure, and keeps one copy per mutation id.
    attempt.mutationId = m_unsettled && m_unsettled->sameMessage(attempt)
                             ? m_unsettled->mutationId
                             : QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_unsettled = attempt;
    const std::vector<std::int64_t> mentions = mentionIdsIn(message, candidates());
    ApiClientMessenger::Progress progress;
    if (!files.empty())
        progress = [self](double fraction) {
            if (self) {
                self->m_progress = fraction;
                self->refreshComposer();
            }
        };
    try {
        const Json answer =
            co_await m_api.messenger().messengerSend(m_options.company, m_options.conversation, files, mentions,
                                                     message, progress, attempt.replyTo, attempt.mutationId);
        if (self) {
            const Json* stored = json::at(answer, "message");
            const MessengerThread::Change change = m_thread.appendSent(stored ? *stored : Json());
            addBubbles(change.appended, false);
            settleSent(attempt, typed);
            relink();
            toBottom();
            if (m_options.onChanged)
                m_options.onChanged();
        }
    } catch (const ApiException& e) {
        if (self)
            toast(e.message);
    } catch (...) {
        // An answer that cannot be read, or anything else: the composer keeps the message.
        if (self)
            toast(failureText(std::current_exception()));
    }
    if (self) {
        m_sending = false;
        refreshComposer();
        m_input->setFocus();
    }
}

void MessengerThreadView::settleSent(const SendAttempt& attempt, const QString& typed)
{
    m_unsettled.reset();
    std::vector<PendingFile> files;
    for (const PendingFile& f : m_attachments.pending())
        if (std::find(attempt.files.begin(), attempt.files.end(), f.serial) != attempt.files.end())
            files.push_back(f);
    m_attachments.sent(files);
    // A reply chosen while the message was on its way is the next message's.
    if (m_replyTo == attempt.replyTo)
        m_replyTo.reset();
    // What was typed meanwhile stays; only what was sent goes.
    const QString now = m_input->toPlainText();
    const QString kept = textAfterSend(now, typed);
    if (kept != now) {
        m_input->setPlainText(kept);
        m_input->moveCursor(QTextCursor::End);
    }
}

QCoro::Task<void> MessengerThreadView::admit(std::vector<PickedFile> files, bool announce)
{
    QPointer<MessengerThreadView> self(this);
    const AdmissionReport report = co_await m_attachments.admit(std::move(files));
    if (!self)
        co_return;
    if (announce)
        qCDebug(lcUi).noquote() << "messenger drop admitted" << report.added << "refused" << report.refusals.size()
                                << "full" << (report.full ? "yes" : "no");
    for (const Refusal& refusal : report.refusals)
        toast(Strings::of(refusal.key, {{u"name"_s, refusal.name}}));
    if (report.full)
        toast(Strings::of(u"messenger.too_many_files"_s));
    if (announce && report.added > 1)
        notice(Strings::of(u"mh.files_added_many"_s, {{u"n"_s, QString::number(report.added)}}));
    m_input->setFocus();
}

void MessengerThreadView::addDropped(std::vector<PickedFile> files)
{
    if (!m_thread.canWrite() || files.empty())
        return;
    launch(admit(std::move(files), true), u"messenger: drop"_s);
}

QCoro::Task<void> MessengerThreadView::pickFiles()
{
    QPointer<MessengerThreadView> self(this);
    auto picking = FileSaver::instance().pickFiles(QString(), acceptedExtensions(), true);
    const std::optional<std::vector<PickedFile>> picked = co_await std::move(picking);
    if (!self || !picked)
        co_return;
    co_await admit(*picked, false);
}

QCoro::Task<void> MessengerThreadView::attach()
{
    // The sheet is the phone layout's own: the desktop, however narrow its window, has none.
    const auto* entry = m_phone ? FeatureRegistry::find<MessengerAttachEntry>(this) : nullptr;
    if (!entry || !entry->choose) {
        co_await pickFiles();
        co_return;
    }
    QPointer<MessengerThreadView> self(this);
    const auto choose = entry->choose;
    const std::optional<MessengerAttachSource> source = co_await choose(this);
    if (!self || !source)
        co_return;
    if (*source == MessengerAttachSource::photos)
        co_await pickPhotos();
    else
        co_await pickFiles();
}

QCoro::Task<void> MessengerThreadView::pickPhotos()
{
    QPointer<MessengerThreadView> self(this);
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    auto picking = FileSaver::instance().pickFiles(QString(), pictureExtensions(), true, pictures);
    std::optional<std::vector<PickedFile>> picked = co_await std::move(picking);
    if (!self || !picked)
        co_return;
    if (picked->size() > std::size_t(kMaxPhotosPicked))
        picked->resize(std::size_t(kMaxPhotosPicked));
    co_await admit(std::move(*picked), false);
}

void MessengerThreadView::replyTo(std::int64_t id)
{
    m_replyTo = id;
    refreshComposer();
    m_input->setFocus();
}

void MessengerThreadView::toggleHandled(std::int64_t id)
{
    const Json* m = m_thread.find(id);
    if (const auto strict = m ? strictId(*m) : std::nullopt)
        m_handled->toggle(*strict);
}

namespace {

// The conversation's question before what disappears for the other side too: true only once
// the user confirms.
QCoro::Task<bool> confirmRemoval(QPointer<MessengerThreadView> view, QString name, QString title, QString body,
                                 QString action)
{
    Navigator* navigator = view ? Navigator::of(view) : nullptr;
    if (!navigator)
        co_return false;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(name);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(u"help_outline"_s, PaletteRole::accent));
    dialog->setTitle(title);
    dialog->setContentText(body);
    dialog->addAnswer(Strings::of(u"messenger.cancel"_s), u"cancel"_s, false, false);
    // Filled in the error colour: what it confirms cannot be taken back.
    QPushButton* confirm = dialog->addAnswer(action, u"confirm"_s, true, true);
    followTheme(confirm, [confirm] {
        const Palette& palette = Palette::current();
        applyStyle(confirm, {StyleRule(u"QPushButton"_s)
                                 .background(palette.error())
                                 .borderColor(palette.error())
                                 .color(palette.onAccent())});
    });
    DialogOptions options;
    options.name = name;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    co_return view&& answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

} // namespace

void MessengerThreadView::deleteMessage(std::int64_t id)
{
    QPointer<MessengerThreadView> self(this);
    launch(
        [self, id]() -> QCoro::Task<void> {
            // It disappears on the client's side too: asked first.
            if (!co_await confirmRemoval(self, u"messengerDeleteConfirm"_s, Strings::of(u"messenger.delete_title"_s),
                                         Strings::of(u"messenger.delete_body"_s), Strings::of(u"messenger.delete"_s))
                || !self)
                co_return;
            try {
                co_await self->m_api.messenger().messengerDeleteMessage(self->m_options.company, id);
                if (!self)
                    co_return;
                // The keyboard on the message it deletes (its own action, given back once the
                // question closed) goes on to a neighbour rather than nowhere.
                const auto at = self->m_bubbles.find(id);
                const bool onIt =
                    !QApplication::focusWidget() || (at != self->m_bubbles.end() && at->second->holdsKeyboard());
                if (self->m_thread.markDeleted(id))
                    self->refreshBubble(id);
                if (onIt && !QApplication::focusWidget())
                    self->keyboardNear(id);
                if (self->m_options.onChanged)
                    self->m_options.onChanged();
            } catch (const std::exception& e) {
                if (self)
                    self->toast(failureText(e));
            }
        },
        u"messenger: delete"_s);
}

void MessengerThreadView::removeFile(std::int64_t id, std::int64_t attachment)
{
    QPointer<MessengerThreadView> self(this);
    launch(
        [self, id, attachment]() -> QCoro::Task<void> {
            if (!co_await confirmRemoval(
                    self, u"messengerDeleteFileConfirm"_s, Strings::of(u"messenger.delete_file_title"_s),
                    Strings::of(u"messenger.delete_file_body"_s), Strings::of(u"messenger.delete_file"_s))
                || !self)
                co_return;
            ApiClient& api = self->m_api;
            const DossierToken company = self->m_options.company;
            try {
                co_await api.messenger().messengerDeleteAttachment(company, attachment);
            } catch (const std::exception& e) {
                if (self)
                    self->toast(failureText(e));
                co_return;
            }
            // The message loses the file in place, and reads as deleted when nothing is left of
            // it; the dossiers' list shows no file of it, so it is not told.
            if (self && self->m_thread.removeAttachment(id, attachment))
                self->refreshBubble(id);
        },
        u"messenger: remove file"_s);
}

void MessengerThreadView::fileToDocuments(std::int64_t id, const Json& file)
{
    const RefileAsk ask = refileAsk(file);
    if (ask.kind == RefileAsk::Kind::Unavailable) {
        toast(Strings::of(u"mh.file_filing_unavailable"_s));
        return;
    }
    if (ask.kind == RefileAsk::Kind::AlreadyFiled) {
        toast(Strings::of(u"mh.file_already_filed"_s));
        return;
    }
    QPointer<MessengerThreadView> self(this);
    const std::int64_t attachment = ask.id;
    launch(
        [self, id, attachment]() -> QCoro::Task<void> {
            if (!self)
                co_return;
            ApiClient& api = self->m_api;
            const DossierToken company = self->m_options.company;
            try {
                const Json answer = co_await api.messenger().messengerCorrectFiling(company, attachment, u"auto"_s);
                if (!self)
                    co_return;
                if (const Json* filing = json::at(answer, "filing"); filing && filing->is_object())
                    if (self->m_thread.setFiling(id, attachment, *filing))
                        self->refreshBubble(id);
                self->toast(Strings::of(u"mh.file_to_documents_started"_s));
            } catch (const std::exception& e) {
                if (self)
                    self->toast(failureText(e));
            }
        },
        u"messenger: file into documents"_s);
}

void MessengerThreadView::keepFiling(std::int64_t id, std::int64_t attachment, const Json& filing)
{
    m_thread.setFiling(id, attachment, filing);
}

void MessengerThreadView::setSearchOpen(bool open)
{
    const bool hadHits = m_hits->isVisible();
    m_searchBar->setVisible(open);
    m_searchField->clear();
    m_hits->hide();
    m_scroll->show();
    if (open)
        m_searchField->setFocus();
    if (hadHits)
        toBottom();
}

void MessengerThreadView::onSearchText(const QString& value)
{
    m_searchText = value.trimmed();
    if (m_searchText.size() >= 2) {
        m_search->run();
        return;
    }
    // Too short to ask: answers still on their way are dropped and the thread comes back.
    m_search->set(Json::object());
    if (m_hits->isVisible()) {
        m_hits->hide();
        m_scroll->show();
        toBottom();
    }
}

void MessengerThreadView::showHits()
{
    if (!m_search->value() || m_searchText.size() < 2)
        return;
    clearLayout(m_hitRows);
    const std::vector<Json> matches = objects(*m_search->value(), "matches");
    if (matches.empty()) {
        auto* none = textLabel(QString(), {.name = u"messengerSearchEmpty"_s,
                                           .wrap = true,
                                           .colour = Palette::current().inkMuted(),
                                           .parent = m_hits->widget()});
        none->setAlignment(Qt::AlignCenter);
        none->setText(Strings::of(u"messenger.search_empty"_s));
        m_hitRows->addWidget(none);
    }
    const QDateTime now = m_options.now ? m_options.now() : QDateTime::currentDateTimeUtc();
    const MessengerStamps stamps(Session::zoneOf(m_options.session), interfaceLocale());
    for (const Json& hit : matches) {
        const QString body = text(hit, "message");
        const QString firm = text(hit, "sender_firm");
        const auto id = tolerantId(json::at(hit, "id"));
        auto* row = new MessengerListRow(
            {.title = body.isEmpty() ? Strings::of(u"messenger.files"_s) : body,
             .subtitle = text(hit, "sender_name") + u" · "_s + stamps.stamp(text(hit, "created_at"), now),
             .initialsOf = {},
             .avatar = new MessengerAvatar(
                 m_pictures,
                 {.url = text(hit, "sender_avatar"),
                  .name = !firm.isEmpty() && text(hit, "sender_avatar").isEmpty() ? firm : text(hit, "sender_name"),
                  .initials = {},
                  .size = kHitAvatar})},
            [this, id] {
                if (id)
                    launch(jumpTo(*id), u"messenger: jump"_s);
            },
            m_hits->widget());
        row->setObjectName(u"messengerHit"_s);
        m_hitRows->addWidget(row);
        if (id)
            tracePlace(row, u"messenger hit %1"_s.arg(*id));
    }
    m_hitRows->addStretch(1);
    if (lcUi().isDebugEnabled())
        qCDebug(lcUi).noquote() << "messenger hits" << matches.size();
    m_scroll->hide();
    m_hits->show();
}

QCoro::Task<void> MessengerThreadView::jumpTo(std::int64_t id)
{
    QPointer<MessengerThreadView> self(this);
    if (lcUi().isDebugEnabled())
        qCDebug(lcUi).noquote() << "messenger jump" << id << "from" << m_thread.messages().size()
                                << (m_loadingOlder ? "waiting" : "asking");
    for (int pages = 0; pages < kJumpPages && !m_thread.contains(id) && m_thread.hasMore(); ++pages) {
        if (m_loadingOlder && m_olderPage) {
            const std::shared_ptr<Gate> inFlight = m_olderPage;
            if (!inFlight->isOpen())
                co_await qCoro(inFlight.get(), &Gate::opened);
            if (!self)
                co_return;
            continue;
        }
        const bool came = co_await loadOlder();
        if (!self)
            co_return;
        if (!came)
            break; // the failure is on screen; asking again would only repeat it
    }
    m_searchBar->hide();
    m_hits->hide();
    m_scroll->show();
    m_stickToEnd = false;
    if (const auto it = m_bubbles.find(id); it != m_bubbles.end()) {
        // From the hit to the end the thread stands as it will stay; what is older wakes as the
        // reader goes up.
        wakeFrom(id);
        setHighlight(id);
        m_highlightTicker->stop();
        m_highlightTicker->start(kHighlightFor);
        MessengerBubble* bubble = it->second;
        tracePlace(bubble, u"messenger jumped %1"_s.arg(id));
        // Two fifths down the viewport, or higher when the message is taller than the rest.
        // Its place is held from now on, not looked for once: the bubbles woken from it to the
        // end, the older ones waking above it and the pictures arriving take their height in
        // later layout passes, and each would move it otherwise.
        const int screen = m_scroll->viewport()->height();
        m_keepFromEnd.reset();
        m_jumped = Jumped{id, std::clamp(screen - bubble->sizeHint().height(), 0, screen * 2 / 5)};
        // Its own moves and its block's (a neighbour above growing) may leave the thread's length
        // as it was, and so the bar's range.
        bubble->installEventFilter(this);
        bubble->parentWidget()->installEventFilter(this);
        holdJumped();
    } else if (lcUi().isDebugEnabled()) {
        qCDebug(lcUi).noquote() << "messenger jump" << id << "not found in" << m_thread.messages().size();
    }
}

MessengerFilingChip::Options MessengerThreadView::filingOptions() const
{
    const Now now = m_options.now;
    return {.company = m_options.company,
            .canWrite = m_thread.canWrite(),
            .onOpen = m_options.onOpenFiled,
            .tickers = m_options.tickers,
            .session = m_options.session,
            .pending = m_filingPending,
            .now = [now] {
                const QDateTime at = now ? now() : QDateTime::currentDateTimeUtc();
                return std::chrono::milliseconds(at.toMSecsSinceEpoch());
            }};
}

void MessengerThreadView::holdJumped()
{
    if (!m_jumped)
        return;
    const auto it = m_bubbles.find(m_jumped->id);
    if (it == m_bubbles.end() || it->second->isHidden()) {
        m_jumped.reset();
        return;
    }
    const int y = it->second->mapTo(m_scroll->widget(), QPoint(0, 0)).y();
    m_placingJumped = true;
    m_scroll->verticalScrollBar()->setValue(y - m_jumped->offset);
    m_placingJumped = false;
}

void MessengerThreadView::setHighlight(std::optional<std::int64_t> id)
{
    if (m_highlight)
        if (const auto it = m_bubbles.find(*m_highlight); it != m_bubbles.end())
            it->second->setHighlighted(false);
    m_highlight = id;
    if (m_highlight)
        if (const auto it = m_bubbles.find(*m_highlight); it != m_bubbles.end())
            it->second->setHighlighted(true);
}

void MessengerThreadView::toast(const QString& text)
{
    MessageBar::show(this, text, kErrorBarColour, std::chrono::seconds(4));
}

void MessengerThreadView::notice(const QString& text)
{
    MessageBar::show(this, text, kNeutralBarColour, std::chrono::seconds(4));
}

} // namespace kv
