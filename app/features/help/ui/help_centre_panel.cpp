/*
 * Shows the help centre: a header, a search field and a stack of three screens for the home, a
 * page and search results. The controller holds which page is wanted; its signal leads to
 * syncPage(), which compares that with the page shown and starts a load, and then to render(),
 * which redraws the screen that mode() picks. The section tree, the search index and the pages
 * arrive from coroutines, so an answer is checked against the panel's life, language and, for
 * pages, a request number before it is kept. Clicks mostly go back to the controller and return as
 * its signal.
 */
#include "features/help/ui/help_centre_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/help/logic/help_centre_state.h"
#include "features/help/logic/help_topics.h"
#include "features/help/ui/help_actions.h"
#include "features/help/ui/help_html_view.h"
#include "features/help/ui/help_services.h"
#include "kit/controls/buttons.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "offline/offline_hub.h"
#include "shell/window_inset.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// Rows of the tree and of its stand-in results shown at most: the site's lists come from outside.
constexpr int kMaxRows = 200;

// A slug that isn't listed gets the article icon, so a section added on the site still has one.
QString sectionIcon(const QString& slug)
{
    static const QHash<QString, QStringView> icons = {{u"getting-started"_s, icon::rocketLaunch},
                                                      {u"entries"_s, icon::listAlt},
                                                      {u"documents"_s, icon::description},
                                                      {u"bank"_s, icon::accountBalance},
                                                      {u"third-parties"_s, icon::people},
                                                      {u"vat"_s, icon::percent},
                                                      {u"closing"_s, icon::lock},
                                                      {u"exports"_s, icon::download},
                                                      {u"peppol"_s, icon::hub},
                                                      {u"offline"_s, icon::cloudOff},
                                                      {u"history"_s, icon::history},
                                                      {u"settings"_s, icon::settings},
                                                      {u"security"_s, icon::shield},
                                                      {u"faq"_s, icon::quiz},
                                                      {u"changelog"_s, icon::newReleases},
                                                      {u"api"_s, icon::code}};
    return icons.value(slug, icon::article).toString();
}

// The icon's colour comes from a palette role. The button has no text, so the tooltip is what
// names it to the user.
QToolButton* headerButton(const QString& name, QStringView glyph, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(makeIcon(glyph, PaletteRole::inkMuted));
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A whole-width row that reads as a link: flat, left-aligned, several lines of plain text.
QPushButton* rowButton(const QString& name, QWidget* parent)
{
    // The caller sets the text and the click. Some callers apply a style of their own afterwards
    // and then repeat the left alignment, which a push button doesn't have by default.
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    applyStyle(button, {StyleRule(u"QPushButton"_s).transparentBackground().noBorder().set(u"text-align", u"left"_s)});
    return button;
}

// A search result: its section, title and excerpt as labels inside one button.
class ResultRow : public QPushButton {
public:
    // A push button lays out one text in one font. The labels inside give three fonts and
    // wrapping, while the row keeps a button's click, focus and keyboard use.
    explicit ResultRow(QWidget* parent) : QPushButton(parent)
    {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(0, 8, 0, 8);
        m_column->setSpacing(2);
    }
    void add(QLabel* label)
    {
        // Lets clicks pass through the label to the button; otherwise the text would be a dead
        // area in the row.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_column->addWidget(label);
    }
    // The button has no text of its own, so its usual hint would ignore the labels. The column's
    // size is given instead.
    QSize sizeHint() const override { return m_column->sizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    // The labels wrap, so a narrower panel needs a higher row; the layout above learns this height
    // here.
    int heightForWidth(int width) const override { return m_column->heightForWidth(width); }

private:
    QVBoxLayout* m_column;
};

void clearColumn(QVBoxLayout* column)
{
    clearLayout(column);
}

// The text is put in capitals after translation, so the translated strings can stay in normal
// case.
QLabel* homeHeading(const QString& key, QWidget* parent)
{
    QFont font = TextStyles::labelSmall();
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    auto* label = styledLabel(Strings::of(key).toUpper(), font,
                              {.name = u"helpHomeHeading"_s, .wrap = true, .tone = TextTone::muted, .parent = parent});
    label->setContentsMargins(0, Spacing::gap(), 0, Spacing::gap() / 2);
    return label;
}

} // namespace

// The order matters: the widgets are built first, then the signals connected, then the first load
// and drawing. applyTheme(), syncPage() and render() use the title, search field and stack without
// a null check.
HelpCentrePanel::HelpCentrePanel(HelpRuntime& help, QWidget* parent)
    : QWidget(parent), m_help(help), m_lang(AppLocale::instance().code.value())
{
    setObjectName(u"helpCentre"_s);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildHeader(column);

    m_search = new QLineEdit(this);
    m_search->setObjectName(u"helpSearch"_s);
    m_search->setPlaceholderText(Strings::of(u"help.search_hint"_s));
    m_search->addAction(makeIcon(icon::search, PaletteRole::inkMuted), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(Spacing::card(), Spacing::gap(), Spacing::card(), Spacing::gap());
    searchRow->addWidget(m_search);
    column->addLayout(searchRow);
    // The query is kept trimmed nowhere but in mode() and the no-results text. A redraw follows
    // each keystroke, with no request to the site, since results come from the index or tree
    // already held.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_query = text;
        render();
    });

    m_body = new QStackedWidget(this);
    m_body->setObjectName(u"helpBody"_s);
    // The order of these three fixes their indexes: home 0, reader 1, results 2. render() switches
    // by those numbers.
    m_body->addWidget(buildHome());
    m_body->addWidget(buildReader());
    m_body->addWidget(buildResults());
    column->addWidget(m_body, 1);

    // syncPage() comes first because mode() reads the shown path it sets; the other way round, the
    // screen of the page before would be drawn.
    connect(&help.controller(), &HelpController::changed, this, [this] {
        syncPage();
        render();
    });
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, &HelpCentrePanel::onLanguage);
    // The hub may be absent. Where there is one, a change of state redraws, so that a failed
    // page's message can switch between offline and unavailable.
    if (OfflineHub* hub = help.offlineHub())
        connect(hub, &OfflineHub::statusChanged, this, [this] { render(); });

    // The title's colour is set by hand and the page view has its own drawing, so both are renewed
    // before the rows, icons and styles are built again with the new palette.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] {
        applyTheme();
        m_view->refresh();
        render();
    });

    applyTheme();
    launch(loadTree(), u"help tree"_s);
    syncPage();
    render();
}

