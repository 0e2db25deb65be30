#pragma once

#include "core/auth/session.h"
#include "features/inventory/data/stock_document.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class AppDropdown;
class AppField;
class AsyncButton;
class AppServices;
class QLabel;
class QListWidget;
class QVBoxLayout;
class SyncCubit;

// "/inventory/document": enters one transfer, adjustment or count by search or scan and posts
// it. Nothing is queued for later: the document is saved only when the service takes it. Only
// a post whose answer is still out is kept on the disk, so that a stop meanwhile is settled
// at the next start (StockInFlight).
class StockDocumentPage final : public QWidget
{
    Q_OBJECT
public:
    StockDocumentPage(AppServices &services, Session session, SyncCubit *sync, const QString &type,
                      QWidget *parent = nullptr);
    ~StockDocumentPage() override;

    StockDocument &document() { return m_document; }
    void add(const Product &product, double quantity = 1);
    QCoro::Task<> addCode(QString code);
    QCoro::Task<> save();

    AsyncButton *saveButton() const { return m_save; }
    AppField *searchField() const { return m_search; }
    QListWidget *suggestions() const { return m_suggestions; }
    AppDropdown *sourcePicker() const { return m_sourcePicker; }
    AppDropdown *destinationPicker() const { return m_destinationPicker; }
    AppDropdown *reasonPicker() const { return m_reasonPicker; }
    QWidget *linesBox() const { return m_linesBox; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void renderLines();
    void refreshSave();
    QCoro::Task<> suggest(QString text);
    void chooseSuggestion(int row);
    QCoro::Task<> showStock();

    AppServices &m_services;
    Session m_session;
    QPointer<SyncCubit> m_sync;
    StockDocument m_document;
    QList<Product> m_offered;
    quint64 m_searchSerial = 0;
    AppDropdown *m_sourcePicker = nullptr;
    AppDropdown *m_destinationPicker = nullptr;
    AppDropdown *m_reasonPicker = nullptr;
    QLabel *m_count = nullptr;
    AppField *m_search = nullptr;
    QListWidget *m_suggestions = nullptr;
    QWidget *m_linesBox = nullptr;
    QVBoxLayout *m_lines = nullptr;
    QList<QLabel *> m_stockLabels;
    AsyncButton *m_save = nullptr;
    // The uuid of the post that is out, and of the last one whose answer never came.
    QString m_posting;
    QString m_unsure;
};

// At the start of a session: settles a stock document whose post was out when the program
// stopped (StockInFlight::settle) and tells the user, over `context`, what the service holds.
QCoro::Task<> settleStockDocumentInFlight(QWidget *context, AppServices &services, Session session);
