/*
 * Builds the panel's window and keeps it in step with the model. Each changed signal runs
 * QxPanelRoot::refresh, which picks one screen from the state, fills that screen's widget and then
 * brings it to the front of the stack. For the main screen the refresh goes on into QxMainView,
 * which updates the header, search row and footer, swaps the content page when the level changes,
 * and refreshes that page. Clicks travel the other way: handlers call the model and leave the
 * redraw to the next refresh. The views hold the model by reference, so it must outlive them.
 */
#include "panel_root.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QRadialGradient>
#include <QStackedLayout>

#include "kit/controls/spinner.h"
#include "panel_controls.h"
#include "panel_rows.h"
#include "panel_style.h"
#include "panel_views.h"

using namespace Qt::StringLiterals;

namespace kv::panel {

namespace {

// The product's mark: a rounded square on the brand gradient.
class AppMark : public QWidget {
public:
    explicit AppMark(QWidget* parent) : QWidget(parent) { setFixedSize(22, 22); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(style::brand(QRectF(rect())));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
        p.setPen(style::onBrand());
        QFont font = p.font();
        font.setPixelSize(13);
        font.setBold(true);
        p.setFont(font);
        p.drawText(rect(), Qt::AlignCenter, u"K"_s);
    }
};

// The active firm's name; with two firms or more, a chevron and a menu of them.
class FirmButton : public QAbstractButton {
public:
    explicit FirmButton(QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        // Maximum lets the header squeeze the button below its hint but not stretch it, so the
        // clickable area ends near the name.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    // The font has to be set before the name is cut, because sizeHint and paintEvent both measure
    // and draw with the widget's font. The cut name is what gets painted, while the accessible
    // name keeps the full text. updateGeometry is needed as well as update, since a new name or
    // chevron changes the width the layout should give.
    void setLook(const QString& name, bool strong, bool menu, int maxWidth)
    {
        QFont f = font();
        f.setPixelSize(style::kTextPx);
        f.setWeight(strong ? QFont::DemiBold : QFont::Normal);
        setFont(f);
        m_strong = strong;
        m_menu = menu;
        // Painted, not a button's text: an "&" in a firm's name stays an "&".
        m_name = QFontMetrics(f).elidedText(name, Qt::ElideRight, maxWidth);
        setAccessibleName(name);
        updateGeometry();
        update();
    }
    // The extra width matches the insets in paintEvent. With a menu, a name 100 pixels wide asks
    // for 122: the text rectangle starts at 2 and is 102 wide, ending at 104, and the chevron
    // starts at 106. Without a menu, 6 pixels of slack are enough.
    QSize sizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(m_name) + (m_menu ? 22 : 6), 26}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor ink = m_strong || !m_menu ? (m_strong ? style::ink() : style::muted()) : style::muted();
        p.setPen(ink);
        p.setFont(font());
        p.drawText(QRect(2, 0, width() - (m_menu ? 20 : 2), height()), Qt::AlignLeft | Qt::AlignVCenter, m_name);
        // Turning the right-pointing chevron by 90 degrees makes it point down, so one symbol
        // serves both the breadcrumb arrows and this menu mark.
        if (m_menu)
            p.drawPixmap(QRect(width() - 16, height() / 2 - 6, 12, 12),
                         style::symbol(u"chevron_right"_s, style::muted(), 12).transformed(QTransform().rotate(90)));
    }

private:
    QString m_name;
    bool m_strong = true;
    bool m_menu = false;
};

// Holds the page shown, sized to the whole area except while two pages slide.
class ContentArea : public QWidget {
public:
    explicit ContentArea(QWidget* parent, std::function<bool()> sliding)
        : QWidget(parent), m_sliding(std::move(sliding))
    {}

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // During a slide the animations own the position of both pages. Setting the geometry here
        // would snap them both to the origin and make them overlap; QxMainView::refresh sets the
        // current page's geometry again once no slide is running.
        if (m_sliding())
            return;
        // There is no layout in this area, so each page is sized by hand. Only direct children are
        // touched, because widgets deeper down are placed by their own page.
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->setGeometry(rect());
    }

private:
    std::function<bool()> m_sliding;
};

