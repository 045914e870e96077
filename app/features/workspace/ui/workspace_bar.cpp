/*
 * Builds a workspace's top bar from one state value: back button, dossier identity, year selector,
 * actions, and the application-wide buttons handed in from outside. setState() reduces the state
 * to a signature string and rebuilds the content when that string changes; theme changes and the
 * setters for outside widgets rebuild regardless. A rebuild discards the whole content widget and
 * makes a new one, so no child is updated in place. The outside widgets are moved out of the old
 * content first and into the new one afterwards. The getters at the end look inside the current
 * content by object name or return tracked pointers.
 */
#include "features/workspace/ui/workspace_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include "features/workspace/ui/fiscal_year_selector.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/fields/lookup_source_badge.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/tour_anchor.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "shell/demo_widgets.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr int kAvatar = 28;
constexpr double kAvatarRadius = 8;
constexpr int kBackButton = 38;
// Also the size of the box around the sync ring, so the row keeps its width when the ring replaces
// the sync button.
constexpr int kActionButton = 40;
constexpr int kActionIcon = IconSizes::barAction;
constexpr int kMenuIcon = 22;
constexpr int kSyncRing = 18;
constexpr int kSidePadding = 16;

// The periods' lock: closed (filled) for a closed year, outlined for an open one.
QStringView lockIcon(bool closed) { return closed ? icon::lock : icon::lockOutline; }

// The dossier's name on one line, cut with an ellipsis, the whole name in its tooltip.
class ElidedName : public QWidget {
public:
    // The 40 px minimum lets a narrow bar squeeze the name down to an ellipsis, while the
    // expanding policy lets it take spare width. The height comes from the same semi-bold font
    // that paints, plus 4 px of slack.
    ElidedName(QString text, QWidget* parent) : QWidget(parent), m_text(std::move(text))
    {
        setObjectName(u"barName"_s);
        setToolTip(m_text);
        QFont f = TextStyles::titleMedium();
        f.setWeight(QFont::DemiBold);
        setFont(f);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumWidth(40);
        setFixedHeight(QFontMetrics(f).height() + 4);
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(m_text) + 2, height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(Palette::current().ink());
        // Elided at each paint from the current width, so a resize needs no extra handling; text()
        // still returns the full name.
        const QString shown = QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, width());
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, shown);
    }

private:
    QString m_text;
};

// Folds the list into one comparable string, in list order: an open year 7 coded 2025 and a closed
// year 8 coded 2024 give "7:2025o,8:2024c,". Closing or reordering a year therefore changes the
// key.
QString yearsKey(const std::vector<FiscalYear>& years)
{
    QString key;
    for (const FiscalYear& y : years)
        key += QString::number(y.id) + u':' + y.code + (y.isClosed ? u"c"_s : u"o"_s) + u',';
    return key;
}

} // namespace

// The layout has to exist before rebuild(), which adds the content to it. This first rebuild draws
// the default state and records its signature, so the comparison in setState() has a baseline.
WorkspaceBar::WorkspaceBar(WorkspaceBarActions actions, Session* session, QWidget* parent)
    : QWidget(parent), m_session(session), m_actions(std::move(actions))
{
    setObjectName(u"workspaceBar"_s);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &WorkspaceBar::refresh);
    rebuild();
}

// Decides whether a new state is worth a rebuild. A field that starts to influence the content
// must be added here, or a change to it alone leaves the old content on screen. The language code
// comes first because the texts are resolved while building. An absent optional counts the same as
// an empty string.
QString WorkspaceBar::signature(const WorkspaceBarState& s) const
{
    QString key = AppLocale::instance().code.value();
    if (s.company) {
        const Company& c = *s.company;
        key += u'|' + c.publicToken + u'|' + c.name + u'|' + c.vatNumber.value_or(QString()) + u'|'
               + c.enterpriseNumber.value_or(QString()) + u'|' + c.source + u'|' + c.iconUrl.value_or(QString()) + u'|'
               + c.logoUrl.value_or(QString()) + u'|' + yearsKey(c.fiscalYears);
    }
    if (s.fiscalYear)
        key += u"|fy" + QString::number(s.fiscalYear->id) + (s.fiscalYear->isClosed ? u"c"_s : u"o"_s);
    // The arg() chain applies to this literal alone, so a percent sign in a company name already
    // in the key is not taken for a placeholder. With actions, number, syncing and back on, the
    // rest off and an inset of 24, it adds "|1100110|24".
    key += u"|%1%2%3%4%5%6%7|%8"_s.arg(int(s.showActions))
               .arg(int(s.layout.showNumber))
               .arg(int(s.layout.compactSelector))
               .arg(int(s.layout.useMenu))
               .arg(int(s.syncing))
               .arg(int(s.showBack))
               .arg(int(s.offerActivation))
               .arg(s.topInset);
    return key;
}

