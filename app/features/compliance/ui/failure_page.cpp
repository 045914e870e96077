#include "features/compliance/ui/failure_page.h"

#include <QApplication>
#include <QLayout>
#include <QPushButton>
#include <QWidget>

#include "kit/controls/layout_clearing.h"
#include "kit/controls/small_controls.h"

namespace kv {

void showFailureOn(QWidget* page, const QString& message, std::function<void()> retry)
{
    // A retry failing again puts a new notice in place of the one it was pressed in: the
    // keyboard goes on to the new retry rather than to the window's first control. The old one
    // lets go first, or hiding it would hand the keyboard to whatever follows it.
    QWidget* focused = QApplication::focusWidget();
    const bool onIt = focused && page->isAncestorOf(focused);
    if (onIt)
        focused->clearFocus();
    clearLayout(page->layout());
    auto* notice = new ErrorMessage(message, std::move(retry), page);
    page->layout()->addWidget(notice);
    if (!onIt)
        return;
    showAddedNow(page->layout());
    if (QPushButton* again = notice->retryButton())
        again->setFocus(Qt::OtherFocusReason);
}

} // namespace kv
