#include "shell/feature_registry.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QVariant>

#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/theme.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {
// The property of the object a registry is attached to.
constexpr const char* kRegistryProperty = "kv.featureRegistry";
} // namespace

FeatureRegistry* FeatureRegistry::of(const QObject* context)
{
    for (const QObject* at = context; at; at = at->parent()) {
        const QVariant held = at->property(kRegistryProperty);
        if (held.isValid())
            return static_cast<FeatureRegistry*>(held.value<void*>());
    }
    return nullptr;
}

void FeatureRegistry::attach(QObject* holder, FeatureRegistry* registry)
{
    if (!holder)
        return;
    holder->setProperty(kRegistryProperty, registry ? QVariant::fromValue<void*>(registry) : QVariant());
}

void FeatureRegistry::clear()
{
    m_screens.clear();
    m_tabViews.clear();
    m_settingsSections.clear();
    m_accountMenuRows.clear();
    m_paletteCommands.clear();
    m_companyLinkListeners.clear();
    m_entryPoints.clear();
    m_sheetReopeners.clear();
}

void FeatureRegistry::addSheetReopener(const QString& kind, SheetReopener reopener)
{
    m_sheetReopeners[kind] = std::move(reopener);
}

FeatureRegistry::SheetReopener FeatureRegistry::sheetReopener(const QString& kind) const
{
    const auto found = m_sheetReopeners.find(kind);
    return found == m_sheetReopeners.end() ? SheetReopener() : found->second;
}

void FeatureRegistry::addScreen(QStringView name, ScreenFactory factory)
{
    m_screens[name.toString()] = std::move(factory);
}

bool FeatureRegistry::hasScreen(QStringView name) const
{
    const auto found = m_screens.find(name.toString());
    return found != m_screens.end() && found->second;
}

QWidget* FeatureRegistry::makeScreen(QStringView name, ApiClient& api, const ScreenArguments& arguments) const
{
    const auto found = m_screens.find(name.toString());
    if (found == m_screens.end() || !found->second)
        return nullptr;
    return found->second(api, arguments);
}

QWidget* FeatureRegistry::screenOrPlaceholder(QStringView name, ApiClient& api, const ScreenArguments& arguments) const
{
    if (QWidget* screen = makeScreen(name, api, arguments))
        return screen;
    return placeholder(name.toString());
}

QWidget* FeatureRegistry::screenOrPlaceholder(const QObject* context, QStringView name, ApiClient& api,
                                              const ScreenArguments& arguments)
{
    if (const FeatureRegistry* registry = of(context))
        return registry->screenOrPlaceholder(name, api, arguments);
    return placeholder(name.toString());
}

QWidget* FeatureRegistry::placeholder(const QString& name)
{
    auto* page = new QWidget;
    page->setObjectName(u"placeholder:"_s + name);
    page->setAutoFillBackground(true);
    auto* label = new QLabel(Strings::of(u"frame.screen_unavailable"_s, {{u"name"_s, name}}), page);
    label->setObjectName(u"placeholderText"_s);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(TextStyles::bodyMedium());
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(Spacing::page(), Spacing::page(), Spacing::page(), Spacing::page());
    layout->addWidget(label);
    return page;
}

void FeatureRegistry::addTabView(int tab, TabViewFactory factory) { m_tabViews[tab] = std::move(factory); }

QWidget* FeatureRegistry::makeTabView(int tab, ApiClient& api, WorkspaceContext& context) const
{
    const auto found = m_tabViews.find(tab);
    if (found == m_tabViews.end() || !found->second)
        return nullptr;
    return found->second(api, context);
}

void FeatureRegistry::addSettingsSection(int order, TabViewFactory factory)
{
    m_settingsSections.emplace(order, std::move(factory));
}

void FeatureRegistry::addAccountMenuRow(int order, AccountMenuRow row)
{
    m_accountMenuRows.emplace(order, std::move(row));
}

std::vector<AccountMenuRow> FeatureRegistry::offeredAccountMenuRows() const
{
    std::vector<AccountMenuRow> rows;
    for (const auto& [order, row] : m_accountMenuRows)
        if (!row.offered || row.offered())
            rows.push_back(row);
    return rows;
}

std::vector<QWidget*> FeatureRegistry::makeSettingsSections(ApiClient& api, WorkspaceContext& context) const
{
    std::vector<QWidget*> made;
    for (const auto& [order, factory] : m_settingsSections)
        if (factory)
            if (QWidget* section = factory(api, context))
                made.push_back(section);
    return made;
}

void FeatureRegistry::addCompanyLinkListener(CompanyLinkListener listener)
{
    m_companyLinkListeners.push_back(std::move(listener));
}

void FeatureRegistry::notifyCompanyLink(Session& session, const QxPanelTarget& target) const
{
    for (const CompanyLinkListener& listener : m_companyLinkListeners)
        listener(session, target);
}

void FeatureRegistry::addPaletteCommand(PaletteCommand command)
{
    for (PaletteCommand& known : m_paletteCommands) {
        if (known.id == command.id) {
            known = std::move(command);
            return;
        }
    }
    m_paletteCommands.push_back(std::move(command));
}

} // namespace kv
