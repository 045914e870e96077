/*
 * Replaces the selection with the keys of the whole filter, gathered asynchronously. The overload
 * for DocumentsState captures the query and hands it as a collector to the general one, which
 * awaits it, then checks that view and selection still exist before touching them.
 */
#include "features/documents/ui/whole_filter_selection.h"

#include <QPointer>

#include <chrono>

#include "features/documents/logic/documents_state.h"
#include "features/documents/logic/select_whole_filter.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/save_feedback.h"
#include "l10n/strings.h"
#include "services/api_exception.h"
#include "util/doc_selection.h"
#include "util/user_failure.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace kv {

QCoro::Task<void> selectWholeFilter(QWidget* view, DocSelection& selection,
                                    std::function<QCoro::Task<QStringList>()> collect)
{
    // Both pointers are taken before the first suspension, because view and selection may be
    // destroyed while the keys are loading; the raw parameters are not used after that.
    QPointer<QWidget> shown(view);
    QPointer<DocSelection> target(&selection);
    QStringList keys;
    try {
        keys = co_await collect();
    } catch (const std::exception& e) {
        if (shown)
            MessageBar::show(shown, failureText(e), kErrorBarColour, 8s);
        co_return;
    }
    // A view closed meanwhile takes nothing.
    if (!shown || !target)
        co_return;
    // Measured before the cut: 501 keys select 500 and show the notice, exactly 500 show none.
    const bool cut = keys.size() > kBatchMaxKeys;
    target->selectAll(keys.mid(0, kBatchMaxKeys));
    if (cut)
        MessageBar::show(shown, Strings::of(u"batch.select_filter_limit"_s, {{u"n"_s, QString::number(kBatchMaxKeys)}}),
                         kNeutralBarColour, 4s);
}

QCoro::Task<void> selectWholeFilter(QWidget* view, DocumentsState& state)
{
    ApiClient& api = state.api();
    // Token and filter are copied now, so every page is asked with the same values even if the
    // state changes meanwhile.
    const DossierToken token = state.token();
    const DocumentsQueryArgs base = state.filterArgs(1, kWholeFilterPageSize);
    std::function<QCoro::Task<QStringList>()> collect = [&api, token, base]() {
        return collectWholeFilterKeys(api, token, base);
    };
    co_await selectWholeFilter(view, state.selection(), std::move(collect));
}

} // namespace kv
