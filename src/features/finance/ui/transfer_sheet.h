/*
 * Declares the form for moving money between two cash boxes and the coroutine that opens it, which
 * a caller can await until the sheet closes. The form holds its own list of boxes and the two
 * chosen ids, and hands out its controls and computed figures through const accessors.
 */
#pragma once

#include "core/utils/json.h"
#include "features/finance/data/finance_rules.h"

#include <QCoroTask>
#include <QList>
#include <QLocale>
#include <QWidget>

#include <optional>

class ApiClient;
class AppDropdown;
class AppField;
class AsyncButton;
class OverlayRoute;
class QFrame;
class QLabel;

// Moves money between two cash boxes. Completes when the sheet closes.
QCoro::Task<> showTransferSheet(QWidget *context);

class TransferSheet final : public QWidget
{
    Q_OBJECT
public:
    TransferSheet(ApiClient &client, QList<json::object> boxes, OverlayRoute *route, const QWidget *language);

    AppDropdown *from() const { return m_from; }
    AppDropdown *to() const { return m_to; }
    AppField *amount() const { return m_amount; }
    AppField *notes() const { return m_notes; }
    QFrame *preview() const { return m_preview; }
    AsyncButton *saveButton() const { return m_save; }
    const QList<json::object> &boxes() const { return m_boxes; }
    TransferPreview figures() const;
    // The service's own list of boxes, asked for once per opening.
    QCoro::Task<> refreshBoxes();

private:
    void rebuild();
    QCoro::Task<> save();
    QString boxName(qint64 id) const;

    // Kept by reference, so the client has to outlive the sheet.
    ApiClient &m_client;
    QList<json::object> m_boxes;
    OverlayRoute *m_route;
    // The optional keeps "no box chosen" apart from any possible id, 0 included.
    std::optional<qint64> m_source;
    std::optional<qint64> m_destination;
    AppDropdown *m_from;
    AppDropdown *m_to;
    AppField *m_amount;
    AppField *m_notes;
    QFrame *m_preview;
    QLabel *m_fromLine;
    QLabel *m_toLine;
    AsyncButton *m_save;
    QLocale m_locale;
};
