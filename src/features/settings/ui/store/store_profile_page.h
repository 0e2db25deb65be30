#pragma once

#include "core/l10n/app_localizations.h"
#include "core/utils/json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QWidget>

#include <QCoroTask>

#include <memory>
#include <optional>

class ApiClient;
class AppDropdown;
class AppField;
class AsyncButton;
class FileSelector;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ScaleSettings;
class SessionCubit;
class SwitchRow;

// Asks for the store's logo and reads it as a PNG no wider than the profile keeps; none when
// the user cancelled or the context went, and, after an error toast, when the file is no
// picture. The profile page and the set-up's store step both pick the logo this way.
QCoro::Task<std::optional<QByteArray>> pickStoreLogo(QWidget *context, std::shared_ptr<FileSelector> files);

// The store's type: its icon, name and whether it is final; "Choose" leads to first-run setup
// while it is not. Reads the session when built.
class TypeCard final : public QWidget
{
    Q_OBJECT
public:
    TypeCard(const json::object &tenant, const json::object &settings, const AppLocalizations &l10n,
             QWidget *parent = nullptr);

    QPushButton *chooseButton() const { return m_choose; }

private:
    QPushButton *m_choose = nullptr;
};

// The store profile screen: the tenant's own fields and logo, the receipt texts and switches,
// the purchases question, the scale barcodes and the cash rounding, sent together in one save.
// What it shows is taken from the session once, when it opens.
class StoreProfilePage final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 820;
    static constexpr int kLogoSize = 96;

    StoreProfilePage(ApiClient &api, SessionCubit &session, std::shared_ptr<FileSelector> files,
                     QWidget *parent = nullptr);
    ~StoreProfilePage() override;

    AsyncButton *saveButton() const { return m_save; }
    QPushButton *logoTile() const { return m_logo; }
    // The field of a tenant key or a text setting ("phone", "receipt_header").
    AppField *field(const QString &key) const { return m_fields.value(key); }
    SwitchRow *switchRow(const QString &key) const { return m_switches.value(key); }
    AppDropdown *roundingDropdown() const { return m_rounding; }
    ScaleSettings *scaleSettings() const { return m_scale; }
    TypeCard *typeCard() const { return m_typeCard; }
    const std::optional<QByteArray> &pickedLogo() const { return m_pickedLogo; }

    QCoro::Task<> save();
    QCoro::Task<> pickLogo();

private:
    void build();
    QWidget *storeCard();
    void showLogo();
    QCoro::Task<> fetchLogo(QString url);

    ApiClient &m_api;
    SessionCubit &m_session;
    std::shared_ptr<FileSelector> m_files;
    json::object m_tenant;
    json::object m_stored;
    json::object m_working;
    std::optional<QByteArray> m_pickedLogo;
    QPixmap m_storedLogo;

    QVBoxLayout *m_root = nullptr;
    QWidget *m_frame = nullptr;
    AppLocalizations::Language m_language = AppLocalizations::Language::English;
    QHash<QString, QString> m_typed;
    QHash<QString, AppField *> m_fields;
    QHash<QString, SwitchRow *> m_switches;
    QList<QLabel *> m_cardTitles;
    QPushButton *m_logo = nullptr;
    TypeCard *m_typeCard = nullptr;
    ScaleSettings *m_scale = nullptr;
    AppDropdown *m_rounding = nullptr;
    QLabel *m_roundingHelp = nullptr;
    AsyncButton *m_save = nullptr;
};