// The title carries an explicit colour, which doesn't follow a new palette unless it is set again.
void HelpCentrePanel::applyTheme() { setTextColour(m_pageTitle, Palette::current().ink()); }

void HelpCentrePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Palette& current = Palette::current();
    painter.fillRect(rect(), current.surface());
    // The line that parts the panel from the screens beside it.
    painter.fillRect(QRect(0, 0, 1, height()), current.border());
}

HelpCentrePanel::~HelpCentrePanel() = default;

// A search wins over a page, so emptying the field leads back to the page that was open. Blanks
// don't count: with two spaces typed and a page open, this still gives the reader.
HelpCentrePanel::Mode HelpCentrePanel::mode() const
{
    if (!m_query.trimmed().isEmpty())
        return Mode::results;
    return m_shownPath ? Mode::reader : Mode::home;
}

// Without a hub nothing tells the state, and the panel counts as online.
bool HelpCentrePanel::online() const
{
    OfflineHub* hub = m_help.offlineHub();
    return !hub || hub->isOnline();
}

void HelpCentrePanel::buildHeader(QVBoxLayout* column)
{
    auto* header = new QWidget(this);
    header->setObjectName(u"helpHeader"_s);
    auto* row = new QHBoxLayout(header);
    // The window's title bar lies above the panel only where the frame reports one.
    row->setContentsMargins(Spacing::gap(), 6 + WindowInset::instance().inset.value(), Spacing::gap(), 6);
    row->setSpacing(Spacing::gap() / 2);
    m_back = headerButton(u"helpBack"_s, icon::arrowBack, Strings::of(u"help.back"_s), header);
    connect(m_back, &QToolButton::clicked, this, [this] { m_help.controller().back(); });
    m_helpMark = new QLabel(header);
    setIconPixmap(m_helpMark, icon::helpOutline, PaletteRole::accent, 20);
    m_title = new QLabel(header);
    m_title->setObjectName(u"helpTitle"_s);
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = TextStyles::titleMedium();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    // The title's own width is ignored, so a long page title can't force the panel wider; it takes
    // what the buttons leave.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_home = headerButton(u"helpHome"_s, icon::home, Strings::of(u"help.home"_s), header);
    connect(m_home, &QToolButton::clicked, this, [this] { m_help.controller().openHomeInPlace(); });
    m_browser = headerButton(u"helpOpenInBrowser"_s, icon::openInNew, Strings::of(u"help.open_in_browser"_s), header);
    // The address is worked out at the click, so it is that of the page and anchor shown then.
    connect(m_browser, &QToolButton::clicked, this,
            [this] { help_actions::openOutside(this, shownPageUrl().toString(), {}); });
    m_close = headerButton(u"helpClose"_s, icon::close, Strings::of(u"help.close"_s), header);
    connect(m_close, &QToolButton::clicked, this, [this] { m_help.controller().close(); });
    // The back button and the help mark share the place at the left: renderHeader() shows one and
    // hides the other.
    row->addWidget(m_back);
    row->addWidget(m_helpMark);
    row->addWidget(m_title, 1);
    row->addWidget(m_home);
    row->addWidget(m_browser);
    row->addWidget(m_close);
    column->addWidget(header);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setObjectName(u"helpHeaderLine"_s);
    column->addWidget(line);
}

// Makes the empty frame only. renderHome() fills the column kept in m_homeColumn and finds this
// body again as the column's parent widget.
QWidget* HelpCentrePanel::buildHome()
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"helpHome"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    m_homeColumn = new QVBoxLayout(body);
    m_homeColumn->setContentsMargins(Spacing::card(), 0, Spacing::card(), Spacing::card());
    m_homeColumn->setSpacing(2);
    scroll->setWidget(body);
    return scroll;
}

