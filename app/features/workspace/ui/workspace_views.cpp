/*
 * Builds the widgets a workspace tab can show: a feature's own view, the stacked settings
 * sections, a placeholder, and the notice and banner of a former access. buildTabView resolves the
 * tab, asks the registry for a view and falls back to the placeholder, while tabViewIdentity gives
 * the key that tells whether the shown view must be replaced. The pages are created without a
 * parent, so the caller has to place or delete them. Texts are set by listeners on the app's
 * language and colours by handlers of the theme hub, so a page follows both without being rebuilt.
 */
#include "features/workspace/ui/workspace_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "features/workspace/logic/workspace_rules.h"
#include "kit/controls/kit_style.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "shell/back_keys.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// Edge of the icon itself; TabGlyph adds 12 on each side, which makes a tile of 44 + 24 = 68.
constexpr int kPlaceholderIcon = 44;
constexpr int kFormerNoticeWidth = 520;
constexpr int kFormerNoticeMargin = 32;

// A label whose colour follows a palette role.
void followColour(QLabel* label, std::function<QColor()> role)
{
    // The role is kept as a function and called again on each theme change; a stored colour would
    // stay that of the old palette. The label is the connection's context, so the handler goes
    // away with it.
    const auto apply = [label, role] { setTextColour(label, role()); };
    apply();
    QObject::connect(&ThemeHub::instance(), &ThemeHub::changed, label, apply);
}

// The tab's icon, large and muted, at the top of its placeholder page.
class TabGlyph : public QWidget {
public:
    TabGlyph(const TabSpec& tab, QWidget* parent) : QWidget(parent), m_icon(tab.icon)
    {
        setFixedSize(kPlaceholderIcon + 24, kPlaceholderIcon + 24);
        // A repaint is enough on a theme change, since paintEvent reads the palette afresh.
        // qOverload<>() picks the update() without arguments among its overloads.
        connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette& pal = Palette::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(pal.accentSoft());
        p.drawRoundedRect(QRectF(rect()), 18, 18);
        // The icon's ink is chosen for the tile's fill, so both calls must name the same
        // background colour.
        drawIcon(p, QRectF(12, 12, kPlaceholderIcon, kPlaceholderIcon), m_icon, pal.accentTextOn(pal.accentSoft()));
    }

private:
    QString m_icon;
};

} // namespace

QString tabViewIdentity(const QString& tab, int viewGeneration, std::optional<std::int64_t> fiscalYearId,
                        const QString& cloudQuery)
{
    const QString identity = workspace::viewIdentity(tab, viewGeneration, fiscalYearId);
    // The search text counts for the cloud tab alone: a search for "vat" adds "|cloud-vat" to the
    // key. On other tabs a changed search text leaves the key, and so the view, as it was.
    if (tab == workspace::tab_id::cloud)
        return identity + u"|cloud-"_s + cloudQuery;
    return identity;
}

QWidget* buildTabView(const QString& tab, ApiClient& api, WorkspaceContext& context)
{
    // The feature owning a view registers it with its tab; until then its placeholder stands in.
    const FeatureRegistry* registry = context.features();
    // Without a registry there is no label, icon or view name to look up, so the placeholder gets
    // a spec made from the tab's id only.
    if (!registry)
        return tabViewPlaceholder(TabSpec{tab});
    // From here on the resolved tab counts, not the requested one, so that the view and its
    // fallback belong to the same tab.
    const QString shown = workspace::shownTab(registry->tabs(), tab);
    // A registered tab can still yield no view: the settings tab, for example, returns null when
    // no feature has sections. The placeholder then uses the registered spec, with its label and
    // icon.
    if (QWidget* view = registry->makeTabView(shown, api, context))
        return view;
    const TabSpec* registered = workspace::findTab(registry->tabs(), shown);
    return tabViewPlaceholder(registered ? *registered : TabSpec{shown});
}

QWidget* settingsSectionsView(const std::vector<QWidget*>& sections)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"view:"_s + workspace::tab_id::settings);
    // The same name as in the tab's registration, set here because the placeholder, which copies
    // it from the spec, is not used in this case.
    scroll->setProperty("kvViewName", u"CompanySettingsView"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* page = new QWidget;
    page->setObjectName(u"settingsSections"_s);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(Spacing::page(), Spacing::page(), Spacing::page(), Spacing::page());
    column->setSpacing(Spacing::page());
    // Adding a section to the layout makes it a child of the page, and setWidget below hands the
    // page to the scroll area. Deleting the returned widget therefore deletes the sections too,
    // and callers must not keep owning them.
    for (QWidget* section : sections)
        column->addWidget(section);
    // Takes up the spare height, so that a few short sections stay at the top instead of being
    // spread out.
    column->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}

