#pragma once
// The firm's identity as its members see it, and edit it when the service lets them manage the
// firm: name, numbers, contact data, address, country and language; its standing (link with
// the sibling product, partner, institute registration); a pull of its data from the sibling
// product. Under the form stand the cards other features provide (device security,
// developers), when they do.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>

#include <qcoro/qcorotask.h>

#include "features/firm_admin/logic/firm_form.h"
#include "models/firm.h"
#include "session/screen_scope.h"
#include "util/live_query.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kv {

class ApiClient;
class FormField;
class SelectField;

class FirmSettingsScreen : public QWidget {
    Q_OBJECT
public:
    FirmSettingsScreen(ApiClient& api, ScreenScope scope, QString firm, QWidget* parent = nullptr);
    ~FirmSettingsScreen() override;

    LiveQuery<Firm>* query() const { return m_query; }
    const firm_settings::FirmForm& form() const { return m_form; }
    bool saving() const { return m_saving; }
    bool syncing() const { return m_syncing; }

    QCoro::Task<void> save();
    QCoro::Task<void> sync();
    QCoro::Task<void> openTeam();

Q_SIGNALS:
    void rebuilt();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    QWidget* header(const Firm& firm);
    QWidget* formCard(const Firm& firm);
    void applyForm();
    void applyBusy();
    void snack(const QString& message, bool error = false);

    ApiClient& m_api;
    ScreenScope m_scope;
    QString m_firm;
    LiveQuery<Firm>* m_query = nullptr;
    firm_settings::FirmForm m_form;
    bool m_saving = false;
    bool m_syncing = false;

    QVBoxLayout* m_column = nullptr;
    std::map<QString, QPointer<FormField>> m_fields;
    QPointer<SelectField> m_country;
    QPointer<SelectField> m_language;
    QPointer<QLabel> m_formError;
    QPointer<QPushButton> m_save;
    QPointer<QPushButton> m_reset;
    QPointer<QPushButton> m_sync;
    QPointer<QWidget> m_saveBusy;
    bool m_filling = false;
};

} // namespace kv
