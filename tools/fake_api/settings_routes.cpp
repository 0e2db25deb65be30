#include "fake_server.h"
#include "route_helpers.h"
#include "routes.h"
#include "store_access.h"

#include <QSet>

#include <array>

namespace FakeApi {

namespace {

// The tenant's own fields a settings save may carry beside the settings map.
constexpr std::array<std::string_view, 7> kSettingsTenantFields{
    "name", "phone", "email", "address", "tax_number", "commercial_register", "business_type"};
// Settings keys (at any depth) that the service keeps as booleans and as numbers: a form
// sends every value as text, and the client reads these back by their JSON kind
// ("business_type_locked" counts only as boolean true).
constexpr std::array<std::string_view, 9> kSettingsFlags{
    "show_logo", "show_qr", "ask_supplier_ref", "business_type_locked", "auto_print", "cash_drawer",
    "enabled", "visible", "is_active"};
constexpr std::array<std::string_view, 2> kSettingsIds{"account_id", "cash_account_id"};
constexpr std::array<std::string_view, 1> kSettingsNumbers{"default_tax_rate"};

constexpr std::string_view kLogosTable = "store_logos";
constexpr std::string_view kLogoField = "logo";

template<std::size_t N>
bool settingsKeyIn(const std::array<std::string_view, N> &list, std::string_view key)
{
    return std::find(list.begin(), list.end(), key) != list.end();
}

bool settingsFlag(const QString &text)
{
    return text != QLatin1String("0") && text.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0
           && !text.isEmpty();
}

json::value settingsValue(std::string_view key, const QString &text)
{
    if (settingsKeyIn(kSettingsFlags, key))
        return settingsFlag(text);
    if (settingsKeyIn(kSettingsIds, key) || settingsKeyIn(kSettingsNumbers, key)) {
        bool ok = false;
        const double number = text.trimmed().toDouble(&ok);
        if (!ok)
            // An emptied tax rate is stored as the empty text it was sent as.
            return settingsKeyIn(kSettingsIds, key) ? json::value(nullptr) : json::value(jstr(text));
        return number == double(qint64(number)) ? json::value(qint64(number)) : json::value(number);
    }
    return jstr(text);
}

// POST /settings: the tenant fields sent replace theirs; each settings key sent replaces its
// stored value whole, keys not sent keep theirs; a "logo" file becomes the store's logo.
Response saveSettings(const Request &request, State &state)
{
    const qint64 userId = *request.userId;
    const json::object fields = formFields(request, settingsValue);
    json::object &tenant = StoreAccess::tenant(state, userId);
    for (const std::string_view key : kSettingsTenantFields)
        if (const json::value *value = fields.if_contains(jkey(key)))
            tenant[jkey(key)] = jstr(textOf(value));
    if (const json::value *sent = fields.if_contains("settings"); sent && sent->is_object()) {
        json::value &stored = tenant["settings"];
        if (!stored.is_object())
            stored = json::object();
        for (const auto &entry : sent->get_object())
            stored.get_object()[entry.key()] = entry.value();
        // Every entry of the receipt's block map is a switch, whatever the block is called.
        if (json::value *blocks = stored.get_object().if_contains("receipt_blocks"); blocks && blocks->is_object())
            for (auto &block : blocks->get_object())
                if (block.value().is_string())
                    block.value() = settingsFlag(textOf(&block.value()));
    }
    if (const FormPart *logo = request.part(QLatin1String(kLogoField)); logo && logo->fileName) {
        const qint64 tenantId = numberOf(tenant.if_contains("id")).value_or(0);
        const json::string data(logo->data.toBase64().toStdString());
        json::object *row = state.findById(kLogosTable, tenantId);
        const qint64 version = row ? qint64(numberOf(row->if_contains("version")).value_or(0)) + 1 : 1;
        if (row) {
            (*row)["data"] = data;
            (*row)["version"] = version;
        } else {
            state.append(kLogosTable, json::object{{"id", tenantId}, {"data", data}, {"version", version}});
        }
        const QByteArray host = request.header("Host").value_or("127.0.0.1");
        // The version makes a new upload a new address, so nothing shows a cached old logo.
        tenant["logo_url"] = jstr(QStringLiteral("http://%1/storage/logos/%2.png?v=%3")
                                      .arg(QString::fromLatin1(host))
                                      .arg(tenantId)
                                      .arg(version));
    }
    return Response::ok(tenant, QStringLiteral("Saved."));
}

// "/storage/logos/1.png": the logo last uploaded by store 1.
Response logoFile(const Request &request, State &state)
{
    const QString file = request.params.value(QStringLiteral("file"));
    bool ok = false;
    const qint64 id = file.endsWith(QLatin1String(".png")) ? file.chopped(4).toLongLong(&ok) : 0;
    const json::object *row = ok ? state.find(kLogosTable, id) : nullptr;
    if (!row)
        return Response::error(404, QStringLiteral("Not found."));
    return Response::raw(200, QByteArray::fromBase64(QByteArray::fromStdString(std::string(row->at("data").as_string()))),
                         "image/png");
}

// GET /payments/used-methods: the method keys that already carry a payment, from the money
// lists and the invoices' own payments.
Response usedMethods(const Request &, State &state)
{
    QStringList keys;
    QSet<QString> seen;
    const auto note = [&](const json::value *method) {
        const QString key = stringOf(method);
        if (!key.isEmpty() && !seen.contains(key)) {
            seen.insert(key);
            keys << key;
        }
    };
    for (const json::value &row : state.rows("payments"))
        if (const json::object *payment = row.if_object())
            note(payment->if_contains("method"));
    for (const json::value &row : state.rows("invoices"))
        if (const json::object *invoice = row.if_object())
            if (const json::value *payments = invoice->if_contains("payments"); payments && payments->is_array())
                for (const json::value &payment : payments->get_array())
                    if (payment.is_object())
                        note(payment.get_object().if_contains("method"));
    json::array data;
    for (const QString &key : keys)
        data.push_back(jstr(key));
    return Response::ok(std::move(data));
}

} // namespace

void installSettingsRoutes(Server &server)
{
    server.route(QStringLiteral("POST"), QStringLiteral("/settings"), saveSettings);
    server.route(QStringLiteral("GET"), QStringLiteral("/storage/logos/:file"), logoFile, Access::Public);
    server.route(QStringLiteral("GET"), QStringLiteral("/payments/used-methods"), usedMethods);
}

} // namespace FakeApi
