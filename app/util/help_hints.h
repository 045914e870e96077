#pragma once
// The current contextual hint: a text key and a help page, with a sequence number so that
// the same hint shown twice still counts as new.
#include <QString>

#include "util/notifier.h"

namespace kv {

struct HelpHint {
    QString key;
    QString page;
    int sequence = 0;
    bool operator==(const HelpHint&) const = default;
};

class HelpHints {
public:
    static HelpHints& instance();

    Notifier<HelpHint> current;

    void show(const QString& key, const QString& page)
    {
        current.set(HelpHint{key, page, current.value().sequence + 1});
    }
};

} // namespace kv
