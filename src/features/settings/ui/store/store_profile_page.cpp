/*
 * Edits the store's details and settings on one page and sends them, with a logo if one was
 * picked, in a single multipart request. m_tenant and m_stored hold what the session gave;
 * switches, scale mode and rounding write to m_working as they change, while texts stay in the
 * fields listed in m_fields until save() reads them by key. build() can run again: it copies the
 * typed texts to m_typed first, and the new fields start from them. The logo arrives by download
 * or through the file dialog, and showLogo() draws whichever applies.
 */
#include "features/settings/ui/store/store_profile_page.h"

#include "core/auth/session_cubit.h"
#include "core/files/picked_image.h"
#include "core/network/api_client.h"
#include "core/network/remote_fetch.h"
#include "core/platform/file_selector.h"
#include "core/routing/paths.h"
#include "core/store/store_profile.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/fmt.h"
#include "core/utils/validators.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "core/widgets/field_row.h"
#include "core/widgets/navigation.h"
#include "core/widgets/script_name.h"
#include "core/widgets/section_card.h"
#include "features/settings/data/store_profile_form.h"
#include "features/settings/ui/store/scale_settings.h"
#include "features/settings/ui/store/store_page_frame.h"
#include "features/settings/ui/store/texts.h"

#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

namespace Form = StoreProfileForm;

constexpr std::chrono::milliseconds kLogoFetchTimeout{15000};
// A picked file larger than this is not read: a logo never needs it.
constexpr qint64 kMaxLogoFile = 20 * 1024 * 1024;

QString profileKey(std::string_view key)
{
    return QString::fromLatin1(key.data(), qsizetype(key.size()));
}

QLabel *profileHelp(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(AppText::font(12));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::muted)));
    return label;
}

// A card holding a title and rows, the kit's white surface around them.
QWidget *profileCard(const QString &title, const QList<QWidget *> &rows)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (QWidget *row : rows)
        column->addWidget(row);
    // An empty title is passed on as none, so the card is made without a heading.
    return new SectionCard(title.isEmpty() ? std::nullopt : std::optional<QString>(title), body);
}

// Fits the whole logo into a square with rounded corners. With size 96 and ratio 2 the pixmap has
// 192 by 192 pixels; a 400 by 200 source is scaled to 192 by 96, which is 96 by 48 in drawing
// units, and is drawn 24 down from the top. White fills the bands left over, and the corners stay
// transparent.
QPixmap roundedLogo(const QPixmap &source, int size, qreal ratio)
{
    QPixmap out(QSize(size, size) * ratio);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, size, size), 14, 14);
    painter.setClipPath(clip);
    painter.fillRect(QRectF(0, 0, size, size), AppColors::white);
    // Scaling is done in device pixels, then the size is divided by the ratio, because the painter
    // works in logical units; scaling to the logical size would blur the logo on a dense screen.
    const QPixmap scaled = source.scaled(QSize(size, size) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QSizeF shown = QSizeF(scaled.size()) / ratio;
    painter.drawPixmap(QRectF(QPointF((size - shown.width()) / 2, (size - shown.height()) / 2), shown), scaled,
                       QRectF(scaled.rect()));
    return out;
}

} // namespace

