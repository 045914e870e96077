#pragma once
// Where the files of a message come from on the phone: the phone layout's sheet of sources (the
// camera, the photos, the files). Only the phone layout provides it; a conversation that finds
// none, or that stands in the desktop's form, picks files at once as it always did.
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace kv {

enum class MessengerAttachSource { photos, files };

struct MessengerAttachEntry {
    // Shows the sheet over the window of `over` and completes with the source chosen; nothing
    // when it was closed without a choice, when `over` went meanwhile, or when the choice could
    // not be carried out here (the sheet then says why itself).
    std::function<QCoro::Task<std::optional<MessengerAttachSource>>(QWidget* over)> choose;
};

} // namespace kv
