#pragma once

#include "core/utils/json.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// What a return screen holds of the goods coming back: the source invoice and, per source line,
// the quantity chosen. Pure, so the money and the body are checked without a screen.
class ReturnDraft
{
public:
    // Why a source invoice cannot be returned from at all.
    enum class Refusal { none, cancelled, notReturnableType };

    ReturnDraft() = default;
    explicit ReturnDraft(json::object source);

    const json::object &source() const { return m_source; }
    json::array lines() const;
    static qint64 lineId(const json::object &line);

    // What is left of a line: sold less already returned, to 3 decimals.
    static double returnable(const json::object &line);
    double chosen(qint64 lineId) const;
    bool canLower(const json::object &line) const;
    bool canRaise(const json::object &line) const;
    void lower(const json::object &line);
    void raise(const json::object &line);
    // Sets the line's quantity within 0 and what is left.
    void choose(const json::object &line, double quantity);

    bool hasContact() const;
    // Cash paid back (on by default); an unrecorded customer is always paid in cash.
    bool cash() const { return m_cash; }
    void setCash(bool on) { m_cash = on; }
    bool paysOut() const { return !hasContact() || m_cash; }

    // "sale" or "purchase" sources can be returned while completed.
    Refusal refusal() const;
    // The permission a return of this source needs.
    QString permission() const;
    double refundTotal() const;

    // The return invoice to post; `accountId` is the drawer the cash refund leaves from.
    json::object body(const QString &uuid, std::optional<qint64> accountId) const;

private:
    double clampFor(const json::object &line, double quantity) const;

    json::object m_source;
    // In the order lines were first changed; a line lowered back to 0 stays, at 0.
    QList<std::pair<qint64, double>> m_chosen;
    bool m_cash = true;
};
