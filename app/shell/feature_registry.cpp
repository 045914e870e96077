#include "shell/feature_registry.h"

#include <QLabel>
#include <QVBoxLayout>

#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/theme.h"

namespace kv {

using namespace Qt::StringLiterals;

FeatureRegistry& FeatureRegistry::instance()
{
    static FeatureRegistry registry;
    return registry;
}

void FeatureRegistry::clear()
{
    m_screens.clear();
    m_tabViews.clear();
    m_settingsSections.clear();
    m_accountMenuRows.clear();
    m_paletteCommands.clear();
    m_companyLinkListeners.clear();
    QuickOpenViews::instance() = {};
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

QWidget* FeatureRegistry::makeTabView(ApiClient& api, const TabViewInputs& inputs) const
{
    const auto found = m_tabViews.find(inputs.tab);
    if (found == m_tabViews.end() || !found->second)
        return nullptr;
    return found->second(api, inputs);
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

std::vector<QWidget*> FeatureRegistry::makeSettingsSections(ApiClient& api, const TabViewInputs& inputs) const
{
    std::vector<QWidget*> made;
    for (const auto& [order, factory] : m_settingsSections)
        if (factory)
            if (QWidget* section = factory(api, inputs))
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

void FeatureRegistry::setThirdPartySheet(QuickOpenViews::ThirdPartySheet sheet)
{
    QuickOpenViews::instance().thirdPartySheet = std::move(sheet);
}

void FeatureRegistry::setEntryZoom(QuickOpenViews::EntryZoom zoom)
{
    QuickOpenViews::instance().entryZoom = std::move(zoom);
}

void FeatureRegistry::setSubjectHistory(QuickOpenViews::SubjectHistory history)
{
    QuickOpenViews::instance().subjectHistory = std::move(history);
}

} // namespace kv