// Three bands stand one above the other: the contents bar with its list, the scrolled page, and
// the neighbours' buttons. Only the middle one stretches, so the other two stay in view while the
// page scrolls. renderReader() fills them and decides what is visible.
QWidget* HelpCentrePanel::buildReader()
{
    auto* reader = new QWidget(this);
    reader->setObjectName(u"helpReader"_s);
    auto* column = new QVBoxLayout(reader);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_tocBar = rowButton(u"helpToc"_s, reader);
    m_tocBar->setIcon(makeIcon(icon::toc, PaletteRole::ink));
    // Only the reader depends on this switch, so header and stack are left alone.
    connect(m_tocBar, &QPushButton::clicked, this, [this] {
        m_tocOpen = !m_tocOpen;
        renderReader();
    });
    column->addWidget(m_tocBar);
    auto* tocScroll = new QScrollArea(reader);
    tocScroll->setObjectName(u"helpTocList"_s);
    tocScroll->setWidgetResizable(true);
    tocScroll->setFrameShape(QFrame::NoFrame);
    // The same 220 caps the height in renderReader(); the two have to change together.
    tocScroll->setMaximumHeight(220);
    m_tocList = tocScroll;
    auto* tocBody = new QWidget(tocScroll);
    m_tocColumn = new QVBoxLayout(tocBody);
    m_tocColumn->setContentsMargins(Spacing::card(), 0, Spacing::card(), Spacing::gap());
    m_tocColumn->setSpacing(0);
    tocScroll->setWidget(tocBody);
    column->addWidget(tocScroll);

    m_readerScroll = new QScrollArea(reader);
    m_readerScroll->setObjectName(u"helpReaderScroll"_s);
    m_readerScroll->setWidgetResizable(true);
    m_readerScroll->setFrameShape(QFrame::NoFrame);
    m_readerScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(m_readerScroll);
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(Spacing::card(), Spacing::card(), Spacing::card(), Spacing::card());
    pageColumn->setSpacing(Spacing::gap() / 2);
    QFont titleFont = TextStyles::titleLarge();
    titleFont.setBold(true);
    m_pageTitle = styledLabel(
        {}, titleFont, {.name = u"helpPageTitle"_s, .wrap = true, .colour = Palette::current().ink(), .parent = page});
    m_pageTitle->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pageDetails = styledLabel({}, TextStyles::bodySmall(),
                                {.name = u"helpPageDetails"_s, .wrap = true, .tone = TextTone::muted, .parent = page});
    // Stands in for the title, details and text while there is no page: it holds the spinner or
    // the failure message.
    m_pageState = new QWidget(page);
    m_pageStateColumn = new QVBoxLayout(m_pageState);
    m_pageStateColumn->setContentsMargins(0, 0, 0, 0);
    m_view = new HelpHtmlView(page);
    m_view->setLinkHandler([this](const QString& href) { onLink(href); });
    pageColumn->addWidget(m_pageTitle);
    pageColumn->addWidget(m_pageDetails);
    pageColumn->addWidget(m_pageState);
    pageColumn->addWidget(m_view);
    // Takes up the spare height, so a short page keeps to the top instead of being spread out.
    pageColumn->addStretch(1);
    m_readerScroll->setWidget(page);
    column->addWidget(m_readerScroll, 1);

    m_neighbours = new QWidget(reader);
    m_neighbours->setObjectName(u"helpNeighbours"_s);
    auto* row = new QHBoxLayout(m_neighbours);
    row->setContentsMargins(Spacing::gap(), Spacing::gap() / 2, Spacing::gap(), Spacing::gap() / 2);
    m_prev = makeButton(u"helpPrevious"_s, ButtonVariant::Text, m_neighbours);
    m_prev->setIcon(makeIcon(icon::arrowBack, PaletteRole::accent));
    m_prev->setToolTip(Strings::of(u"help.previous"_s));
    m_next = makeButton(u"helpNext"_s, ButtonVariant::Text, m_neighbours);
    m_next->setIcon(makeIcon(icon::arrowForward, PaletteRole::accent));
    // Puts the arrow after the text, on the side it points to. The setting turns the button's own
    // layout round and not that of the row.
    m_next->setLayoutDirection(Qt::RightToLeft);
    m_next->setToolTip(Strings::of(u"help.next"_s));
    row->addWidget(m_prev);
    row->addStretch(1);
    row->addWidget(m_next);
    column->addWidget(m_neighbours);
    return reader;
}

// An empty frame as on the home screen; renderResults() fills the column and the body follows the
// panel's width.
QWidget* HelpCentrePanel::buildResults()
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"helpResults"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    m_resultsColumn = new QVBoxLayout(body);
    m_resultsColumn->setContentsMargins(Spacing::card(), 0, Spacing::card(), Spacing::card());
    m_resultsColumn->setSpacing(0);
    scroll->setWidget(body);
    return scroll;
}

