#include "features/inventory/data/stock_document.h"

#include "core/utils/fmt.h"

#include <QLocale>

#include <cmath>

StockDocument::StockDocument(const QString &type, std::optional<qint64> sourceWarehouse)
    : m_kind(kindOf(type)), m_source(sourceWarehouse)
{
}

StockDocument::Kind StockDocument::kindOf(const QString &type)
{
    if (type == QLatin1String("transfer"))
        return Kind::transfer;
    if (type == QLatin1String("count"))
        return Kind::count;
    return Kind::adjustment;
}

void StockDocument::add(const Product &product, double quantity)
{
    for (DocLine &line : m_lines) {
        if (line.product.id() != product.id())
            continue;
        line.quantity = quantityText(number(line.quantity).value_or(0) + quantity);
        return;
    }
    m_lines.append(DocLine{product, quantityText(quantity)});
}

void StockDocument::setQuantity(qsizetype line, const QString &text)
{
    if (line >= 0 && line < m_lines.size())
        m_lines[line].quantity = text;
}

void StockDocument::setDecrease(qsizetype line, bool decrease)
{
    if (line >= 0 && line < m_lines.size())
        m_lines[line].decrease = decrease;
}

void StockDocument::remove(qsizetype line)
{
    if (line >= 0 && line < m_lines.size())
        m_lines.removeAt(line);
}

std::optional<StockDocument::Refusal> StockDocument::check() const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const DocLine &line = m_lines[i];
        const std::optional<double> value = number(line.quantity);
        if (!value || (m_kind != Kind::count && !(*value > 0)) || *value < 0)
            return Refusal{Problem::quantity, i, line.product.displayName()};
        if (!line.product.isWeighted() && *value != std::floor(*value))
            return Refusal{Problem::wholeNumber, i, line.product.displayName()};
    }
    return std::nullopt;
}

json::object StockDocument::content() const
{
    json::object body;
    body["type"] = m_kind == Kind::transfer ? "transfer" : "adjustment";
    body["warehouse_id"] = m_source ? json::value(*m_source) : json::value(nullptr);
    if (m_kind == Kind::transfer)
        body["to_warehouse_id"] = m_destination ? json::value(*m_destination) : json::value(nullptr);
    else
        body["reason"] = m_kind == Kind::count ? json::value("count") : json::value(Json::jstr(m_reason));
    json::array items;
    for (const DocLine &line : m_lines) {
        double value = number(line.quantity).value_or(0);
        if (m_kind == Kind::adjustment && line.decrease)
            value = -value;
        json::object item;
        item["product_id"] = line.product.id();
        item[m_kind == Kind::count ? "counted" : "quantity"] = value;
        items.push_back(std::move(item));
    }
    body["items"] = std::move(items);
    return body;
}

json::object StockDocument::body(const std::function<QString()> &newId)
{
    json::object content = this->content();
    if (!m_sent || m_sent->first != content)
        m_sent = std::make_pair(content, newId());
    json::object body;
    body["uuid"] = Json::jstr(m_sent->second);
    for (const auto &entry : content)
        body[entry.key()] = entry.value();
    return body;
}

QString StockDocument::quantityText(double value)
{
    const double rounded = std::round(value * 1000.0) / 1000.0;
    if (rounded == std::floor(rounded) && std::fabs(rounded) < 1e15)
        return QString::number(qint64(rounded));
    QString text = QString::number(rounded, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

std::optional<double> StockDocument::number(const QString &text)
{
    QString latin = Fmt::latinDigits(text.trimmed());
    latin.replace(QChar(u'\u066B'), QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
    if (latin.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(latin, &ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}
