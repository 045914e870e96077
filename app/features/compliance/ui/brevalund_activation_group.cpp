/*
 * Puts up one row for the dossier at once, with no state on it, then asks the service how the
 * invitation stands. A non-empty answer rebuilds the row with a coloured pill; a failed or empty
 * one leaves it as it was.
 */
#include "features/compliance/ui/brevalund_activation_group.h"

#include <QPointer>

#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/zorv.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

BrevalundActivationGroup::BrevalundActivationGroup(ApiClient& api, Company company, QWidget* parent)
    : CpGroup(Strings::of(u"cp.activation"_s), parent), m_api(api), m_company(std::move(company))
{
    setObjectName(u"cpActivationGroup"_s);
    show({});
    launch(load(), u"activation state"_s);
}

void BrevalundActivationGroup::show(const QString& status)
{
    clearRows();
    QWidget* pill = status.isEmpty() ? nullptr : new CpPill(status, cpToneOf(status), true);
    addRow(new CpRow(
        {.icon = u"link"_s, .label = m_company.name, .sub = Strings::of(u"cp.activation.note"_s), .trailing = pill}));
}

QCoro::Task<void> BrevalundActivationGroup::load()
{
    // The card may be closed while the request is under way, so this guard is tested before show()
    // touches the widget again.
    QPointer<BrevalundActivationGroup> self(this);
    QString status;
    try {
        const Json answer = co_await m_api.zorv().brevalundActivation(m_company.publicToken);
        status = cpWord(answer.contains("status") ? &answer.at("status") : nullptr);
    } catch (const std::exception&) {
        // The card stays without a state: the invitation is the integrations' to manage.
    }
    if (self && !status.isEmpty())
        self->show(status);
}

} // namespace kv
