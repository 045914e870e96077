/*
 * Draws the card that offers the guided tour and decides when it is visible and how it is laid
 * out. Its buttons only pass the choice to the tour's runner; the card then follows the stored
 * preferences and the runner's running flag, both of which lead to refresh(). Two widths matter
 * and are kept apart: the window's width decides whether the card shows, the card's own width
 * where its buttons stand.
 */
#include "features/help/ui/tour_offer.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "features/help/logic/tour_script.h"
#include "features/help/ui/accent_tile.h"
#include "features/help/ui/window_tour.h"
#include "kit/controls/buttons.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "theme/follow_theme.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/app_preferences.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// Compared with the card's width less its side margins, while the next limit is compared with the
// width of the whole window.
constexpr int kBesideFrom = 860;
constexpr int kOfferNarrowBelow = 720;
const QMargins kInner(16, 12, 12, 12);
constexpr int kGapBelow = 16; // between the card and the list, gone with the card

} // namespace

// The tour is held by reference and used by the button callbacks, so it must outlive the card.
TourOfferCard::TourOfferCard(WindowTour& tour, QWidget* parent) : QWidget(parent), m_tour(tour)
{
    setObjectName(u"tour-offer"_s);
    m_grid = new QGridLayout(this);
    // The bottom margin is 12 + 16 = 28, which keeps the contents inside the painted card and off
    // the strip left free below it.
    m_grid->setContentsMargins(kInner + QMargins(0, 0, 0, kGapBelow));
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(10);
    m_grid->addWidget(new AccentTile(icon::explore.toString(), 36, 10, 20, this), 0, 0, Qt::AlignTop);

    m_texts = new QWidget(this);
    auto* texts = new QVBoxLayout(m_texts);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    auto* title = new QLabel(Strings::of(u"tour2.offer.title"_s), m_texts);
    title->setObjectName(u"tourOfferTitle"_s);
    QFont titleFont = TextStyles::font(TextStyle::titleSmall);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setWordWrap(true);
    auto* body = new QLabel(Strings::of(u"tour2.offer.body"_s), m_texts);
    body->setFont(TextStyles::font(TextStyle::bodySmall));
    body->setWordWrap(true);
    setTextRole(body, PaletteRole::inkMuted);
    texts->addWidget(title);
    texts->addWidget(body);
    m_grid->addWidget(m_texts, 0, 1);
    m_grid->setColumnStretch(1, 1);

    m_actions = new QWidget(this);
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(6);
    // The button gets its text in refresh(), as the wording depends on how far the tour has come.
    m_start = new PrimaryButton(
        {}, [this] { launch(m_tour.runner().start(), u"guided tour from the offer"_s); },
        makeIcon(icon::playArrow, PaletteRole::onAccent), m_actions);
    m_start->setObjectName(u"tour-offer-start"_s);
    tracePlace(m_start, u"tour offer start"_s);
    auto* later = makeButton(u"tour-offer-later"_s, ButtonVariant::Text, m_actions);
    later->setText(Strings::of(u"tour2.offer.later"_s));
    tracePlace(later, u"tour offer later"_s);
    connect(later, &QPushButton::clicked, this, [this] { m_tour.runner().later(); });
    auto* decline = makeButton(u"tour-offer-decline"_s, ButtonVariant::Text, m_actions);
    decline->setText(Strings::of(u"tour2.offer.decline"_s));
    tracePlace(decline, u"tour offer decline"_s);
    connect(decline, &QPushButton::clicked, this, [this] { m_tour.runner().decline(); });
    actions->addWidget(m_start);
    actions->addWidget(later);
    actions->addWidget(decline);

    AppPreferences::instance().state.listen(this, [this](const AppPreferencesState&) { refresh(); });
    connect(&m_tour.runner().running, &NotifierBase::changed, this, &TourOfferCard::refresh);
    arrange();
}

void TourOfferCard::refresh()
{
    const TourState& state = AppPreferences::instance().tourState();
    // Steps count from 0 but are shown from 1: an unfinished tour at step 2 is offered as step 3
    // of the total.
    m_start->setText(isUnfinishedTour(state)
                         ? Strings::of(u"tour2.offer.resume"_s, {{u"n"_s, QString::number(state.step + 1)},
                                                                 {u"total"_s, QString::number(tour_script::length())}})
                         : Strings::of(u"tour2.offer.start"_s));
    // Until the card is placed in a window, window() returns the card itself, so the filter below
    // is installed only on a different widget.
    QWidget* top = window();
    const bool wide = top->width() >= kOfferNarrowBelow;
    const bool offered = wide && !m_tour.runner().running.value() && m_tour.runner().shouldOffer();
    setVisible(offered);
    // m_offered starts at -1, which equals neither 0 nor 1, so the first result is logged and
    // later ones only when they change.
    if (int(offered) != m_offered) {
        m_offered = int(offered);
        qCDebug(lcUi).noquote() << "tour offer" << (offered ? "shown" : "hidden");
    }
    // The window's width decides as well (installing again changes nothing).
    if (top != this)
        top->installEventFilter(this);
}

bool TourOfferCard::eventFilter(QObject* watched, QEvent* event)
{
    // A hidden card gets no resize events of its own, so watching the window is what brings it
    // back when the window grows wide enough.
    if (watched == window() && event->type() == QEvent::Resize)
        refresh();
    // The event is only observed; returning false lets the window handle it as usual.
    return false;
}

void TourOfferCard::arrange()
{
    // The margins take 16 + 12 = 28 px, so a card 888 px wide has 860 inside and puts the buttons
    // beside the texts, while 887 puts them below.
    const bool beside = width() - kInner.left() - kInner.right() >= kBesideFrom;
    // m_beside starts as false, so without m_arranged a first call on a narrow card would return
    // here and leave the buttons outside the grid.
    if (m_arranged && beside == m_beside)
        return;
    m_arranged = true;
    m_beside = beside;
    // On the first call the buttons are not in the grid yet and this does nothing.
    m_grid->removeWidget(m_actions);
    if (beside)
        m_grid->addWidget(m_actions, 0, 2, Qt::AlignVCenter);
    else
        m_grid->addWidget(m_actions, 1, 1, Qt::AlignLeft);
}

void TourOfferCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void TourOfferCard::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::current();
    QColor tint = palette.accent();
    tint.setAlphaF(palette.roles.dark ? 0.12f : 0.05f);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half pixel centres the 1 px border on whole pixels, and the bottom edge leaves the gap
    // unpainted: at a height of 100 the outline ends at 83.5.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - kGapBelow), 12, 12);
    p.fillPath(card, palette.surface());
    // The tint is nearly transparent, so it goes over the opaque surface colour.
    p.fillPath(card, tint);
    p.setPen(QPen(palette.border(), 1));
    p.drawPath(card);
}

} // namespace kv