// The type is shown, not edited. A locked type gets a padlock, otherwise a button leads to the
// onboarding page; m_choose is set in that case alone.
TypeCard::TypeCard(const json::object &tenant, const json::object &settings, const AppLocalizations &l10n,
                   QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("typeCard"));
    const SettingsStoreTexts texts(l10n);
    const StoreProfile &profile = StoreProfile::of(Json::textOpt(tenant, StoreProfile::kBusinessType));
    const bool locked = Form::typeLocked(settings);
    const QColor color = QColor::fromRgb(profile.color);

    auto *avatar = new QLabel;
    avatar->setFixedSize(44, 44);
    avatar->setAlignment(Qt::AlignCenter);
    QColor tint = color;
    tint.setAlphaF(0.12);
    avatar->setStyleSheet(QStringLiteral("background: %1; border-radius: 22px;").arg(tint.name(QColor::HexArgb)));
    avatar->setPixmap(AppIcons::named(profile.icon, color).pixmap(24, 24));

    const bool arabic = l10n.language() != AppLocalizations::Language::English;
    auto *name = new QLabel(arabic ? profile.nameAr : profile.nameEn);
    name->setObjectName(QStringLiteral("typeName"));
    name->setFont(AppText::font(15, 700));
    auto *subtitle = profileHelp(locked ? texts.typeLocked() : texts.typeOpen());
    subtitle->setObjectName(QStringLiteral("typeSubtitle"));
    auto *words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(name);
    words->addWidget(subtitle);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(avatar, 0, Qt::AlignVCenter);
    row->addLayout(words, 1);
    if (locked) {
        auto *lock = new QLabel;
        lock->setObjectName(QStringLiteral("typeLock"));
        lock->setPixmap(AppIcons::pixmap(AppIcons::lock, 20, AppColors::slate, devicePixelRatioF()));
        row->addWidget(lock, 0, Qt::AlignVCenter);
    } else {
        m_choose = new QPushButton(texts.choose());
        m_choose->setObjectName(QStringLiteral("typeChoose"));
        AppButtons::ghost(m_choose);
        connect(m_choose, &QPushButton::clicked, this, [this] { Nav::push(this, Paths::of(Paths::kOnboarding)); });
        row->addWidget(m_choose, 0, Qt::AlignVCenter);
    }
    auto *body = new QWidget;
    body->setLayout(row);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SectionCard(std::nullopt, body));
}

StoreProfilePage::StoreProfilePage(ApiClient &api, SessionCubit &session, std::shared_ptr<FileSelector> files,
                                   QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session), m_files(std::move(files))
{
    setObjectName(QStringLiteral("storeProfilePage"));
    const std::optional<Session> signedIn = session.session();
    if (signedIn) {
        m_tenant = signedIn->tenant();
        m_stored = signedIn->settings();
    }
    // The working copy starts equal to the stored settings. build() reads both, so they must be
    // filled before it.
    m_working = m_stored;
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    build();
    const QString logoUrl = Json::text(m_tenant, "logo_url");
    if (!logoUrl.isEmpty())
        fetchLogo(logoUrl);
}

