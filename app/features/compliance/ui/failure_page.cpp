#include "features/compliance/ui/failure_page.h"

#include <QLayout>
#include <QWidget>

#include "kit/controls/layout_clearing.h"
#include "kit/controls/small_controls.h"

namespace kv {

void showFailureOn(QWidget* page, const QString& message, std::function<void()> retry)
{
    clearLayout(page->layout());
    page->layout()->addWidget(new ErrorMessage(message, std::move(retry), page));
}

} // namespace kv