// ---- loading -------------------------------------------------------------------------------

QCoro::Task<void> HelpCentrePanel::loadTree()
{
    // The panel can be destroyed while the answer is awaited. The guarded pointer becomes null
    // then, and has to be checked before a member is touched again.
    QPointer<HelpCentrePanel> self(this);
    // A copy of the language asked for, since m_lang may be another one when the answer arrives.
    const QString lang = m_lang;
    // Neither a tree nor a failure is how renderHome() recognises that loading is under way and
    // shows the spinner.
    m_treeFailed = false;
    // Started beside the tree and not awaited, so a slow or failing index doesn't hold up the
    // sections.
    launch(loadIndex(lang), u"help index"_s);
    DocsClient& docs = m_help.docs();
    // Stays empty when the request throws, which is how a failure is told below from a tree
    // without sections.
    std::optional<std::vector<DocSection>> tree;
    try {
        tree = co_await docs.sections(lang);
    } catch (const std::exception& error) {
        qCInfo(lcUi).noquote() << "help tree not read:" << error.what();
    } catch (...) {
        qCInfo(lcUi) << "help tree not read";
    }
    // The null check must stand first, because the second test reads through the pointer. With
    // another language in force, onLanguage() has already started a load of its own.
    if (!self || self->m_lang != lang)
        co_return;
    if (tree) {
        m_sections = std::move(tree);
        // A path can resolve differently once the tree is known, so the page is compared again. If
        // the result is the same path, no page is loaded a second time.
        syncPage();
    } else {
        m_treeFailed = true;
    }
    render();
}

// `lang` is taken by value on purpose: the coroutine outlives the call, and a reference could
// point to a string already gone.
QCoro::Task<void> HelpCentrePanel::loadIndex(QString lang)
{
    QPointer<HelpCentrePanel> self(this);
    DocsClient& docs = m_help.docs();
    std::optional<std::vector<DocSearchEntry>> index;
    try {
        index = co_await docs.searchIndex(lang);
    } catch (...) {
        // The tree stands in for the index.
    }
    // Without an answer the index stays as it was, and results() can still be given the tree.
    if (!self || self->m_lang != lang || !index)
        co_return;
    m_index = std::move(*index);
    // The index shows on the results screen alone, so the other two aren't rebuilt for it.
    if (mode() == Mode::results)
        render();
}

void HelpCentrePanel::syncPage()
{
    const HelpController& controller = m_help.controller();
    // None means the home screen. A wanted path is first resolved against the tree, which may not
    // have arrived yet.
    const std::optional<QString> target =
        controller.page() ? std::optional(help_centre::resolve(*controller.page(), m_sections)) : std::nullopt;
    if (target != m_shownPath) {
        // Marks the loads under way as out of date, also when the move is to the home screen. If
        // page A was asked for with number 4 and page B with 5, A's late answer finds 5 here and
        // is dropped.
        ++m_request;
        m_shownPath = target;
        // The old page goes at once, so the reader shows the spinner and not the former text under
        // the new path.
        m_page.reset();
        m_loading = target.has_value();
        m_tocOpen = false;
        if (target) {
            if (!m_search->text().isEmpty()) {
                // Clearing the field would send textChanged and redraw in the middle of this
                // change, with the new page not yet requested.
                const QSignalBlocker quiet(m_search);
                m_search->clear();
            }
            // With the signal held back the query has to be emptied by hand, or mode() would stay
            // on the results.
            m_query.clear();
            launch(loadPage(*target, m_lang, m_request), u"help page"_s);
        }
        // An anchor isn't dealt with here because the new page isn't there yet; loadPage() scrolls
        // to it after drawing.
        return;
    }
    // The same page with an anchor: nothing to load, only to scroll. It waits for the next pass of
    // the event loop, after the caller's render() has set the page again.
    if (target && controller.anchor())
        QTimer::singleShot(0, this, [self = QPointer(this), anchor = *controller.anchor()] {
            if (self)
                self->scrollToAnchor(anchor);
        });
}

// The parameters are copies that live in the coroutine, and they hold what was asked for, to be
// compared with the panel's present state.
QCoro::Task<void> HelpCentrePanel::loadPage(QString path, QString lang, int request)
{
    QPointer<HelpCentrePanel> self(this);
    DocsClient& docs = m_help.docs();
    std::optional<DocPage> page;
    try {
        page = co_await docs.page(path, lang);
    } catch (const std::exception& error) {
        qCInfo(lcUi).noquote() << "help page not read:" << error.what();
    } catch (...) {
        qCInfo(lcUi) << "help page not read";
    }
    // A later request, or another language, took over: this answer is not shown.
    if (!self || self->m_request != request || self->m_lang != lang)
        co_return;
    // Lowered before render(): without a page, the reader then shows the failure message instead
    // of the spinner.
    m_loading = false;
    // May be empty after an exception or an answer without a page; the reader treats both alike.
    m_page = std::move(page);
    if (m_page)
        qCDebug(lcUi).noquote() << "help page shown" << path << lang << (m_page->fromCache ? "stored" : "site");
    else
        qCDebug(lcUi).noquote() << "help page not shown" << path << lang;
    render();
    // The scroll area is the same for all pages, so the position of the page before would
    // otherwise remain. It comes after render(), when the new text is in place, and before the
    // jump to an anchor.
    m_readerScroll->verticalScrollBar()->setValue(0);
    // The anchor is the controller's present one, which may have changed while the page was
    // loading. The delay gives the view time to lay out the text, from which the anchor's height
    // is taken.
    if (m_page && m_help.controller().anchor())
        QTimer::singleShot(0, this, [self, anchor = *m_help.controller().anchor()] {
            if (self)
                self->scrollToAnchor(anchor);
        });
}

