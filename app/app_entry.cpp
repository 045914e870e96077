#include "app_entry.h"

#include <QLabel>

namespace kv {

QWidget* startApplication(const QStringList& launchLinks, QWidget* parent)
{
    Q_UNUSED(launchLinks);
    auto* root = new QLabel(QStringLiteral("Kestravon"), parent);
    root->setAlignment(Qt::AlignCenter);
    return root;
}

} // namespace kv