// The search bar's rounded field, its outline marking the search's scope.
class SearchBox : public QWidget {
public:
    explicit SearchBox(QWidget* parent) : QWidget(parent) {}
    void setScoped(bool scoped)
    {
        m_scoped = scoped;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor outline = m_scoped ? style::sky() : style::fieldLine();
        if (m_scoped)
            outline.setAlphaF(0.55f);
        p.setPen(QPen(outline, 1));
        p.setBrush(style::field());
        // The half-pixel inset centres the one-pixel pen inside the widget. At a height of 38 the
        // outline runs from 0.5 to 37.5, so its stroke covers whole pixels and is not clipped at
        // the edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style::kRadius, style::kRadius);
    }

private:
    bool m_scoped = false;
};

} // namespace

// The order of the tests is the rule: a lock hides everything, settings included, and settings
// cover whatever phase the session is in. With locked and showSettings both true the result is
// locked, and the settings appear after unlocking if the flag is still set.
QxRootScreen rootScreen(const QxPanelState& s)
{
    if (s.locked)
        return QxRootScreen::locked;
    if (s.showSettings)
        return QxRootScreen::settings;
    // Without a default label the compiler can warn when a phase is added and not handled here.
    // The return after the switch covers a value outside the enum and falls back to the spinner.
    switch (s.phase) {
    case QxPhase::loading:
        return QxRootScreen::loading;
    case QxPhase::ready:
        return QxRootScreen::main;
    case QxPhase::noSession:
        return QxRootScreen::noSession;
    case QxPhase::expired:
        return QxRootScreen::expired;
    case QxPhase::offline:
        return QxRootScreen::offline;
    case QxPhase::unavailable:
        return QxRootScreen::unavailable;
    }
    return QxRootScreen::loading;
}

// ---- Message

QxMessageView::QxMessageView(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"panelMessage"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 0, 40, 0);
    layout->setSpacing(12);
    // This stretch and the one added last share the spare height equally, which keeps the block
    // centred vertically however many lines the detail wraps to.
    layout->addStretch();
    m_symbol = new QLabel(this);
    m_symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_symbol);
    m_title = style::label(this, style::kTitlePx + 3, QFont::DemiBold, style::ink());
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setObjectName(u"panelMessageTitle"_s);
    layout->addWidget(m_title);
    m_detail = style::label(this, style::kTextPx, QFont::Normal, style::muted());
    m_detail->setAlignment(Qt::AlignCenter);
    m_detail->setWordWrap(true);
    // A fixed width gives the wrapped text a definite line length, so its height follows from the
    // text alone.
    m_detail->setFixedWidth(300);
    m_detail->setObjectName(u"panelMessageDetail"_s);
    layout->addWidget(m_detail, 0, Qt::AlignHCenter);
    m_button = new QxCapsuleButton(true, this);
    m_button->setObjectName(u"panelMessageButton"_s);
    layout->addSpacing(6);
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void QxMessageView::set(const QString& symbol, const QString& title, const QString& detail, const QString& action)
{
    m_symbol->setPixmap(style::symbol(symbol, style::sky(), 40));
    m_title->setText(title);
    m_detail->setText(detail);
    m_button->setText(action);
    // The new caption may need another width, so the layout is told to ask for the button's size
    // again.
    m_button->updateGeometry();
}

// ---- Main view