void HelpCentrePanel::onLanguage()
{
    const QString code = AppLocale::instance().code.value();
    // A notification with the same code must not throw away the tree, the index and the page.
    if (code == m_lang)
        return;
    // Set before the loads below, which take it as the language to ask for; answers in the former
    // language fail their check from here on.
    m_lang = code;
    m_sections.reset();
    m_treeFailed = false;
    m_index.clear();
    // Forgetting the path makes the controller's page look new to syncPage(), which then loads it
    // in the new language. The open sections are kept, as they are remembered by slug.
    m_shownPath.reset();
    m_page.reset();
    launch(loadTree(), u"help tree"_s);
    syncPage();
    render();
}

// False means that the page has no such anchor, and nothing is moved. onLink() relies on this to
// pass the link on.
bool HelpCentrePanel::scrollToAnchor(const QString& id)
{
    const std::optional<int> top = m_view->anchorTop(id);
    if (!top)
        return false;
    QWidget* page = m_readerScroll->widget();
    // The view gives the anchor's height from its own top, but the scroll bar counts from the top
    // of the whole page, with the title and details above the view.
    const int y = m_view->mapTo(page, QPoint(0, *top)).y();
    // A fiftieth of the visible height is left above the target so that it doesn't stick to the
    // edge: for y = 300 in a viewport 600 high the bar goes to 288. Near the top the result stops
    // at 0.
    m_readerScroll->verticalScrollBar()->setValue(std::max(0, y - m_readerScroll->viewport()->height() / 50));
    return true;
}

void HelpCentrePanel::onLink(const QString& href)
{
    const QUrl site = m_help.addresses().docs;
    // The shown path is given along so that a relative link can be read from the page it stands
    // on. None means the link isn't one of the documentation's pages.
    const std::optional<HelpLink> link = help_topics::parseLink(href, m_shownPath, site);
    if (!link) {
        help_actions::openOutside(this, href, shownPageUrl());
        return;
    }
    // An anchor found on the open page is only scrolled to, without going through the controller.
    // When it isn't found, or the link names the page alone, the controller gets it like any other
    // link.
    if (link->path == m_shownPath && link->anchor && scrollToAnchor(*link->anchor))
        return;
    m_help.controller().show(link->path, link->anchor);
}

QUrl HelpCentrePanel::shownPageUrl() const
{
    const QUrl site = m_help.addresses().docs;
    // On the home screen the address is the site's root for the language. Stripping the final
    // slash first gives a single slash, whether or not the configured address ends in one.
    if (!m_shownPath)
        return QUrl(site.toString(QUrl::StripTrailingSlash) + u'/' + m_lang);
    return help_topics::pageUrl(site, *m_shownPath, m_lang, m_help.controller().anchor());
}

QString HelpCentrePanel::headerTitle() const
{
    // The loaded page's own title comes first. Until it is there, or when it is empty, the tree's
    // title for the path serves, and the general help title comes last.
    if (m_page && !m_page->title.isEmpty())
        return m_page->title;
    if (m_shownPath)
        if (const auto ref = help_centre::refOf(*m_shownPath, m_sections))
            return ref->title;
    return Strings::of(u"help.title"_s);
}

// ---- drawing -------------------------------------------------------------------------------

void HelpCentrePanel::render()
{
    // Redraws the header and the one screen that mode() names; the other two keep their old
    // content until their turn. Each is filled before the stack switches to it, so outdated rows
    // don't show.
    renderHeader();
    switch (mode()) {
    case Mode::home:
        renderHome();
        m_body->setCurrentIndex(0);
        break;
    case Mode::reader:
        renderReader();
        m_body->setCurrentIndex(1);
        break;
    case Mode::results:
        renderResults();
        m_body->setCurrentIndex(2);
        break;
    }
}

void HelpCentrePanel::renderHeader()
{
    // While a search is on, the header is that of the home screen even if a page is open behind
    // the results.
    const bool reader = mode() == Mode::reader;
    m_back->setVisible(reader);
    m_helpMark->setVisible(!reader);
    m_home->setVisible(reader);
    m_browser->setVisible(reader);
    m_title->setText(reader ? headerTitle() : Strings::of(u"help.title"_s));
}

