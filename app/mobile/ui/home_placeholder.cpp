// Stands in for the phone home screen until it is built: the frame links and runs without it.
#include <QLabel>

#include "mobile/ui/home_entry.h"

namespace kv {

QWidget* makeMobileHome(const MobileHomeEnv&, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("mobileHomePlaceholder"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace kv
