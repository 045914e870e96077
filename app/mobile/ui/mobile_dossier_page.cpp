/*
 * Shows one dossier on the phone: identity, four figures, the way to its compliance page, the
 * client conversation and a box for carrying on elsewhere. The constructor sets up the fixed bar
 * and the scroll area; rebuild() then fills the column from the data hub and does so again on each
 * change of data or theme. Nothing in the column outlasts a rebuild, so lasting state belongs in
 * the page's members. The home and the hub can go before the page does, so the code tests them
 * before later use.
 */
#include "mobile/ui/mobile_dossier_page.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

#include "features/compliance/logic/compliance_page_entry.h"
#include "kit/controls/buttons.h"
#include "kit/controls/compliance_parts.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/peppol_marks.h"
#include "kit/controls/press_tracker.h"
#include "kit/controls/styled_label.h"
#include "kit/fields/lookup_source_badge.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_mark.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "mobile/ui/mobile_home.h"
#include "mobile/ui/mobile_home_parts.h"
#include "shell/feature_registry.h"
#include "shell/page_bar.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/async.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace size = mobile_home_size;

namespace {

// An indicator: the icon at the top, the value over its label at the bottom.
class Indicator : public QWidget {
public:
    // An empty `icon` is a valid choice: it makes paintEvent draw the Peppol mark in `colour`
    // instead of a named icon.
    Indicator(QString icon, QColor colour, QString value, QString label, QWidget* parent = nullptr)
        : QWidget(parent), m_icon(std::move(icon)), m_colour(std::move(colour)), m_value(std::move(value)),
          m_label(std::move(label))
    {
        setObjectName(u"mobileIndicator"_s);
        // The texts are painted, not held in labels, so this name is what a screen reader has to
        // go by: label first, then value, as in "Peppol" and its state.
        setAccessibleName(m_label + u' ' + m_value);
        setMinimumHeight(96);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Keeps the box at a 1.6 to 1 ratio: a width of 160 gives 100, the same as the size hint.
    // Below a width of about 154 the minimum height of 96 takes over.
    int heightForWidth(int w) const override { return int(w / 1.6); }
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override { return {160, 100}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette& pal = Palette::current();
        QPainter p(this);
        paintMobileBox(p, rect(), size::statRadius, pal.surface());
        const QRectF iconBox(14, 14, 20, 20);
        if (m_icon.isEmpty())
            peppolIcon(20, m_colour).paint(&p, iconBox.toRect());
        else
            drawIcon(p, iconBox, m_icon, m_colour);
        p.setPen(pal.ink());
        p.setFont(kit::font(18, 800));
        // Leaves 14 on both sides: a box 160 wide has 132 for its text.
        const int w = width() - 28;
        // The font is set before this call because the elision measures with the painter's current
        // font. Both texts are placed from the bottom edge, so extra height opens up between them
        // and the icon.
        p.drawText(QRect(14, height() - 50, w, 26), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(m_value, Qt::ElideRight, w));
        p.setPen(pal.inkMuted());
        p.setFont(kit::font(11, 500));
        p.drawText(QRect(14, height() - 26, w, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(m_label, Qt::ElideRight, w));
    }

private:
    QString m_icon;
    QColor m_colour;
    QString m_value, m_label;
};

// The box on working elsewhere, in the brand's gradient.
class ElsewhereBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Read at each paint, so a theme change needs no stored colours; the dark theme gets
        // stronger tints.
        const bool dark = Palette::current().roles.dark;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, kit::withAlpha(mobileSkyColour(), dark ? 0.22 : 0.12));
        g.setColorAt(1, kit::withAlpha(mobileDocumentsColour(), dark ? 0.26 : 0.12));
        p.setBrush(g);
        p.setPen(QPen(kit::withAlpha(mobileDocumentsColour(), 0.25), 1));
        // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside
        // the widget; on the bare rectangle its outer half would be cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), size::cardRadius, size::cardRadius);
    }
};

