#pragma once
// A list whose length comes from outside, shown as widgets one per row, shows them a page at a
// time: the first page, and one more each time the user asks through the button under the
// rows. What the window holds grows with what the user reads, never with the answer.
#include <algorithm>

class QPushButton;
class QString;
class QWidget;

namespace kv {

class ListPaging {
public:
    static constexpr int kPage = 50;

    // `page`: rows a page holds (fewer where each row is large).
    explicit ListPaging(int page = kPage) : m_page(page) {}

    int page() const { return m_page; }
    // How many of `total` rows are shown.
    int shown(int total) const { return std::min(total, m_pages * m_page); }
    void more() { ++m_pages; }
    // Back to the first page (another filter, another list).
    void reset() { m_pages = 1; }

private:
    int m_page;
    int m_pages = 1;
};

// The text button under a paged list ("Show more (N left)"), hidden while nothing is left.
QPushButton* makeShowMoreButton(const QString& objectName, QWidget* parent);
// Shows the button when rows are left, with their number.
void showRowsLeft(QPushButton* button, int left);

} // namespace kv