void StoreProfilePage::build()
{
    // What was typed survives the rebuild; the first build shows the stored values.
    for (auto it = m_fields.constBegin(); it != m_fields.constEnd(); ++it)
        m_typed.insert(it.key(), it.value()->text());
    m_fields.clear();
    m_switches.clear();
    m_language = l10nOf(this).language();
    const SettingsStoreTexts texts(l10nOf(this));

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);

    column->addWidget(storeCard());
    m_typeCard = new TypeCard(m_tenant, m_stored, l10nOf(this));
    column->addWidget(m_typeCard);

    // A switch shows and writes m_working directly, so its state outlasts a rebuild without help
    // from m_typed. It is set before the signal is connected, so the starting state is not written
    // back as a change.
    const auto addSwitch = [this](std::string_view key, const QString &title, const QString &subtitle) {
        auto *row = new SwitchRow(title, subtitle);
        const QString name = profileKey(key);
        row->setObjectName(QStringLiteral("switch_") + name);
        row->setChecked(Form::on(m_working, key));
        connect(row, &SwitchRow::toggled, this, [this, name](bool on) { m_working[Json::jstr(name)] = on; });
        m_switches.insert(name, row);
        return row;
    };

    column->addWidget(profileCard(texts.purchases(), {addSwitch("ask_supplier_ref", texts.askSupplierRef(),
                                                                texts.askSupplierRefHelp())}));

    // Makes a field and enters it in m_fields. Each key in Form::kTextSettings needs a field made
    // here, since save() looks it up and counts on finding it.
    const auto textField = [this](std::string_view key, AppField::Params params) {
        // A typed text wins over the stored one even when it is empty, because the stored text is
        // used just for keys that m_typed lacks.
        params.text = m_typed.value(profileKey(key), Form::initialText(m_stored, key));
        auto *field = new AppField(std::move(params));
        ScriptName::set(field, QStringLiteral("field_") + profileKey(key));
        m_fields.insert(profileKey(key), field);
        return field;
    };
    AppField::Params header;
    header.label = texts.receiptHeader();
    AppField::Params footer;
    footer.label = texts.receiptFooter();
    AppField::Params policy;
    policy.label = texts.returnPolicy();
    policy.maxLines = 2;
    AppField::Params tax;
    tax.label = texts.taxRate();
    tax.number = true;
    tax.decimal = true;
    tax.decimals = 2;
    column->addWidget(profileCard(texts.printing(), {textField("receipt_header", std::move(header)),
                                                     textField("receipt_footer", std::move(footer)),
                                                     textField("return_policy", std::move(policy)),
                                                     textField("default_tax_rate", std::move(tax)),
                                                     addSwitch("show_logo", texts.printLogo(), {}),
                                                     addSwitch("show_qr", texts.printQr(), {})}));

    AppField::Params prefix;
    prefix.label = texts.scalePrefix();
    prefix.number = true;
    prefix.decimal = false;
    // The prefix is registered like the other text fields, so save() finds it; the card just
    // places it. The mode goes to m_working at once.
    m_scale = new ScaleSettings(textField("scale_barcode_prefix", std::move(prefix)), Form::scaleMode(m_working),
                                [this](const QString &mode) {
                                    m_working[Json::jstr(profileKey(Form::kScaleMode))] = Json::jstr(mode);
                                },
                                l10nOf(this));
    column->addWidget(m_scale);

    // The dropdown works with positions in the list of choices, not with amounts. If the choices
    // were 0, 0.25 and 0.5, a stored 0.5 would select position 2, and picking position 1 would
    // store the text for 0.25.
    QList<AppDropdown::Item> steps;
    const QList<double> choices = Form::roundingChoices();
    for (qsizetype i = 0; i < choices.size(); ++i)
        steps.append({choices[i] == 0 ? texts.noRounding() : Fmt::money(choices[i]) + QLatin1Char(' ') + texts.currency(),
                      qint64(i)});
    // Stays unset when the stored step matches none of the choices; m_working keeps that step
    // until the user picks another.
    std::optional<qint64> chosen;
    const double stored = Form::rounding(m_working);
    for (qsizetype i = 0; i < choices.size(); ++i)
        if (choices[i] == stored)
            chosen = qint64(i);
    AppDropdown::Params rounding;
    rounding.label = texts.cashRounding();
    rounding.items = steps;
    rounding.selected = chosen;
    // The choices are captured by value since the local list ends with build(). No value or a
    // position outside the list counts as 0.
    rounding.onChanged = [this, choices](const AppDropdown::Value &value) {
        const double step = value && *value >= 0 && *value < choices.size() ? choices[*value] : 0;
        m_working[Json::jstr(profileKey(Form::kCashRounding))] = Json::jstr(Form::roundingText(step));
    };
    m_rounding = new AppDropdown(std::move(rounding));
    m_rounding->setObjectName(QStringLiteral("cashRounding"));
    m_roundingHelp = profileHelp(texts.cashRoundingHelp());
    // Room for two lines and 4 px: a line spacing of 15 gives 34.
    m_roundingHelp->setMaximumHeight(m_roundingHelp->fontMetrics().lineSpacing() * 2 + 4);
    column->addWidget(profileCard({}, {m_rounding, m_roundingHelp}));
    column->addStretch(1);

    AsyncButton::Params save;
    save.label = texts.save();
    save.icon = AppIcons::save;
    save.onPressed = [this] { return this->save(); };
    m_save = new AsyncButton(std::move(save));
    ScriptName::set(m_save, QStringLiteral("saveProfile"));
    replaceStorePageFrame(m_root, m_frame, storePageFrame(texts.storeProfile(), AppIcons::article, content, kMaxWidth, m_save));
    // Each build makes a new logo button, so the logo has to be put on it again.
    showLogo();
}

