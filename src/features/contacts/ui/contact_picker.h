#pragma once

#include "core/utils/json.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class AppLocalizations;
class CatalogStore;
class Clock;
class EmptyState;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class SearchField;

// Chooses the customer of a sale or the supplier of a purchase from the contacts kept on this
// device, so it works offline. Completes with the chosen contact's map, or none when closed.
QCoro::Task<std::optional<json::object>> pickContact(QWidget *context, QString contactType);

// The picker's content: a search over the stored contacts of one type ("both" counts for
// either) and the rows found, each closing the picker with its contact.
class ContactPicker final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 520;
    static constexpr int kMaxHeight = 620;

    // `context` gives the language; the dialog places the picker.
    ContactPicker(CatalogStore &store, QString contactType, Clock *clock, std::function<void(json::object)> onPick,
                  std::function<void()> onClose, const QWidget *context, QWidget *parent = nullptr);

    // As wide as the dialog allows: names and balances need the room.
    QSize sizeHint() const override;

    SearchField *search() const { return m_search; }
    // The contacts now listed, in their order.
    const QList<json::object> &shown() const { return m_shown; }
    QList<QWidget *> rows() const;
    EmptyState *emptyView() const { return m_empty; }

    // Lists the contacts that match `text`; a later call's answer wins over an earlier one.
    QCoro::Task<> reload(QString text);
    // None for a user who may not add contacts.
    QPushButton *addButton() const { return m_add; }
    // The contact form; a saved contact is kept on this device and picked.
    QCoro::Task<> add();

private:
    void render();

    CatalogStore &m_store;
    const AppLocalizations &m_texts;
    bool m_rightToLeft;
    QString m_type;
    std::function<void(json::object)> m_onPick;
    std::function<void()> m_onClose;
    SearchField *m_search = nullptr;
    QPushButton *m_add = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
    EmptyState *m_empty = nullptr;
    QList<json::object> m_shown;
    quint64 m_request = 0;
};