// Holds a view and runs an action when it is held down.
class HoldBox : public QWidget {
public:
    // Adding `inner` to the layout makes it a child of this box, which then destroys it. The press
    // handlers below only forward to the tracker, which holds the action.
    HoldBox(QWidget* inner, std::function<void()> onHold) : m_press(this)
    {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(inner);
        m_press.setHoldAction(std::move(onHold));
    }

protected:
    void mousePressEvent(QMouseEvent* e) override { m_press.press(e); }
    void mouseMoveEvent(QMouseEvent* e) override { m_press.move(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { m_press.release(e); }
    // A pointer that leaves the box ends the hold, so the action does not run for a press that has
    // moved elsewhere.
    void leaveEvent(QEvent*) override { m_press.cancelHold(); }

private:
    PressTracker m_press;
};

} // namespace

// `home` must be alive here, as its data, API client and session are read at once. The company is
// the page's own copy and is not refreshed by the hub: a rebuild changes the figures and the
// conversation, not the name or the number.
MobileDossierPage::MobileDossierPage(MobileHome& home, Company company, QWidget* parent)
    : QWidget(parent), m_home(&home), m_data(&home.data()), m_api(home.deps().api), m_company(std::move(company))
{
    setObjectName(u"mobileDossierPage"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The bar sits outside the scrolled content, so it stays in view and a rebuild does not touch
    // it.
    outer->addWidget(makePageBar(this, m_company.name, home.deps().scope.session()).bar);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    m_content = content;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(size::sideMargin, size::sideMargin, size::sideMargin, 24);
    m_column->setSpacing(14);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    // With the page as receiver, the connection ends when the page is destroyed, so no late signal
    // reaches it.
    connect(m_data.data(), &MobileData::changed, this, &MobileDossierPage::rebuild);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &MobileDossierPage::rebuild);
    // Fills the page at once from what the hub already holds instead of waiting for its next
    // change.
    rebuild();
}

MobileHome* MobileDossierPage::home() const { return m_home.data(); }

void MobileDossierPage::rebuild()
{
    // Made again for every answer of the hub: the keyboard stays on the row or button it was on,
    // rather than going back to the page's bar.
    const FocusKeep keep(m_focus, this, {m_content});
    // Must follow the making of `keep`, which has to see the focused row while it still exists. As
    // a local object, `keep` lasts until the function returns, the early return included.
    clearLayout(m_column);
    // If the hub has gone, the column stays empty under the bar.
    if (!m_data)
        return;
    const DossierGlance g = m_data->glance(m_company.publicToken);
    // May be null when the hub knows no conversation for the token. The pointer serves this pass
    // only and must not be stored or captured by a handler, as the hub's data can change
    // afterwards.
    const MobileConversation* conversation = m_data->conversationOf(m_company.publicToken);
    const Palette& pal = Palette::current();

    // Who the dossier is.
    m_column->addWidget(new CompanyAvatar(m_company, size::pageAvatar, size::pageAvatarRadius), 0, Qt::AlignLeft);
    QLabel* name = weightedLabel(styledLabel(m_company.name, TextStyle::headlineSmall), QFont::Black);
    name->setObjectName(u"mobileDossierPageName"_s);
    name->setWordWrap(true);
    m_column->addWidget(name);
    // Holding the number down copies it. The lambda may capture the page because the box is inside
    // it and goes first.
    auto* number = new HoldBox(mobileEnterpriseNumber(m_company, 14), [this] { copyIdentifier(); });
    number->setObjectName(u"mobileDossierPageNumber"_s);
    m_column->addWidget(number);
    if (m_company.city && !m_company.city->trimmed().isEmpty()) {
        // The trim covers a missing postal code: "1000" and "Brussel" give "1000 Brussel", while
        // no code gives " Brussel", cut to "Brussel".
        QLabel* city = styledLabel(QString(m_company.postalCode.value_or(QString()) + u' ' + *m_company.city).trimmed(),
                                   TextStyle::bodyMedium);
        city->setObjectName(u"mobileDossierPageCity"_s);
        setTextTone(city, TextTone::muted);
        elideToWidth(city);
        m_column->addWidget(city);
    }

    // Four indicators, two by two.
    auto* grid = new QGridLayout;
    grid->setSpacing(size::gap);
    // Without a last date the label is just the word CODA, so no empty date is shown.
    const QString codaLabel =
        g.codaLastAt ? Strings::of(u"mob.coda_last"_s, {{u"date"_s, dateFormat().format(*g.codaLastAt)}}) : u"CODA"_s;
    grid->addWidget(new Indicator(icon::description.toString(), mobileDocumentsColour(),
                                  QString::number(g.pendingDocuments), Strings::of(u"mob.ind_documents"_s)),
                    0, 0);
    grid->addWidget(new Indicator(icon::forum.toString(), mobileUnreadColour(), QString::number(g.unread),
                                  Strings::of(u"mob.ind_unread"_s)),
                    0, 1);
    // The empty icon selects the Peppol mark; colour and text both come from peppolActive(), so
    // they cannot disagree.
    grid->addWidget(new Indicator({}, g.peppolActive() ? mobileDocumentsColour() : pal.inkMuted(),
                                  Strings::of(g.peppolActive() ? u"mob.peppol_on"_s : u"mob.peppol_off"_s),
                                  u"Peppol"_s),
                    1, 0);
    grid->addWidget(new Indicator(icon::accountBalance.toString(), mobileSkyColour(), mobileCodaText(g), codaLabel), 1,
                    1);
    m_column->addLayout(grid);

    // The compliance page.
    auto* compliance = new CpGroup;
    compliance->setObjectName(u"mobileDossierCompliance"_s);
    tracePlace(compliance, u"phone dossier compliance"_s);
    compliance->addRow(new CpRow({.icon = icon::verifiedUser.toString(),
                                  .label = Strings::of(u"cp.title"_s),
                                  .sub = Strings::of(u"cp.dash.subtitle"_s),
                                  .trailing = new IconMark(icon::chevronRight, PaletteRole::inkMuted, 20),
                                  .onTap = [this] { openCompliance(); }}));
    m_column->addWidget(compliance);

    // The conversation with the client, for dossiers linked to the sibling product.
    if (m_data->inboxEnabled() && m_company.source == u"brevalund"_s) {
        // Reached only when the inbox is enabled and the dossier has the matching source; failing
        // either gives the plain notice in the other branch.
        auto* open = makeButton(u"mobileOpenConversation"_s, ButtonVariant::Filled);
        QString label = Strings::of(u"mob.open_conversation"_s);
        // Zero adds nothing; 3 unread messages add two spaces and "(3)". The count is fixed until
        // the next rebuild.
        if (g.unread > 0)
            label += u"  (%1)"_s.arg(g.unread);
        open->setText(label);
        open->setIcon(makeIcon(icon::forum, PaletteRole::onAccent));
        open->setMinimumHeight(size::buttonHeight);
        // Copied for the handler, which runs long after this pass. It reads the API client and the
        // hub through the page instead, so it uses their state at the time of the click.
        const QString token = m_company.publicToken, title = m_company.name;
        connect(open, &QPushButton::clicked, this, [this, token, title] {
            launch(openMobileThread(this, m_api, m_data, token, title), u"phone conversation"_s);
        });
        m_column->addWidget(open);
    } else {
        auto* card = new MobilePressCard;
        card->setObjectName(u"mobileNoConversation"_s);
        // This card has no action, so the plain arrow keeps it from looking like something to tap.
        card->setCursor(Qt::ArrowCursor);
        auto* row = new QVBoxLayout(card);
        row->setContentsMargins(16, 14, 16, 14);
        QLabel* text = styledLabel(Strings::of(u"mob.no_conversation"_s), TextStyle::bodyMedium);
        text->setWordWrap(true);
        setTextTone(text, TextTone::muted);
        row->addWidget(text);
        m_column->addWidget(card);
    }
    // Does not depend on the branch above: a dossier without the button still shows its last
    // message if the hub has one.
    if (conversation && conversation->lastMessage) {
        // An empty preview is replaced by the text about sent files, so the line is not blank.
        // This comes before the sender is added, or a name alone would hide that the preview was
        // empty.
        QString text = conversation->preview();
        if (text.isEmpty())
            text = Strings::of(u"mob.files_sent"_s);
        // An empty sender leaves the text without a label instead of showing a separator with
        // nothing before it.
        if (!conversation->sender().isEmpty())
            text = Strings::of(u"common.labelled"_s, {{u"label"_s, conversation->sender()}, {u"value"_s, text}});
        QLabel* last = styledLabel(text, TextStyle::bodySmall);
        last->setObjectName(u"mobileDossierLastMessage"_s);
        // Two lines at most, as in the messages' list.
        elideToLines(last, 2);
        setTextTone(last, TextTone::muted);
        m_column->addWidget(last);
    }

    // Working elsewhere.
    auto* box = new ElsewhereBox;
    box->setObjectName(u"mobileElsewhere"_s);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(8);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new IconMark(icon::devices, PaletteRole::accent, 20));
    QLabel* title =
        weightedLabel(styledLabel(Strings::of(u"mob.open_elsewhere_title"_s), TextStyle::titleSmall), QFont::Bold);
    title->setWordWrap(true);
    titleRow->addWidget(title, 1);
    col->addLayout(titleRow);
    QLabel* bodyText = styledLabel(Strings::of(u"mob.open_elsewhere_body"_s), TextStyle::bodySmall);
    bodyText->setWordWrap(true);
    col->addWidget(bodyText);
    auto* copy = makeButton(u"mobileCopyWebAddress"_s, ButtonVariant::Outlined);
    copy->setText(Strings::of(u"mob.open_elsewhere_copy"_s));
    copy->setIcon(makeIcon(icon::link, PaletteRole::accent));
    connect(copy, &QPushButton::clicked, this, &MobileDossierPage::copyWebAddress);
    col->addWidget(copy, 0, Qt::AlignLeft);
    m_column->addWidget(box);
    // Takes the spare height on a tall screen, so that the blocks stay together at the top.
    m_column->addStretch(1);
    // Comes last so that it covers the whole column, and before `keep` ends and gives the focus
    // back.
    showAddedNow(m_column);
}