QWidget* tabViewPlaceholder(const TabSpec& tab)
{
    auto* page = new QWidget;
    page->setObjectName(u"view:"_s + tab.id);
    page->setProperty("kvViewName", tab.viewName);
    // Left as every page standing for a screen not there yet is: here that is the dossier's
    // way back, as the bar's arrow goes.
    page->setFocusPolicy(Qt::StrongFocus);
    // The navigator is looked up when the key is pressed, because the page has no parent yet while
    // it is being built. Nothing happens if there is no navigator or route, or if the route is
    // already done, so a repeated key does not close it twice.
    leaveOnBackKeys(page, [page] {
        Navigator* nav = Navigator::of(page);
        if (Route* own = nav ? nav->routeOf(page) : nullptr; own && !own->isDone())
            own->close();
    });

    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(Spacing::page(), Spacing::page(), Spacing::page(), Spacing::page());
    column->setSpacing(0);
    // One share of stretch above and two below: of 300 spare pixels, 100 go above the icon and 200
    // under the text, which puts the group a little above the middle.
    column->addStretch(1);
    column->addWidget(new TabGlyph(tab, page), 0, Qt::AlignHCenter);
    column->addSpacing(16);

    auto* title = new QLabel(page);
    title->setObjectName(u"viewTitle"_s);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignHCenter);
    title->setFont(TextStyles::titleLarge());
    column->addWidget(title);
    column->addSpacing(6);

    auto* text = new QLabel(page);
    text->setObjectName(u"viewText"_s);
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignHCenter);
    text->setWordWrap(true);
    text->setFont(TextStyles::bodyMedium());
    followColour(text, [] { return Palette::current().inkMuted(); });
    column->addWidget(text);
    column->addStretch(2);

    // Copied because the listener outlives this call, while `tab` is a reference that may be to a
    // temporary, as in buildTabView.
    const QString labelKey = tab.labelKey;
    // The translated name fills the title and is also inserted in the sentence below it, so both
    // labels are updated together. They are children of the same page.
    AppLocale::instance().code.listen(title, [title, text, labelKey](const QString&) {
        const QString name = Strings::of(labelKey);
        title->setText(name);
        text->setText(Strings::of(u"frame.screen_unavailable"_s, {{u"name"_s, name}}));
    });
    return page;
}

QWidget* formerAccessNotice()
{
    auto* page = new QWidget;
    page->setObjectName(u"formerNotice"_s);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(kFormerNoticeMargin, kFormerNoticeMargin, kFormerNoticeMargin, kFormerNoticeMargin);
    auto* text = new QLabel(page);
    text->setObjectName(u"formerNoticeText"_s);
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    // Long translations wrap at this width, and the centred layout leaves the rest of a wide
    // window empty.
    text->setMaximumWidth(kFormerNoticeWidth);
    text->setFont(TextStyles::bodyLarge());
    column->addWidget(text, 0, Qt::AlignCenter);
    AppLocale::instance().code.listen(text, [text](const QString&) { text->setText(Strings::of(u"tr.former_tab"_s)); });
    return page;
}

QWidget* formerAccessBanner(const Json& row, const QString& zone)
{
    auto* strip = new QWidget;
    strip->setObjectName(u"formerBanner"_s);
    // Lets the plain widget paint the background that the style rule below gives it.
    strip->setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(Spacing::page(), 8, Spacing::page(), 8);
    auto* text = new QLabel(strip);
    text->setObjectName(u"formerBannerText"_s);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(TextStyles::bodySmall());
    layout->addWidget(text, 1);
    // The warm container of the palette: the warning role softened into the surface.
    const auto applyColours = [strip, text] {
        const Palette& pal = Palette::current();
        const QColor fill = kit::mix(pal.surface(), pal.warning(), pal.roles.dark ? 0.22 : 0.16);
        // The rule selects by object name, so it must match the name set above; the fill then
        // applies to the strip and not to the label inside it.
        applyStyle(strip, {StyleRule(u"QWidget#formerBanner"_s).background(fill)});
        setTextColour(text, pal.ink());
    };
    applyColours();
    QObject::connect(&ThemeHub::instance(), &ThemeHub::changed, strip, applyColours);
    // Both dates are formatted once, here, so the listener keeps two strings and no reference to
    // `row` or `zone`. A language change puts the same dates into the newly translated sentence.
    const QString from = workspace::formerAccessDate(row, "cutoff_at", zone);
    const QString until = workspace::formerAccessDate(row, "expires_at", zone);
    AppLocale::instance().code.listen(text, [text, from, until](const QString&) {
        text->setText(Strings::of(u"tr.former_banner"_s, {{u"date"_s, from}, {u"until"_s, until}}));
    });
    return strip;
}

} // namespace kv