// `retry` and `browser` matter only with `withActions`; without it they may be empty. With it,
// `retry` must hold a function, since calling an empty one throws.
QWidget* HelpCentrePanel::message(const QString& glyph, const QString& text, bool withActions, QWidget* parent,
                                  std::function<void()> retry, QUrl browser)
{
    auto* box = new QWidget(parent);
    box->setObjectName(u"helpMessage"_s);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(Spacing::card(), Spacing::card() * 2, Spacing::card(), Spacing::card());
    column->setSpacing(Spacing::gap());
    auto* mark = new QLabel(box);
    setIconPixmap(mark, glyph, PaletteRole::inkMuted, 40);
    mark->setAlignment(Qt::AlignCenter);
    column->addWidget(mark);
    QLabel* label = styledLabel(text, TextStyles::bodyMedium(),
                                {.name = u"helpMessageText"_s, .wrap = true, .tone = TextTone::muted, .parent = box});
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    if (withActions) {
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        auto* again = makeButton(u"helpRetry"_s, ButtonVariant::Outlined, box);
        again->setText(Strings::of(u"common.retry"_s));
        again->setIcon(makeIcon(icon::refresh, PaletteRole::accent));
        connect(again, &QPushButton::clicked, this, std::move(retry));
        auto* open = makeButton(u"helpMessageBrowser"_s, ButtonVariant::Text, box);
        open->setText(Strings::of(u"help.open_in_browser"_s));
        open->setIcon(makeIcon(icon::openInNew, PaletteRole::accent));
        // The address is copied into the handler, so the button keeps the one that was current
        // when the message was made.
        connect(open, &QPushButton::clicked, this,
                [this, browser] { help_actions::openOutside(this, browser.toString(), {}); });
        row->addWidget(again);
        row->addWidget(open);
        row->addStretch(1);
        column->addLayout(row);
    }
    return box;
}

// Builds the whole screen anew at each call: the card for the current screen's page, the sections
// and the further entries. What must outlast a redraw, such as the open sections, lives in
// members.
void HelpCentrePanel::renderHome()
{
    clearColumn(m_homeColumn);
    QWidget* body = m_homeColumn->parentWidget();
    const Palette& palette = Palette::current();

    // This screen's page.
    const QString context = help_centre::resolve(m_help.controller().contextPath(), m_sections);
    QPushButton* card = rowButton(u"helpContextCard"_s, body);
    applyStyle(card, {StyleRule(u"QPushButton"_s)
                          .background(palette.accentSoft())
                          .noBorder()
                          .radius(10)
                          .padding(u"10px 12px"_s)
                          .set(u"text-align", u"left"_s)});
    card->setIcon(makeIcon(icon::directions, PaletteRole::accent));
    // None while the tree is missing or doesn't hold the path. The card then shows its heading
    // without a title and still works.
    const auto ref = help_centre::refOf(context, m_sections);
    card->setText(Strings::of(u"help.context"_s) + (ref ? u"\n"_s + ref->title : QString()));
    QFont cardFont = TextStyles::bodyMedium();
    cardFont.setBold(true);
    card->setFont(cardFont);
    connect(card, &QPushButton::clicked, this, [this] { m_help.controller().openContext(); });
    m_homeColumn->addWidget(card);

    m_homeColumn->addWidget(homeHeading(u"help.sections"_s, body));
    const QUrl site(m_help.addresses().docs.toString(QUrl::StripTrailingSlash) + u'/' + m_lang);
    // Three cases: neither a tree nor a failure is loading, a missing or empty tree gives a
    // message, and anything else gives the list. The text tells an empty documentation from one
    // that couldn't be read.
    if (!m_sections && !m_treeFailed) {
        m_homeColumn->addWidget(new Spinner(24, body), 0, Qt::AlignHCenter);
    } else if (!m_sections || m_sections->empty()) {
        m_homeColumn->addWidget(message(
            icon::cloudOff.toString(), Strings::of(m_sections ? u"help.empty"_s : u"help.unavailable"_s), true, body,
            [this] { launch(loadTree(), u"help tree"_s); }, site));
    } else {
        // Sections and their opened pages count together towards the limit, so 200 rows is the
        // bound for the whole list.
        int rows = 0;
        for (const DocSection& section : *m_sections) {
            if (++rows > kMaxRows)
                break;
            // Looked up by slug, so a section stays open when the tree is read again or comes in
            // another language with the same slugs.
            const bool open = m_expanded.contains(section.slug);
            QPushButton* tile = rowButton(u"helpSection"_s, body);
            tile->setProperty("slug", section.slug);
            tile->setIcon(makeIcon(sectionIcon(section.slug), open ? PaletteRole::accent : PaletteRole::inkMuted));
            tile->setText(section.title + u"  ·  "_s + QString::number(section.pages.size()));
            QFont font = TextStyles::bodyMedium();
            font.setWeight(QFont::DemiBold);
            tile->setFont(font);
            connect(tile, &QPushButton::clicked, this, [this, slug = section.slug] {
                // remove() answers whether the slug was there: if so the section is now closed, if
                // not it is opened.
                if (!m_expanded.remove(slug))
                    m_expanded.insert(slug);
                renderHome();
            });
            m_homeColumn->addWidget(tile);
            if (!open)
                continue;
            for (const DocPageRef& page : section.pages) {
                // This leaves the inner loop alone. The counter then stands at 201, and the next
                // section takes it to 202 and ends the outer loop.
                if (++rows > kMaxRows)
                    break;
                QPushButton* line = rowButton(u"helpSectionPage"_s, body);
                line->setProperty("path", page.path);
                line->setText(page.description.isEmpty() ? page.title : page.title + u'\n' + page.description);
                applyStyle(line, {StyleRule(u"QPushButton"_s)
                                      .transparentBackground()
                                      .noBorder()
                                      .color(palette.accent())
                                      .padding(u"4px 0px 4px 28px"_s)
                                      .set(u"text-align", u"left"_s)});
                // The path is copied into the handler, because the tree it comes from can be
                // replaced while the row is still on screen.
                connect(line, &QPushButton::clicked, this,
                        [this, path = page.path] { m_help.controller().openPage(path); });
                m_homeColumn->addWidget(line);
            }
        }
    }

    m_homeColumn->addWidget(homeHeading(u"help.more"_s, body));
    for (const help_actions::Entry& entry : help_actions::entries()) {
        // The documentation is this panel itself; the tour starts on its own where no screen
        // registered one.
        if (entry.id == u"docs")
            continue;
        QPushButton* line = rowButton(u"helpMore_"_s + entry.id, body);
        line->setIcon(makeIcon(entry.icon, PaletteRole::inkMuted));
        line->setText(Strings::of(entry.labelKey) + (entry.opensOutside ? u"  ↗"_s : QString()));
        connect(line, &QPushButton::clicked, this, [this, id = entry.id] { help_actions::run(this, m_help, id); });
        m_homeColumn->addWidget(line);
    }
    m_homeColumn->addStretch(1);
}

