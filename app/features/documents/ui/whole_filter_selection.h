#pragma once
// Selecting every document of the documents view's server filter, up to a batch's worth,
// from the selection bar.
#include <QStringList>
#include <QWidget>

#include <functional>

#include <QCoro/QCoroTask>

namespace kv {

class DocSelection;
class DocumentsState;

// Collects the filter's keys (pages of 200, see collectWholeFilterKeys) and, when the view
// is still there, selects the first 500; more than 500 are announced. A failure is shown in a
// red bar (the service's words, or the generic failure) and changes nothing.
QCoro::Task<void> selectWholeFilter(QWidget* view, DocumentsState& state);
// The same with the collection handed in (the bank or a test).
QCoro::Task<void> selectWholeFilter(QWidget* view, DocSelection& selection,
                                    std::function<QCoro::Task<QStringList>()> collect);

} // namespace kv