QxMainView::QxMainView(QxPanelModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(u"panelMain"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(style::kMargin, 12, style::kMargin - 4, 8);
    top->setSpacing(6);
    m_mark = new AppMark(this);
    top->addWidget(m_mark);
    m_back = new QxSymbolButton(u"chevron_left"_s, style::ink(), true, this);
    m_back->setObjectName(u"panelBack"_s);
    // Steps back one level at a time: from a preview to its dossier, and from a dossier to the
    // cabinet. The preview has to be tested first, because the dossier stays open beneath it.
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        if (m_model.state().preview)
            m_model.closePreview();
        else
            m_model.backToCabinet();
    });
    top->addWidget(m_back);
    auto* firm = new FirmButton(this);
    firm->setObjectName(u"panelFirm"_s);
    m_firm = firm;
    connect(firm, &QAbstractButton::clicked, this, [this, firm] {
        const QxPanelState& s = m_model.state();
        // With fewer than two firms there is nothing to choose, so the name acts as the root of
        // the breadcrumb: inside a dossier it returns to the cabinet, even from a preview, and
        // elsewhere it does nothing.
        if (s.firms.size() < 2) {
            if (s.openDossier)
                m_model.backToCabinet();
            return;
        }
        // Built anew at each click, so it lists the firms of the moment. popup returns at once,
        // which is why the menu has to delete itself on closing.
        auto* menu = new QMenu(firm);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        style::applyPalette(menu);
        for (const QxFirm& f : s.firms) {
            // A single "&" in an action's text marks a keyboard mnemonic and would vanish from the
            // name. Doubling it shows it literally: "A & B" is passed as "A && B".
            QAction* action = menu->addAction(QString(f.name).replace(u'&', u"&&"_s));
            if (s.activeFirm == f.id)
                action->setIcon(style::symbolIcon(u"checkmark"_s, style::sky()));
            // Copied because the action fires after this loop has ended, when a reference into the
            // state's list could have gone stale.
            const QString id = f.id;
            connect(action, &QAction::triggered, this, [this, id] { m_model.selectFirm(id); });
        }
        menu->popup(firm->mapToGlobal(QPoint(0, firm->height())));
    });
    top->addWidget(firm);
    m_crumbArrow1 = new QLabel(this);
    m_crumbArrow1->setPixmap(style::symbol(u"chevron_right"_s, style::muted(), 12));
    top->addWidget(m_crumbArrow1);
    auto* crumb = new FirmButton(this);
    crumb->setObjectName(u"panelDossierCrumb"_s);
    // Leads from a preview back to its dossier. With no preview open the crumb already names the
    // current page, so the click does nothing.
    connect(crumb, &QAbstractButton::clicked, this, [this] {
        if (m_model.state().preview)
            m_model.closePreview();
    });
    m_dossierCrumb = crumb;
    top->addWidget(m_dossierCrumb);
    m_crumbArrow2 = new QLabel(this);
    m_crumbArrow2->setPixmap(style::symbol(u"chevron_right"_s, style::muted(), 12));
    top->addWidget(m_crumbArrow2);
    m_previewCrumb = style::label(this, style::kTextPx, QFont::Normal, style::muted());
    top->addWidget(m_previewCrumb, 1);
    top->addStretch();
    auto* gear = new QxSymbolButton(u"gear"_s, style::muted(), false, this);
    gear->setObjectName(u"panelSettingsButton"_s);
    connect(gear, &QAbstractButton::clicked, this, [this] { m_model.setShowSettings(true); });
    gear->setToolTip(m_model.text().t(u"settings"_s));
    top->addWidget(gear);
    layout->addLayout(top);

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(style::kMargin, 0, style::kMargin, 10);
    auto* box = new SearchBox(this);
    m_searchBox = box;
    box->setFixedHeight(38);
    auto* inBox = new QHBoxLayout(box);
    inBox->setContentsMargins(10, 0, 6, 0);
    inBox->setSpacing(6);
    auto* glass = new QLabel(box);
    glass->setPixmap(style::symbol(u"search"_s, style::muted(), style::kSymbol));
    inBox->addWidget(glass);
    m_search = new QxSearchField(model, box);
    inBox->addWidget(m_search, 1);
    m_searchSpinner = new Spinner(14, box);
    inBox->addWidget(m_searchSpinner);
    m_clear = new QxSymbolButton(u"xmark_circle"_s, style::muted(), false, box);
    m_clear->setObjectName(u"panelClear"_s);
    // The query is cleared in the model, and refresh then copies it into the field, so the two
    // cannot disagree. The button takes part of the focus path on a click, so focus is handed back
    // for typing to continue.
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        m_model.setQuery(QString());
        m_search->setFocus();
    });
    inBox->addWidget(m_clear);
    searchRow->addWidget(box);
    layout->addLayout(searchRow);
    layout->addWidget(style::divider(this));

    m_contentArea = new ContentArea(this, [this] { return sliding(); });
    m_contentArea->setObjectName(u"panelContent"_s);
    layout->addWidget(m_contentArea, 1);
    layout->addWidget(style::divider(this));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(style::kMargin, 6, style::kMargin - 4, 8);
    m_hints = style::label(this, style::kSmallPx - 1, QFont::Normal, style::muted());
    m_hints->setObjectName(u"panelHints"_s);
    footer->addWidget(m_hints, 1);
    m_openApp = new QxCapsuleButton(false, this);
    m_openApp->setObjectName(u"panelOpenApp"_s);
    m_openApp->setSymbol(u"external"_s);
    // Reads the state at the time of the click: an open dossier gives its own link, otherwise the
    // home link is used. If no link can be formed for the dossier, nothing is opened.
    connect(m_openApp, &QAbstractButton::clicked, this, [this] {
        const auto& d = m_model.state().openDossier;
        const auto url = d ? link::dossier(d->id) : std::optional<QUrl>(link::home());
        if (url)
            m_model.openLink(*url);
    });
    footer->addWidget(m_openApp);
    layout->addLayout(footer);
    // Creates the first page and fills the labels, so this has to come after every widget that
    // refresh touches exists.
    refresh();
}