void WorkspaceBar::setState(const WorkspaceBarState& state)
{
    const QString next = signature(state);
    // Stored before the comparison, so a later rebuild from a theme change or a setter uses the
    // latest state even when this call draws nothing.
    m_state = state;
    if (next == m_signature)
        return;
    rebuild();
}

void WorkspaceBar::refresh() { rebuild(); }

void WorkspaceBar::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.fillRect(rect(), pal.background());
    // The dividing line is the bottom pixel row inside the bar's own height, below the content's
    // background.
    p.fillRect(QRect(0, height() - 1, width(), 1), pal.border());
}

// The outlined flag alters the drawing for the lock alone; other glyphs are drawn as passed and
// the flag shows just in the property. The button starts without a parent: the caller must add it
// to a row, whose layout then gives it an owner.
QToolButton* WorkspaceBar::iconButton(const QString& name, QStringView glyph, bool outlined, int iconSize,
                                      const QString& tooltip, std::function<void()> action)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(makeIcon(glyph == icon::lock ? lockIcon(!outlined) : glyph, PaletteRole::ink));
    // Which glyph it shows, for tests and tools ("lock" filled is the closed year's lock).
    button->setProperty("kvIcon", outlined ? glyph.toString() : glyph.toString() + u":filled"_s);
    button->setIconSize(QSize(iconSize, iconSize));
    button->setFixedSize(kActionButton, kActionButton);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    // Calling an empty std::function throws, so a button without an action gets no connection
    // here; the "more" button relies on this and wires its own click.
    if (action)
        connect(button, &QToolButton::clicked, button, [action] { action(); });
    return button;
}

void WorkspaceBar::rebuild()
{
    // Recorded here rather than in setState() because refresh() and the setters arrive without
    // passing through it.
    m_signature = signature(m_state);
    // The content may be rebuilt from inside one of its own callbacks (a fiscal year chosen in
    // the selector): it is taken down now and deleted once that call has returned.
    if (m_account && m_account->parentWidget() == m_content)
        m_account->setParent(this);
    if (m_bell && m_bell->parentWidget() == m_content)
        m_bell->setParent(this);
    if (m_inbox && m_inbox->parentWidget() == m_content)
        m_inbox->setParent(this);
    // Deletion waits for the event loop, so the old content is still in the bar's layout for a
    // moment. Hiding it keeps it from taking space beside the new content.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    // The menu is a child of the bar, not of the content, so it does not go down with the content
    // and needs its own deletion.
    if (m_menu)
        m_menu->deleteLater();
    // Cleared at once because the deferred deletion would otherwise let the getters return widgets
    // on their way out. Both stay null if the new content has no selector or menu.
    m_selector = nullptr;
    m_menu = nullptr;
    // The inset is added to the height and again as the content's top margin, so the controls keep
    // the full kHeight below it.
    setFixedHeight(kHeight + m_state.topInset);

    auto* content = new QWidget(this);
    content->setObjectName(u"workspaceBarContent"_s);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(kSidePadding, m_state.topInset, kSidePadding, 0);
    row->setSpacing(0);
    // The way back stays on every page with a bar, the failure page included: a dossier that
    // cannot be loaded must not hold the user in it.
    if (m_state.showBack) {
        auto* back =
            iconButton(u"barBack"_s, icon::arrowBack, true, kActionIcon, Strings::of(u"dbar.back"_s), m_actions.back);
        back->setFixedSize(kBackButton, kBackButton);
        row->addWidget(back);
        row->addSpacing(6);
    }
    if (m_state.company) {
        buildIdentity(content, row);
        if (m_state.showActions)
            buildActions(content, row);
    } else {
        // Without a company there is no name to take the spare width, so this stretch pushes the
        // outside buttons to the right edge.
        row->addStretch(1);
    }
    // The inbox and the bell are placed only along with an account button. Qt hides a widget when
    // its parent changes, hence the show() after each move.
    if (m_account) {
        m_account->setParent(content);
        // The application-wide buttons stand apart from the workspace's own actions.
        if (m_state.company && m_state.showActions)
            row->addWidget(new BarDivider(22, 6, content), 0, Qt::AlignVCenter);
        else
            row->addSpacing(8);
        if (m_inbox) {
            m_inbox->setParent(content);
            row->addWidget(m_inbox, 0, Qt::AlignVCenter);
            m_inbox->show();
        }
        if (m_bell) {
            m_bell->setParent(content);
            row->addWidget(m_bell, 0, Qt::AlignVCenter);
            m_bell->show();
        }
        row->addWidget(m_account, 0, Qt::AlignVCenter);
        m_account->show();
    }
    // The cast relies on the constructor having installed a QHBoxLayout. m_content is switched
    // last, so during the build it still names the old content and the helpers take the new one as
    // a parameter.
    static_cast<QHBoxLayout*>(layout())->addWidget(content);
    m_content = content;
}

