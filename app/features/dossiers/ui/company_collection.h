#pragma once
// The dossiers of the list as a grid of cards or a list of rows. Only the cards and rows in
// view exist as widgets: every card has the same height and every row too, so where each one
// sits follows from its index alone, and a list of thousands costs no more to show than a
// screenful. A new content (a new layout, filter, firm or count) cross-fades in.
#include <QAbstractScrollArea>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <map>
#include <vector>

#include "features/dossiers/ui/company_card.h"
#include "models/company.h"
#include "util/appearance.h"

namespace kv {

class CompanyCollection : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr double kGridSpacing = 14;
    static constexpr int kCrossFadeMs = 160;

    explicit CompanyCollection(QWidget* parent = nullptr);

    // Shows `companies` as cards or rows. A `key` unlike the last one is a new content: it starts
    // at the top, cross-fades in and lets its first cards slide in.
    void setContent(std::vector<Company> companies, ListLayout layout, const QString& key);
    void setSelected(int index);
    // Scrolls so that the dossier at `index` is in view.
    void ensureShown(int index);

    std::function<void(int index)> onOpen;
    std::function<void(int index, QPoint globalPos)> onMenu;

    ListLayout layoutShown() const { return m_layout; }
    int count() const { return int(m_companies.size()); }
    const QString& key() const { return m_key; }
    int selected() const { return m_selected; }
    int columns() const;
    double cardHeight() const { return m_cardHeight; }
    int rowHeight() const { return m_rowHeight; }
    // The card or row of `index` when it is in view (built), else nullptr.
    QWidget* itemWidget(int index) const;
    int builtCount() const { return int(m_items.size()); }
    bool isCrossFading() const { return m_fade != nullptr; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void measure();
    void updateScrollRange();
    void relayout();
    QRect itemRect(int index) const; // in content coordinates
    QWidget* build(int index);
    void clearItems();
    void startCrossFade(const QPixmap& outgoing);

    std::vector<Company> m_companies;
    ListLayout m_layout = ListLayout::grid;
    QString m_key;
    bool m_hasContent = false;
    int m_selected = -1;
    double m_cardHeight = 0;
    int m_rowHeight = 0;
    bool m_entrance = false; // the cards of a new content slide in once
    std::map<int, QWidget*> m_items;
    QPointer<QWidget> m_fade;
};

} // namespace kv