// Also runs when the contents are opened or closed, so it sets each part's visibility both ways
// and leans on nothing from the call before.
void HelpCentrePanel::renderReader()
{
    const Palette& palette = Palette::current();
    clearColumn(m_pageStateColumn);
    const bool hasToc = m_page && !m_page->toc.empty();
    m_tocBar->setVisible(hasToc);
    m_tocBar->setText(Strings::of(u"help.toc"_s) + (m_tocOpen ? u"  ▴"_s : u"  ▾"_s));
    m_tocList->setVisible(hasToc && m_tocOpen);
    clearColumn(m_tocColumn);
    // The lines are made only while the list is open; closed, the column stays empty.
    if (hasToc && m_tocOpen)
        for (const DocTocEntry& line : m_page->toc) {
            QPushButton* entry = rowButton(u"helpTocLine"_s, m_tocColumn->parentWidget());
            entry->setText(line.title);
            // Level 2 starts at the edge and each deeper one moves in by 14: level 3 at 14, level
            // 5 at 42. Levels outside 2 to 5 are drawn as the nearest of these, so a 6 gets 42 as
            // well.
            const int indent = 14 * (std::clamp(line.level, 2, 5) - 2);
            applyStyle(entry, {StyleRule(u"QPushButton"_s)
                                   .transparentBackground()
                                   .noBorder()
                                   .color(palette.accent())
                                   .padding(u"3px 0px 3px %1px"_s.arg(indent))
                                   .set(u"text-align", u"left"_s)});
            entry->setFont(TextStyles::bodySmall());
            connect(entry, &QPushButton::clicked, this, [this, id = line.id] {
                // The list is folded before scrolling: it takes height from the page below, and
                // the scroll position depends on the height that is left.
                m_tocOpen = false;
                renderReader();
                scrollToAnchor(id);
            });
            m_tocColumn->addWidget(entry);
        }
    // A short list takes just its own height, while a long one stops at 220 and scrolls. It is
    // measured after the lines have been added.
    if (hasToc && m_tocOpen)
        m_tocList->setFixedHeight(std::min(220, m_tocColumn->sizeHint().height()));

    // No page means either that it is still on its way or that it couldn't be read; m_loading
    // tells which. Everything that belongs to a page is hidden, and the function ends before the
    // page is used.
    if (!m_page) {
        m_pageTitle->hide();
        m_pageDetails->hide();
        m_view->hide();
        m_pageState->show();
        if (m_loading) {
            m_pageStateColumn->addWidget(new Spinner(24, m_pageState), 0, Qt::AlignHCenter);
        } else {
            m_pageStateColumn->addWidget(message(
                icon::cloudOff.toString(), Strings::of(online() ? u"help.page_unavailable"_s : u"help.page_offline"_s),
                true, m_pageState,
                [this] {
                    // The path has to be forgotten first: syncPage() does nothing for a page that
                    // already counts as shown. It then sees a new one, raises the request number
                    // and loads it.
                    m_shownPath.reset();
                    syncPage();
                    render();
                },
                shownPageUrl()));
        }
        m_neighbours->hide();
        return;
    }
    m_pageState->hide();
    m_pageTitle->setText(m_page->title);
    m_pageTitle->setVisible(!m_page->title.isEmpty());
    QStringList details;
    if (m_page->updated)
        details << Strings::of(u"help.updated"_s, {{u"date"_s, *m_page->updated}});
    // A stored copy is named beside the date, so the reader can tell that the text may be behind
    // the site's.
    if (m_page->fromCache)
        details << Strings::of(u"help.cached_copy"_s);
    m_pageDetails->setText(details.join(u" · "_s));
    m_pageDetails->setVisible(!details.isEmpty());
    // A stored copy is said in the warning's colour, made again with the page; else the muted
    // tone, which the theme's sheet keeps in the theme in force.
    if (m_page->fromCache)
        setTextColour(m_pageDetails, palette.warning());
    else
        clearStyle(m_pageDetails);
    m_view->show();
    m_view->setPage(m_page->html, m_page->title);

    // Either side may be missing, as at the first or last page; its button is hidden, and so is
    // the whole bar when both are.
    const auto [prev, next] = help_centre::neighbours(&*m_page, m_shownPath, m_sections);
    m_neighbours->setVisible(prev || next);
    m_prev->setVisible(prev.has_value());
    m_next->setVisible(next.has_value());
    // These two buttons are kept from one drawing to the next. Without this, each drawing would
    // add a handler, and one click would open the neighbours of earlier pages too.
    m_prev->disconnect(this);
    m_next->disconnect(this);
    if (prev) {
        // Cut to 160 pixels so that two long titles don't push the panel wider.
        m_prev->setText(fontMetrics().elidedText(prev->title, Qt::ElideRight, 160));
        connect(m_prev, &QPushButton::clicked, this, [this, path = prev->path] { m_help.controller().openPage(path); });
    }
    if (next) {
        m_next->setText(fontMetrics().elidedText(next->title, Qt::ElideRight, 160));
        connect(m_next, &QPushButton::clicked, this, [this, path = next->path] { m_help.controller().openPage(path); });
    }
}