StoreProfilePage::~StoreProfilePage() = default;

// The fields work like the settings fields in build(), but start from m_tenant. Each of
// Form::kTenantKeys needs its field here, as save() counts on finding it.
QWidget *StoreProfilePage::storeCard()
{
    const SettingsStoreTexts texts(l10nOf(this));
    const auto tenantField = [this](std::string_view key, AppField::Params params) {
        params.text = m_typed.value(profileKey(key), Form::initialText(m_tenant, key));
        auto *field = new AppField(std::move(params));
        ScriptName::set(field, QStringLiteral("field_") + profileKey(key));
        m_fields.insert(profileKey(key), field);
        return field;
    };
    AppField::Params name;
    name.label = texts.storeName();
    // The translation is looked up when the check runs, so the message is in the language of that
    // moment.
    name.validator = [this](const QString &text) { return Validators(l10nOf(this)).required(text); };
    AppField::Params phone;
    phone.label = texts.mobile();
    phone.keyboardType = AppField::KeyboardType::phone;
    AppField::Params email;
    email.label = texts.email();
    AppField::Params address;
    address.label = texts.address();
    AppField::Params taxNumber;
    taxNumber.label = texts.taxNumber();
    AppField::Params register_;
    register_.label = texts.commercialRegister();

    m_logo = new QPushButton;
    ScriptName::set(m_logo, QStringLiteral("logoTile"));
    m_logo->setFixedSize(kLogoSize, kLogoSize);
    m_logo->setIconSize(QSize(kLogoSize, kLogoSize));
    m_logo->setCursor(Qt::PointingHandCursor);
    m_logo->setToolTip(texts.logoTitle());
    // These sizes are for the area inside the border: 94 plus 1 px on each side makes 96. They are
    // written out, so a change of kLogoSize has to be made here too.
    m_logo->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 14px;"
                                         " min-width: 94px; max-width: 94px; min-height: 94px; max-height: 94px; padding: 0; }"
                                         "QPushButton:hover { border-color: %3; }")
                              .arg(AppColors::css(AppColors::tealTrack), AppColors::css(AppColors::border),
                                   AppColors::css(AppColors::brand)));
    connect(m_logo, &QPushButton::clicked, this, [this] { pickLogo(); });

    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(m_logo, 0, Qt::AlignTop);
    top->addWidget(tenantField("name", std::move(name)), 1, Qt::AlignVCenter);
    auto *topRow = new QWidget;
    topRow->setLayout(top);
    top->setContentsMargins(0, 0, 0, 0);

    return profileCard({}, {topRow, new FieldRow({tenantField("phone", std::move(phone)), tenantField("email", std::move(email))}),
                            tenantField("address", std::move(address)),
                            new FieldRow({tenantField("tax_number", std::move(taxNumber)),
                                          tenantField("commercial_register", std::move(register_))})});
}

// A picked logo goes before the downloaded one. If the source used gives no picture, the tile
// shows the add-photo icon.
void StoreProfilePage::showLogo()
{
    QPixmap shown;
    if (m_pickedLogo)
        shown.loadFromData(*m_pickedLogo);
    else
        shown = m_storedLogo;
    if (shown.isNull()) {
        m_logo->setIcon(AppIcons::icon(AppIcons::addAPhoto, AppColors::brand));
        m_logo->setIconSize(QSize(32, 32));
        return;
    }
    // Set back from the 32 px used for the add-photo icon, since the same button may have shown
    // that first.
    m_logo->setIconSize(QSize(kLogoSize, kLogoSize));
    m_logo->setIcon(QIcon(roundedLogo(shown, kLogoSize, devicePixelRatioF())));
}

