/*
 * Builds two small notice cards and one full page around an overview panel. The cards are plain
 * frames handed back to the caller under the parent it gives. The page takes another path: it is
 * pushed on the navigator found from the context widget, and the coroutine stays suspended until
 * that push completes, then asks the caller to reload. The cards write palette colours into their
 * style text, so they restyle themselves when the theme changes.
 */
#include "features/integrations/ui/partner_stand_ins.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "features/integrations/ui/overview_panel.h"
#include "kit/controls/buttons.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// Upper bound of the overview panel's width, so that its content does not stretch across a very
// wide window.
constexpr int kPanelMaxWidth = 1200;

} // namespace

// Stand-in until the developers' access feature provides its compact card: its title and where
// the firm's settings are.
QWidget* mcpEntryCard(const QString& firmToken, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(u"mcpEntryCard"_s);
    card->setProperty("firmToken", firmToken);
    // The style text holds the colours of the moment it is made, so it has to be made again for
    // another theme. The object name in the selector keeps the border off the labels inside, which
    // are QFrames too.
    const auto restyle = [card] {
        applyStyle(card, {StyleRule(u"QFrame#mcpEntryCard"_s)
                              .border(Palette::current().border())
                              .radius(Radii::card)
                              .background(Palette::current().surface())});
    };
    restyle();
    // The card is the context object of the connection, which therefore ends with it; the captured
    // pointer is not used after the card is gone.
    QObject::connect(&ThemeHub::instance(), &ThemeHub::changed, card, restyle);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    auto* mark = new QLabel(card);
    setIconPixmap(mark, icon::hub, PaletteRole::accent, 20);
    row->addWidget(mark);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        styledLabel(Strings::of(u"integrations.mcp_title"_s), TextStyle::titleSmall, {.wrap = true, .parent = card}));
    texts->addWidget(styledLabel(Strings::of(u"integrations.mcp_pending"_s), TextStyle::bodySmall,
                                 {.wrap = true, .tone = TextTone::muted, .parent = card}));
    row->addLayout(texts, 1);
    return card;
}

// Stand-in until the connector feature provides its page: a page of its own with the settings
// button and, as the page's second tab will, the overview panel of "winauditor".
QCoro::Task<void> openWinauditorConnectPage(QWidget* context, ApiClient& api, WinauditorPageInputs inputs)
{
    Navigator* navigator = Navigator::of(context);
    // Leaving before the page is built means no parentless widget is left behind. The caller's
    // reload is not run in this case.
    if (!navigator)
        co_return;
    auto* page = new QWidget;
    page->setObjectName(u"winauditorConnectPage"_s);
    // A plain child widget does not fill its background by itself, and what lies under the page
    // would show through.
    page->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(page);
    const int margin = Spacing::page();
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(12);
    auto* bar = new QHBoxLayout;
    auto* back = makeButton(u"back"_s, ButtonVariant::Text, page);
    back->setIcon(makeIcon(icon::arrowBack, PaletteRole::ink));
    back->setToolTip(Strings::of(u"common.close"_s));
    // The guarded pointer turns null if the navigator is destroyed first, and a press then does
    // nothing.
    QPointer<Navigator> nav(navigator);
    QObject::connect(back, &QPushButton::clicked, page, [nav] {
        if (nav)
            nav->pop();
    });
    bar->addWidget(back);
    auto* title = styledLabel(inputs.name, TextStyle::titleLarge, {.wrap = true, .parent = page});
    bar->addWidget(title, 1);
    auto* settings = makeButton(u"settings"_s, ButtonVariant::Outlined, page);
    settings->setIcon(makeIcon(icon::settings, PaletteRole::accent));
    settings->setText(Strings::of(u"integrations.details_config"_s));
    // The button's handler keeps its own copy of the callback, so it does not depend on the
    // coroutine's parameters still being there.
    const auto details = inputs.details;
    QObject::connect(settings, &QPushButton::clicked, page, [details] {
        if (details)
            details();
    });
    bar->addWidget(settings);
    column->addLayout(bar);
    column->addWidget(styledLabel(Strings::of(u"integrations.connector_page_pending"_s), TextStyle::bodySmall,
                                  {.wrap = true, .colour = Palette::current().inkMuted(), .parent = page}));
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of this holder. The holder lets the panel sit at the top and
    // centred when the viewport is larger than the panel.
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    auto* panel = new IntegrationOverviewPanel(api, inputs.token, u"winauditor"_s, inputs.reload, inputs.zone, {}, holder);
    panel->setMaximumWidth(kPanelMaxWidth);
    centre->addWidget(panel, 1, Qt::AlignTop | Qt::AlignHCenter);
    scroll->setWidget(holder);
    column->addWidget(scroll, 1);
    (void)co_await navigator->pushPage(page, u"winauditor"_s);
    // Runs after the page has closed, in addition to the reloads the panel was given the callback
    // for. The inputs were taken by value and live in the coroutine, so they outlast the wait;
    // nothing of the page is touched here.
    if (inputs.reload)
        inputs.reload();
}

// Where the dossier's drafts mandate shows when no sales feature provides its card (a program
// made without it).
QWidget* draftMandateCard(ApiClient&, const DossierToken& token, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(u"draftMandateCard"_s);
    card->setProperty("dossier", token.text());
    // Same arrangement as the entry card above: run once now and again at each theme change, with
    // the selector bound to this one frame.
    const auto restyle = [card] {
        applyStyle(card, {StyleRule(u"QFrame#draftMandateCard"_s).border(Palette::current().border()).radius(Radii::card)});
    };
    restyle();
    QObject::connect(&ThemeHub::instance(), &ThemeHub::changed, card, restyle);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 10, 14, 10);
    row->addWidget(styledLabel(Strings::of(u"integrations.mandate_pending"_s), TextStyle::bodySmall,
                               {.wrap = true, .colour = Palette::current().inkMuted(), .parent = card}));
    return card;
}

} // namespace kv
