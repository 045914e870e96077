/*
 * Puts the compliance feature's status card under a page bar and offers the result as a page other
 * screens can push. The opener looks up the navigator and the card from the widget it is called
 * on, builds the page round them and waits on the push.
 */
#include "mobile/ui/compliance_page.h"

#include <QVBoxLayout>

#include "features/compliance/logic/compliance_page_entry.h"
#include "kit/controls/label_elider.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "shell/feature_registry.h"
#include "shell/page_bar.h"

using namespace Qt::StringLiterals;

namespace kv {

CompliancePage::CompliancePage(Company company, Session* session, QWidget* card, QWidget* parent)
    : QWidget(parent), m_company(std::move(company)), m_card(card)
{
    setObjectName(u"mobileCompliancePage"_s);
    tracePlace(this, u"phone compliance page"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const PageBar bar = makePageBar(this, Strings::of(u"cp.title"_s), session);
    column->addWidget(bar.bar);
    // The bar's language menu changes the language under the open page: its title follows.
    if (auto* title = bar.bar->findChild<ElidedLabel*>(u"title"_s))
        AppLocale::instance().code.listen(title, [title](const QString&) { title->setFullText(Strings::of(u"cp.title"_s)); });
    // The card takes all the height under the bar; without one, the stretch keeps the bar at the
    // top.
    if (m_card)
        column->addWidget(m_card, 1);
    else
        column->addStretch(1);
}

void provideCompliancePage(FeatureRegistry& registry)
{
    registry.provide(PhoneCompliancePageEntry{
        .open = [](QWidget* from, ApiClient& api, Company company, Session* session) -> QCoro::Task<void> {
            Navigator* nav = Navigator::of(from);
            if (!nav)
                co_return;
            const auto* cards = FeatureRegistry::find<ComplianceCardEntry>(from);
            // Either the entry or its factory may be missing, and the page then opens without a
            // card.
            QWidget* card = cards && cards->make ? cards->make(api, company, session, false) : nullptr;
            // `company` is moved only here, after the card's factory has used it; moving it
            // earlier would hand the factory an emptied value.
            co_await nav->pushPage(new CompliancePage(std::move(company), session, card), u"mobileCompliance"_s);
        }});
}

} // namespace kv