void MobileDossierPage::copyIdentifier()
{
    // Without an identifier the clipboard keeps what it had and no confirmation appears.
    const QString compact = mobileCompactIdentifier(m_company);
    if (compact.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(compact);
    MessageBar::show(this, Strings::of(u"mob.copied"_s), Palette::current().success(), std::chrono::seconds(3));
}

void MobileDossierPage::copyWebAddress()
{
    if (!m_home)
        return;
    // The address comes from the home at the moment of the click and is the same for every
    // dossier; nothing of this company is added to it.
    QGuiApplication::clipboard()->setText(m_home->deps().webAddress);
    MessageBar::show(this, Strings::of(u"mob.link_copied"_s), Palette::current().success(), std::chrono::seconds(3));
}

void MobileDossierPage::openCompliance()
{
    // The phone shows a dossier's status as a page of its own, the status card under the page's
    // bar, rather than the desktop's workspace at its compliance tab.
    const auto* page = FeatureRegistry::find<PhoneCompliancePageEntry>(this);
    // The entry is missing when no feature has provided the page, and the tap then does nothing.
    // The API client is tested because it is passed on by reference.
    if (!page || !page->open || !m_api || !m_home)
        return;
    launch(page->open(this, *m_api, m_company, m_home->deps().scope.session()), u"phone compliance page"_s);
}

} // namespace kv