void HelpCentrePanel::renderResults()
{
    clearColumn(m_resultsColumn);
    QWidget* body = m_resultsColumn->parentWidget();
    const Palette& palette = Palette::current();
    // Both sources are passed along, so that the tree can serve while the index is empty. Nothing
    // is fetched here, which keeps typing free of requests.
    std::vector<DocSearchEntry> found = help_centre::results(m_index, m_sections, m_query);
    // Cuts from the end, so the first 200 stay in the order they were given.
    if (found.size() > size_t(kMaxRows))
        found.erase(found.begin() + kMaxRows, found.end());
    // There is nothing to try again or to open for a search without a match, so the message comes
    // without buttons and both last arguments are empty.
    if (found.empty()) {
        m_resultsColumn->addWidget(message(icon::searchOff.toString(),
                                           Strings::of(u"help.no_results"_s, {{u"query"_s, m_query.trimmed()}}), false,
                                           body, {}, {}));
    }
    for (const DocSearchEntry& entry : found) {
        auto* row = new ResultRow(body);
        row->setObjectName(u"helpResult"_s);
        row->setProperty("path", entry.path());
        // Section and excerpt are left out when empty; an empty label would still take a line and
        // its spacing.
        if (!entry.section().isEmpty()) {
            QFont font = TextStyles::labelSmall();
            font.setBold(true);
            font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
            row->add(styledLabel(
                entry.section().toUpper(), font,
                {.name = u"helpResultSection"_s, .wrap = true, .colour = palette.inkMuted(), .parent = row}));
        }
        QFont titleFont = TextStyles::bodyMedium();
        titleFont.setWeight(QFont::DemiBold);
        row->add(styledLabel(entry.title(), titleFont,
                             {.name = u"helpResultTitle"_s, .wrap = true, .colour = palette.accent(), .parent = row}));
        if (!entry.excerpt().isEmpty()) {
            // Gives room for about two wrapped lines: in a panel 440 wide the excerpt is cut at 2
            // × 400 = 800 pixels. The lower bound of 200 keeps some text in a very narrow panel.
            // The width is that of the moment of drawing.
            const QString excerpt =
                fontMetrics().elidedText(entry.excerpt(), Qt::ElideRight, 2 * std::max(200, width() - 40));
            row->add(styledLabel(
                excerpt, TextStyles::bodySmall(),
                {.name = u"helpResultExcerpt"_s, .wrap = true, .colour = palette.inkMuted(), .parent = row}));
        }
        // The line below each row parts the results, as the column itself has no spacing.
        applyStyle(row, {StyleRule(u"QPushButton"_s)
                             .transparentBackground()
                             .noBorder()
                             .set(u"border-bottom", u"1px solid "_s + StyleRule::sheetColour(palette.border()))});
        // The path is copied, since `found` is gone when this function returns.
        connect(row, &QPushButton::clicked, this, [this, path = entry.path()] { m_help.controller().openPage(path); });
        m_resultsColumn->addWidget(row);
    }
    // Keeps a few results at the top instead of spreading them over the height.
    m_resultsColumn->addStretch(1);
}

} // namespace kv