// The URL is taken by value to last through the download. Bytes that are no picture are ignored
// like a failed request. If the user picks a logo meanwhile, the download is still kept in
// m_storedLogo, but showLogo() goes on showing the picked one.
QCoro::Task<> StoreProfilePage::fetchLogo(QString url)
{
    QPointer<StoreProfilePage> self(this);
    RemoteFetch fetch;
    QByteArray bytes;
    try {
        QCoro::Task<QByteArray> download = fetch.get(QUrl(url), kLogoFetchTimeout);
        bytes = co_await std::move(download);
    } catch (...) {
        // An unreachable logo leaves the add-photo tile; the screen works without it.
        co_return;
    }
    if (!self)
        co_return;
    QPixmap logo;
    if (logo.loadFromData(bytes)) {
        m_storedLogo = logo;
        showLogo();
    }
}

// Gives the logo as PNG bytes, or none when the dialog is cancelled, the context is gone or the
// file cannot be turned into PNG; the last case also shows an error. The selector is shared by
// value, which keeps it alive while the dialog is open.
QCoro::Task<std::optional<QByteArray>> pickStoreLogo(QWidget *context, std::shared_ptr<FileSelector> files)
{
    QPointer<QWidget> self(context);
    const SettingsStoreTexts texts(l10nOf(context));
    FileSelector::Request request{texts.logoTitle(),
                                  {{texts.logoKinds(),
                                    {QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                                     QStringLiteral("*.webp"), QStringLiteral("*.bmp"), QStringLiteral("*.gif")}}}};
    QCoro::Task<std::optional<QString>> asking = files->openFile(std::move(request));
    const std::optional<QString> path = co_await std::move(asking);
    if (!self || !path)
        co_return std::nullopt;
    std::optional<QByteArray> png = PickedImage::pngOfFile(*path, kMaxLogoFile, Form::kLogoMaxWidth);
    if (!png)
        toast(self, texts.logoUnreadable(), {}, true);
    co_return png;
}

// The picked logo stays in memory and is uploaded by save(). A cancelled or failed pick leaves an
// earlier one in place, and without a file selector the tile does nothing.
QCoro::Task<> StoreProfilePage::pickLogo()
{
    QPointer<StoreProfilePage> self(this);
    if (!m_files)
        co_return;
    QCoro::Task<std::optional<QByteArray>> picking = pickStoreLogo(this, m_files);
    std::optional<QByteArray> png = co_await std::move(picking);
    if (!self || !png)
        co_return;
    m_pickedLogo = std::move(png);
    showLogo();
}

// Only the store name is validated here; if it fails, nothing is sent. The inputs are copied
// before the first wait, so what is typed during the request is neither sent nor entered in
// m_stored.
QCoro::Task<> StoreProfilePage::save()
{
    if (!m_fields.value(QStringLiteral("name"))->validate())
        co_return;
    Form::Input input;
    input.tenant = m_tenant;
    input.stored = m_stored;
    input.working = m_working;
    // The texts are gathered without their keys, so their order has to follow Form::kTenantKeys;
    // the settings below do the same with Form::kTextSettings.
    for (const std::string_view key : Form::kTenantKeys)
        input.tenantTexts << m_fields.value(profileKey(key))->text();
    for (const std::string_view key : Form::kTextSettings)
        input.settingTexts << m_fields.value(profileKey(key))->text();
    ApiClient::FilePart logo;
    if (m_pickedLogo)
        logo = {QString::fromLatin1(Form::kLogoField), *m_pickedLogo, QString::fromLatin1(Form::kLogoFileName)};

    QPointer<StoreProfilePage> self(this);
    QCoro::Task<json::object> post = m_api.multipart(QStringLiteral("/settings"), Form::body(input), std::move(logo));
    // A failed request leaves by its exception, so m_stored stays as it was and no success toast
    // appears.
    co_await std::move(post);
    if (!self)
        co_return;
    // What was sent is now what the store holds: a field emptied later clears it again.
    for (std::size_t i = 0; i < Form::kTextSettings.size(); ++i)
        m_stored[Json::jstr(profileKey(Form::kTextSettings[i]))] = Json::jstr(input.settingTexts.value(qsizetype(i)).trimmed());
    // The page can close during the refresh too, so self is tested again before the toast.
    co_await m_session.refresh();
    if (self)
        toast(self, SettingsStoreTexts(l10nOf(self)).saved());
}