// Requires a company in the state; rebuild() checks that before calling. The name has the row's
// only stretch, so it gives way first and pushes what follows to the right.
void WorkspaceBar::buildIdentity(QWidget* content, QHBoxLayout* row)
{
    const Company& company = *m_state.company;
    auto* avatar = new CompanyAvatar(company, kAvatar, kAvatarRadius, content);
    avatar->setObjectName(u"barAvatar"_s);
    row->addWidget(avatar);
    row->addSpacing(10);
    row->addWidget(new ElidedName(company.name, content), 1);
    if (m_state.layout.showNumber) {
        if (const auto number = workspace::barNumber(company)) {
            auto* label = new QLabel(number->text, content);
            label->setObjectName(u"barNumber"_s);
            // Plain text keeps Qt from interpreting the number's text as rich text.
            label->setTextFormat(Qt::PlainText);
            label->setFont(TextStyles::bodySmall());
            setTextTone(label, TextTone::muted);
            label->setToolTip(Strings::of(number->tooltipKey));
            row->addSpacing(10);
            row->addWidget(label);
        }
    }
    row->addWidget(new DemoBadge(m_session, content), 0, Qt::AlignVCenter);
    row->addSpacing(12);
}

// Requires a company, like buildIdentity(). The selector comes first in both forms; then either
// one "more" button with a menu or a row of icon buttons, depending on the layout flag.
void WorkspaceBar::buildActions(QWidget* content, QHBoxLayout* row)
{
    const Company& company = *m_state.company;
    auto* actions = new QWidget(content);
    actions->setObjectName(u"tour2.company_bar"_s);
    setTourAnchor(actions, u"tour2.company_bar"_s);
    auto* line = new QHBoxLayout(actions);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);

    auto* selector = new FiscalYearSelector(actions);
    selector->setObjectName(u"fiscalYearSelector"_s);
    selector->setYears(company.fiscalYears, m_state.fiscalYear);
    selector->setCompact(m_state.layout.compactSelector);
    // Holds its own copy of the handler instead of reaching through the bar. A choice may lead
    // back into rebuild(), which the deferred deletion of the content allows for.
    selector->setOnChanged([choose = m_actions.fiscalYearChosen](const FiscalYear& year) {
        if (choose)
            choose(year);
    });
    line->addWidget(selector, 0, Qt::AlignVCenter);
    m_selector = selector;
    line->addSpacing(6);

    // With no current year this is false, so the lock shows as open.
    const bool closed = m_state.fiscalYear && m_state.fiscalYear->isClosed;
    const bool linked = company.isLinkedToBrevalund();
    if (m_state.layout.useMenu) {
        auto* more = iconButton(u"barMore"_s, icon::keyboardControl, true, kMenuIcon, Strings::of(u"dbar.more"_s), {});
        auto* menu = new QMenu(this);
        menu->setObjectName(u"barMenu"_s);
        QAction* periods =
            menu->addAction(makeIcon(lockIcon(closed), PaletteRole::ink), Strings::of(u"company.periods"_s));
        periods->setData(u"periods"_s);
        connect(periods, &QAction::triggered, this, [this] {
            if (m_actions.managePeriods)
                m_actions.managePeriods();
        });
        if (linked) {
            QAction* sync = menu->addAction(makeIcon(icon::sync, PaletteRole::ink), Strings::of(u"sync.action"_s));
            sync->setData(u"brevalund"_s);
            // In the menu form a running sync greys out the entry; the icon form swaps the button
            // for a ring instead.
            sync->setEnabled(!m_state.syncing);
            connect(sync, &QAction::triggered, this, [this] {
                if (m_actions.sync)
                    m_actions.sync();
            });
        }
        QAction* mail =
            menu->addAction(makeIcon(icon::outgoingMail, PaletteRole::ink), Strings::of(u"mailrep.entry_dossier"_s));
        mail->setData(u"mail_report"_s);
        connect(mail, &QAction::triggered, this, [this] {
            if (m_actions.mailReport)
                m_actions.mailReport();
        });
        if (m_state.offerActivation) {
            QAction* activation =
                menu->addAction(makeIcon(icon::personAdd, PaletteRole::ink), Strings::of(u"rqa.menu"_s));
            activation->setData(u"activation"_s);
            connect(activation, &QAction::triggered, this, [this] {
                if (m_actions.activation)
                    m_actions.activation();
            });
        }
        m_menu = menu;
        // Opened with popup(): the menu never runs an event loop of its own.
        connect(more, &QToolButton::clicked, this, [this, more] {
            if (m_menu)
                m_menu->popup(more->mapToGlobal(QPoint(0, more->height())));
        });
        // Adding the button to the line gives it its parent; until then it had none.
        line->addWidget(more);
    } else {
        line->addWidget(iconButton(u"barPeriods"_s, icon::lock, !closed, kActionIcon,
                                   Strings::of(u"dbar.periods_hint"_s), m_actions.managePeriods));
        if (linked) {
            if (m_state.syncing) {
                auto* box = new QWidget(actions);
                box->setObjectName(u"barSyncing"_s);
                box->setFixedSize(kActionButton, kActionButton);
                box->setToolTip(Strings::of(u"dbar.syncing"_s));
                auto* boxLayout = new QHBoxLayout(box);
                boxLayout->setContentsMargins(0, 0, 0, 0);
                boxLayout->addWidget(new Spinner(kSyncRing, box), 0, Qt::AlignCenter);
                line->addWidget(box);
            } else {
                QWidget* sync = iconButton(u"barSync"_s, icon::sync, true, kActionIcon, Strings::of(u"sync.action"_s),
                                           m_actions.sync);
                setTourAnchor(sync, u"company.sync"_s);
                line->addWidget(sync);
            }
        }
        line->addWidget(iconButton(u"barMailReport"_s, icon::outgoingMail, true, kActionIcon,
                                   Strings::of(u"mailrep.entry_dossier"_s), m_actions.mailReport));
    }
    row->addWidget(actions, 0, Qt::AlignVCenter);
}

