// Stand-ins for the connection guard until its own implementation is merged in; nothing
// real lives here.
#include <QVBoxLayout>

#include "kit/controls/requires_connection.h"

namespace kv {

RequiresConnection::RequiresConnection(QWidget* child, QWidget* parent) : QWidget(parent), m_child(child)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

} // namespace kv
