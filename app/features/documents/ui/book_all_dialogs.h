#pragma once
// The two dialogs of booking every pending document: the question with the number of
// documents concerned, and the outcome with the documents the service left unbooked.
#include <QWidget>

#include <cstdint>

#include <qcoro/qcorotask.h>

#include "models/document.h"

namespace kv {

class Navigator;

// True only when the user confirmed.
QCoro::Task<bool> confirmBookAll(Navigator* navigator, std::int64_t count);
// Completes when the outcome is closed.
QCoro::Task<void> showBookAllResult(Navigator* navigator, BookAllResult result);
// The outcome's content: the counts, and the skipped documents when there are any.
QWidget* bookAllResultContent(const BookAllResult& result);

} // namespace kv