// A previous button is not moved out of the old content, since m_account already names the new
// one, so it is deleted together with that content.
void WorkspaceBar::setAccountButton(QWidget* button)
{
    m_account = button;
    rebuild();
}

// The bar disposes of the bell it replaces, even one that was never placed in the row. Passing the
// same bell again keeps it, and null removes it.
void WorkspaceBar::setBell(QWidget* bell)
{
    if (m_bell && m_bell != bell)
        m_bell->deleteLater();
    m_bell = bell;
    rebuild();
}

void WorkspaceBar::setInbox(QWidget* inbox)
{
    if (m_inbox && m_inbox != inbox)
        m_inbox->deleteLater();
    m_inbox = inbox;
    rebuild();
}

// Null while the bar shows no company or no actions.
FiscalYearSelector* WorkspaceBar::fiscalYearSelector() const { return m_selector.data(); }

// Null in the icon form, where no menu is built.
QMenu* WorkspaceBar::secondaryMenu() const { return m_menu.data(); }

// Searches the current content rather than the whole bar, because content awaiting deletion still
// holds buttons with the same names.
QToolButton* WorkspaceBar::button(const QString& name) const
{
    return m_content ? m_content->findChild<QToolButton*>(name) : nullptr;
}

QString WorkspaceBar::nameText() const
{
    const auto* name = m_content ? m_content->findChild<QWidget*>(u"barName"_s) : nullptr;
    // ElidedName has no Q_OBJECT, so it is found by object name and cast statically. Nothing else
    // inside the content may be called "barName".
    return name ? static_cast<const ElidedName*>(name)->text() : QString();
}

QString WorkspaceBar::numberText() const
{
    const auto* label = m_content ? m_content->findChild<QLabel*>(u"barNumber"_s) : nullptr;
    return label ? label->text() : QString();
}

// Tells whether the ring is present, not whether a sync runs: in the menu form it returns false
// even during a sync.
bool WorkspaceBar::isSyncRingShown() const
{
    return m_content && m_content->findChild<QWidget*>(u"barSyncing"_s) != nullptr;
}

} // namespace kv
