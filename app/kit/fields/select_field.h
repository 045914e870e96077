#pragma once
// The kit's select field: closed it looks like any field of the kit; opened it shows a panel in
// the navigator's overlay, anchored under (or above) it, with a search box for long lists.
// Controlled: it shows `value()` and reports a different pick through `changeRequested`.
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

#include "kit/fields/select_field_model.h"
#include "kit/navigation/navigator.h"

class QLineEdit;
class QListWidget;
class QVariantAnimation;

namespace kv {

class SelectPanel : public QWidget {
    Q_OBJECT
public:
    SelectPanel(QList<SelectItem> items, QVariant current, bool search, QWidget* parent = nullptr);
    SelectPanelModel& model() { return m_model; }
    QLineEdit* searchBox() const { return m_search; }
    QListWidget* list() const { return m_list; }
    void setRoute(Route* route) { m_route = route; }
    // Wanted size before the field's placement caps it.
    QSize sizeHint() const override { return m_size; }
    void setPanelSize(QSize size);
    // The font family each entry is written in (empty: the field's own).
    void setItemFamily(std::function<QString(const QVariant& value)> familyOf);

Q_SIGNALS:
    void picked(const QVariant& value);
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    bool onKey(QKeyEvent* e);
    void refresh();
    void scrollToHighlight();
    void pick(int itemIndex);

    SelectPanelModel m_model;
    QLineEdit* m_search = nullptr;
    QListWidget* m_list = nullptr;
    QWidget* m_empty = nullptr;
    QPointer<Route> m_route;
    QSize m_size;
    std::function<QString(const QVariant&)> m_familyOf;
};

class SelectField : public QWidget {
    Q_OBJECT
public:
    explicit SelectField(QWidget* parent = nullptr);

    void setItems(QList<SelectItem> items);
    const QList<SelectItem>& items() const { return m_items; }
    void setValue(const QVariant& value);
    QVariant value() const { return m_value; }
    // The field answers only when its owner listens for changes.
    void setInteractive(bool interactive);
    void setHint(const QString& hint);
    void setError(const QString& error);
    void setSearchThreshold(int threshold) { m_threshold = threshold; }
    // Each entry, and the chosen one in the closed field, written in a family of its own (a
    // font picker's); empty answers keep the field's font.
    void setItemFamily(std::function<QString(const QVariant& value)> familyOf) { m_familyOf = std::move(familyOf); }
    bool isOpen() const { return m_open; }
    bool isEnabledForPicking() const { return m_interactive && !m_items.isEmpty(); }
    SelectPanel* panel() const { return m_panel; }
    // Look-sheet hooks.
    void setHoverLook(bool on);

    QSize sizeHint() const override;

public Q_SLOTS:
    void open();

Q_SIGNALS:
    void changeRequested(const QVariant& value);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }

private:
    int selectedIndex() const;
    void turnArrow(bool open);

    QList<SelectItem> m_items;
    QVariant m_value;
    QString m_hint, m_error;
    bool m_interactive = true;
    bool m_open = false;
    bool m_hovered = false;
    int m_threshold = 6;
    std::function<QString(const QVariant&)> m_familyOf;
    double m_turn = 0.0;
    QVariantAnimation* m_arrow = nullptr;
    QPointer<SelectPanel> m_panel;
};

// The compact select of dense toolbars: one control height, search from six options on.
class CompactSelect : public SelectField {
    Q_OBJECT
public:
    explicit CompactSelect(QWidget* parent = nullptr) : SelectField(parent) { setSearchThreshold(6); }
};

} // namespace kv
