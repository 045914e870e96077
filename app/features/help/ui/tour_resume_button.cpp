/*
 * Offers to continue an unfinished tour from the sidebar, and starts the tour's runner when
 * clicked. Changes of the preferences, the running state, the language or the sidebar's size lead
 * to refresh(), which works out anew whether the button shows, its full label and its look.
 * refresh() ends in fitLabel() for the text, which a resize of the button alone also calls to cut
 * the kept label to the new width.
 */
#include "features/help/ui/tour_resume_button.h"

#include <QEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/help/logic/tour_runner.h"
#include "features/help/logic/tour_script.h"
#include "features/help/ui/window_tour.h"
#include "kit/controls/buttons.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/sidebar.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/app_preferences.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

TourResumeButton::TourResumeButton(WindowTour& tour, QWidget* parent) : QWidget(parent), m_tour(tour)
{
    setObjectName(u"tourResume"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 4, 10, 4);
    m_button = makeButton(u"tour-resume"_s, ButtonVariant::Outlined, this);
    m_button->setFont(TextStyles::font(TextStyle::labelMedium));
    // The sidebar's width decides, not the label's.
    m_button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_button->installEventFilter(this);
    tracePlace(m_button, u"tour resume"_s);
    column->addWidget(m_button);
    // Resumes at the step reached without the scope question: the run is unfinished.
    connect(m_button, &QPushButton::clicked, this,
            [this] { launch(m_tour.runner().start(), u"guided tour from the sidebar"_s); });

    // Takes the nearest sidebar among the ancestors. Without one m_sidebar stays null, and
    // refresh() treats the button as expanded.
    for (QWidget* at = parent; at; at = at->parentWidget())
        if (auto* sidebar = qobject_cast<Sidebar*>(at)) {
            m_sidebar = sidebar;
            // Expanding and collapsing change the sidebar's width.
            sidebar->installEventFilter(this);
            break;
        }
    AppPreferences::instance().state.listen(this, [this](const AppPreferencesState&) { refresh(); });
    connect(&m_tour.runner().running, &NotifierBase::changed, this, &TourResumeButton::refresh);
    AppLocale::instance().code.listen(this, [this](const QString&) { refresh(); });
}

bool TourResumeButton::eventFilter(QObject* watched, QEvent* event)
{
    // A new sidebar width may change the whole look, while a new button width touches just the cut
    // of the label. Neither event is swallowed.
    if (event->type() == QEvent::Resize) {
        if (watched == m_sidebar)
            refresh();
        else if (watched == m_button)
            fitLabel();
    }
    return QWidget::eventFilter(watched, event);
}

void TourResumeButton::fitLabel()
{
    // One line, cut at its end when the sidebar is too narrow for it.
    const int room = m_button->width() - m_button->iconSize().width() - 2 * 10 - 8;
    // The room is what icon, side padding of 10 each and a gap of 8 leave: a 200 px button with a
    // 16 px icon has 156 for its text. With no room, as before the first layout, the label is set
    // whole and cut at a later resize.
    const QString shown =
        m_label.isEmpty() || room <= 0 ? m_label : m_button->fontMetrics().elidedText(m_label, Qt::ElideRight, room);
    // Setting a text asks for a new layout, so an unchanged one is left alone.
    if (m_button->text() != shown)
        m_button->setText(shown);
}

void TourResumeButton::refresh()
{
    const TourState& state = AppPreferences::instance().tourState();
    setVisible(isUnfinishedTour(state) && !m_tour.runner().running.value());
    // The stored step counts from 0 and the label from 1, so a state of 3 reads as step 4.
    const QString label = Strings::of(u"tour2.offer.resume"_s, {{u"n"_s, QString::number(state.step + 1)},
                                                                {u"total"_s, QString::number(tour_script::length())}});
    const bool labelled = !m_sidebar || m_sidebar->expanded();
    m_labelled = labelled;
    // A collapsed sidebar leaves just the icon, so the tooltip carries the label there.
    m_button->setToolTip(labelled ? QString() : label);
    const int glyph = labelled ? 16 : 20;
    m_button->setIcon(makeIcon(icon::explore, PaletteRole::accent));
    m_button->setIconSize(QSize(glyph, glyph));
    setButtonVariant(m_button, labelled ? ButtonVariant::Outlined : ButtonVariant::Text);
    // Kept uncut, so that fitLabel() can bring the whole text back when the button grows. Empty
    // means icon only.
    m_label = labelled ? label : QString();
    fitLabel();
    // The bar is dark in every theme: the label takes the bar's ink, not the theme's.
    QColor line = Sidebar::labelInk();
    line.setAlphaF(0.35f);
    if (labelled) {
        // The 10 px at the sides are the padding that fitLabel() subtracts, so the two have to
        // change together.
        applyStyle(m_button, {StyleRule(u"QPushButton"_s)
                                  .color(Sidebar::labelInk())
                                  .transparentBackground()
                                  .border(line)
                                  .radius(8)
                                  .set(u"text-align"_s, u"left"_s)
                                  .set(u"padding"_s, u"8px 10px"_s)});
    } else {
        applyStyle(m_button,
                   {StyleRule(u"QPushButton"_s).transparentBackground().noBorder().set(u"padding"_s, u"8px"_s)});
    }
    layout()->setContentsMargins(labelled ? 10 : 4, 4, labelled ? 10 : 4, 4);
}

} // namespace kv