// The slide group deletes itself on stopping, so this test relies on m_slide reading null
// afterwards.
bool QxMainView::sliding() const { return m_slide && m_slide->state() == QAbstractAnimation::Running; }

// Staying on the same level keeps the page object and whatever it holds, and refresh merely
// updates it. A change of level builds a new page each time, so returning from a preview gives a
// fresh dossier page, not the earlier one.
void QxMainView::showLevel(Level level)
{
    if (m_level == level)
        return;
    // m_level is empty until the first call, which tells the initial page from a later change.
    const bool first = !m_level;
    m_level = level;
    QWidget* next = nullptr;
    switch (level) {
    case Level::home:
        next = new QxCabinetView(m_model, m_contentArea);
        break;
    case Level::dossier:
        next = new QxDossierView(m_model, m_contentArea);
        break;
    case Level::preview:
        next = new QxPreviewView(m_model, m_contentArea);
        break;
    }
    QWidget* old = m_current;
    m_current = next;
    const QRect area = m_contentArea->rect();
    // The page needs its size before it slides, as nothing lays it out. The explicit show is
    // needed because a child created under a parent that is already visible stays hidden.
    next->setGeometry(area);
    next->show();
    if (m_slide)
        m_slide->stop();
    // A slide makes sense only between two pages on view. QxPanelRoot refreshes this view before
    // raising it, so a level that changed behind another screen is swapped here without movement
    // and the old page goes at once.
    if (first || !old || !isVisible()) {
        delete old;
        return;
    }
    // Deeper: the new page comes from the trailing edge; back: from the leading one.
    const int w = area.width();
    // Both pages move by one full width in the same direction. At a width of 460, going deeper
    // brings the new page from 460 to 0 while the old one goes from 0 to -460; going back runs
    // from -460 to 0 and from 0 to 460.
    const int from = m_model.state().goingDeeper ? w : -w;
    auto* group = new QParallelAnimationGroup(this);
    auto* in = new QPropertyAnimation(next, "pos", group);
    in->setDuration(style::moveMs());
    in->setStartValue(QPoint(from, 0));
    in->setEndValue(QPoint(0, 0));
    in->setEasingCurve(QEasingCurve::OutCubic);
    auto* out = new QPropertyAnimation(old, "pos", group);
    out->setDuration(style::moveMs());
    // Taken from the page's present position, not from zero, so a page caught partway through an
    // earlier slide leaves from where it stands without a jump.
    out->setStartValue(old->pos());
    out->setEndValue(QPoint(-from, 0));
    out->setEasingCurve(QEasingCurve::OutCubic);
    // The content area owns the page and may destroy it before the slide ends. The guarded pointer
    // is then null, and deleting null does nothing.
    QPointer<QWidget> leaving(old);
    connect(group, &QAbstractAnimation::finished, this, [leaving] { delete leaving.data(); });
    m_slide = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

// Copies the whole state into the widgets without assuming what changed, so it can run any number
// of times. The header comes first, then the page, which may be replaced on the way.
void QxMainView::refresh()
{
    const QxPanelState& s = m_model.state();
    const QxText text = m_model.text();
    const bool inDossier = bool(s.openDossier);
    m_mark->setVisible(!inDossier);
    m_back->setVisible(inDossier);
    m_back->setToolTip(text.t(u"back"_s));

    // The limits shrink as the breadcrumb grows, so that it fits one row. On the home page the
    // firm's name may take 300 pixels; in a preview the firm, dossier and preview names take at
    // most 110 + 120 + 110 = 340, leaving the rest for the arrows and buttons.
    static_cast<FirmButton*>(m_firm)->setLook(activeFirmName(m_model.lists()), !inDossier, s.firms.size() >= 2,
                                              inDossier ? 110 : 300);

    m_crumbArrow1->setVisible(inDossier);
    m_dossierCrumb->setVisible(inDossier);
    if (inDossier)
        static_cast<FirmButton*>(m_dossierCrumb)->setLook(s.openDossier->name, true, false, s.preview ? 120 : 240);
    m_crumbArrow2->setVisible(bool(s.preview));
    m_previewCrumb->setVisible(bool(s.preview));
    if (s.preview)
        m_previewCrumb->setText(QFontMetrics(m_previewCrumb->font()).elidedText(s.preview->title, Qt::ElideRight, 110));

    static_cast<SearchBox*>(m_searchBox)->setScoped(inDossier);
    m_search->setPlaceholderText(inDossier ? text.t(u"search_in"_s, {{u"name"_s, s.openDossier->name}})
                                           : text.t(u"search_dossier"_s));
    // Writes only a differing text, because setText moves the cursor to the end and drops the
    // selection and undo history. Without the test, a refresh while someone types in the middle of
    // a word would throw the cursor to its end.
    if (m_search->text() != s.query)
        m_search->setText(s.query);
    m_searchSpinner->setVisible(s.searching);
    m_clear->setVisible(!s.query.isEmpty());
    m_hints->setText(text.t(u"hints"_s));
    m_openApp->setText(text.t(u"open_kestravon"_s));

    // The deepest level wins: a preview hides its dossier, and the cabinet shows only when neither
    // is open. This must precede the casts below, which refresh whichever page is then current.
    showLevel(s.preview ? Level::preview : inDossier ? Level::dossier : Level::home);
    if (auto* home = qobject_cast<QxCabinetView*>(m_current))
        home->refresh();
    else if (auto* dossier = qobject_cast<QxDossierView*>(m_current))
        dossier->refresh();
    else if (auto* preview = qobject_cast<QxPreviewView*>(m_current))
        preview->refresh();
    // Puts the page back to full size after a slide during which resizes were ignored; while one
    // is running the animations keep control.
    if (m_current && !sliding())
        m_current->setGeometry(m_contentArea->rect());
}

// ---- Root

QxPanelRoot::QxPanelRoot(QxPanelModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(u"panelRoot"_s);
    setFixedSize(style::kWidth, style::kHeight);
    style::applyPalette(this);
    style::applySheet(this);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // All four screens are created once and stay in the stack for the life of the window; refresh
    // only chooses which is in front.
    m_message = new QxMessageView(this);
    m_stack->addWidget(m_message);
    m_spinner = new QWidget(this);
    auto* spinner = new QVBoxLayout(m_spinner);
    spinner->addStretch();
    spinner->addWidget(new Spinner(24, m_spinner), 0, Qt::AlignHCenter);
    spinner->addStretch();
    m_stack->addWidget(m_spinner);
    m_main = new QxMainView(model, this);
    m_stack->addWidget(m_main);
    m_settings = new QxSettingsView(model, this);
    m_stack->addWidget(m_settings);
    // One button serves every message screen, so its action is chosen at the click from the screen
    // last shown. Unlocking and signing in have their own branches; offline and unavailable fall
    // to the default and load again.
    connect(m_message->button(), &QAbstractButton::clicked, this, [this] {
        switch (m_screen) {
        case QxRootScreen::locked:
            m_model.unlock();
            break;
        case QxRootScreen::noSession:
        case QxRootScreen::expired:
            m_model.openLink(link::home());
            break;
        default:
            m_model.load(true);
            break;
        }
    });
    // Connected before the first refresh, so a change made from then on is not missed.
    connect(&model, &QxPanelModel::changed, this, &QxPanelRoot::refresh);
    refresh();
}

// Only the chosen screen is brought up to date; a hidden one may hold old contents until its turn
// comes. Each is filled before it is raised, so outdated text is not shown first.
void QxPanelRoot::refresh()
{
    m_screen = rootScreen(m_model.state());
    // Indexed by the numeric value of the screen, so the names must follow the order of the enum,
    // with one entry for each value.
    static constexpr const char* kScreenNames[] = {"locked",    "settings", "loading", "main",
                                                   "noSession", "expired",  "offline", "unavailable"};
    traceOnce(m_traced, u"panel screen "_s + QLatin1String(kScreenNames[int(m_screen)]));
    const QxText text = m_model.text();
    const QString product = u"Kestravon"_s;
    switch (m_screen) {
    case QxRootScreen::locked:
        m_message->set(u"lock"_s, text.t(u"locked"_s), text.t(u"locked_help"_s), text.t(u"unlock"_s));
        m_stack->setCurrentWidget(m_message);
        return;
    case QxRootScreen::settings:
        m_settings->refresh();
        m_stack->setCurrentWidget(m_settings);
        return;
    case QxRootScreen::loading:
        m_stack->setCurrentWidget(m_spinner);
        return;
    case QxRootScreen::main:
        m_main->refresh();
        m_stack->setCurrentWidget(m_main);
        return;
    case QxRootScreen::noSession:
        m_message->set(u"person_alert"_s, product, text.t(u"phase.no_session"_s), text.t(u"open_kestravon"_s));
        break;
    case QxRootScreen::expired:
        m_message->set(u"clock_alert"_s, product, text.t(u"phase.expired"_s), text.t(u"open_kestravon"_s));
        break;
    case QxRootScreen::offline:
        m_message->set(u"wifi_off"_s, product, text.t(u"phase.offline"_s), text.t(u"retry"_s));
        break;
    case QxRootScreen::unavailable:
        m_message->set(u"warning"_s, product, text.t(u"phase.unavailable"_s), text.t(u"retry"_s));
        break;
    }
    // Reached by the four phase messages that leave the switch with break; the other screens have
    // already set their widget and returned.
    m_stack->setCurrentWidget(m_message);
}

void QxPanelRoot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Painted first and over the whole widget, since the glows are translucent and blend with what
    // lies beneath.
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, style::surface());
    background.setColorAt(1, style::night());
    p.fillRect(rect(), background);
    // Two faint glows near the top corners.
    for (const auto& [centre, colour] :
         {std::pair{QPointF(width() * 0.9, 0), style::violet()}, std::pair{QPointF(width() * 0.1, 0), style::sky()}}) {
        // The radius is a little over half the width, so the two glows meet in the middle. At 460
        // wide it is 253: the right one, centred at 414, reaches left to 161, and the left one,
        // centred at 46, reaches right to 299.
        QRadialGradient glow(centre, width() * 0.55);
        QColor inner = colour;
        inner.setAlphaF(0.16f);
        // The outer stop keeps the same colour with zero alpha, so only the strength fades. Past
        // the radius the gradient continues with this stop, which leaves the rest of the rectangle
        // unchanged.
        QColor outer = colour;
        outer.setAlphaF(0);
        glow.setColorAt(0, inner);
        glow.setColorAt(1, outer);
        p.fillRect(rect(), glow);
    }
}

} // namespace kv::panel
