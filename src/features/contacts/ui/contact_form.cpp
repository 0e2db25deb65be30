/*
 * Builds the sheet for adding or editing a contact and carries its input through to the service.
 * showContactForm opens it and waits for the contact that save() pops off the route. A picked
 * photo or a wish to remove one is only noted while editing; save() validates, sends the fields,
 * and handles the photo last because that needs the saved contact's id. A new contact is posted
 * through a guard against sending twice, an existing one is put. The id of a created contact is
 * remembered, so a later Save on the same form is an edit.
 */
#include "features/contacts/ui/contact_form.h"

#include "core/auth/session.h"
#include "core/errors/api_exception.h"
#include "core/errors/uncaught.h"
#include "core/network/api_client.h"
#include "core/services/app_services.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/validators.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/field_row.h"
#include "core/widgets/overlay_route.h"
#include "core/widgets/script_name.h"
#include "core/widgets/segmented_choice.h"
#include "core/widgets/texts.h"
#include "core/widgets/write_doubts.h"
#include "features/contacts/data/contact_check.h"
#include "features/contacts/data/contact_rules.h"
#include "features/contacts/texts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// A radius, so the avatar is 64 pixels across.
constexpr int kContactFormAvatarRadius = 32;
} // namespace

QCoro::Task<std::optional<json::object>> showContactForm(QWidget *context, std::optional<json::object> contact,
                                                         QString type)
{
    AppScope *scope = scopeOf(context);
    if (!scope)
        co_return std::nullopt;
    ApiClient &client = *scope->services()->api;
    // The contact and the type are copied into the builder, while the API client is only
    // referenced and has to outlive the sheet.
    QCoro::Task<std::optional<json::object>> sheet = showAdaptiveSheet<json::object>(
        context,
        [&client, contact, type, context](OverlayRoute &route) -> QWidget * {
            auto *form = new ContactForm(client, contact, type, &route, context);
            route.setInitialFocus(form->field(QStringLiteral("name"))->editor());
            return form;
        },
        ContactForm::kMaxWidth);
    co_return co_await std::move(sheet);
}

// The form gets no parent here, so the language is taken from the separate widget. The
// localizations object is kept by pointer and must outlive the form. The two refresh calls come
// last because they use the title, the photo buttons and the name field built before them.
ContactForm::ContactForm(ApiClient &client, std::optional<json::object> contact, QString type, OverlayRoute *route,
                         const QWidget *language)
    : m_client(client), m_contact(std::move(contact)), m_route(route), m_l10n(&l10nOf(language))
{
    setObjectName(QStringLiteral("contactForm"));
    const AppLocalizations &l10n = *m_l10n;
    const ContactsTexts texts(l10n);
    // The type stored in the contact wins; the one passed in serves a new contact or one that has
    // no type.
    m_selectedType = m_contact && !ContactRules::fieldText(*m_contact, "type").isEmpty()
                         ? ContactRules::fieldText(*m_contact, "type")
                         : type;
    // Empty for a new contact, which makes each field below start blank.
    const json::object stored = m_contact.value_or(json::object());

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 20, 24, 12);
    column->setSpacing(14);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFont(AppText::font(20, 700));
    column->addWidget(m_title);

    auto *photoRow = new QHBoxLayout;
    photoRow->setSpacing(0);
    m_avatar = new ContactAvatar(stored, kContactFormAvatarRadius);
    photoRow->addWidget(m_avatar);
    photoRow->addSpacing(14);
    m_photoButton = new QPushButton(AppIcons::icon(AppIcons::addAPhoto, AppColors::text), QString());
    ScriptName::set(m_photoButton, QStringLiteral("photoButton"));
    AppButtons::secondary(m_photoButton);
    m_photoButton->setCursor(Qt::PointingHandCursor);
    connect(m_photoButton, &QPushButton::clicked, this, [this] { Uncaught::detach(choosePhoto()); });
    photoRow->addWidget(m_photoButton);
    photoRow->addSpacing(8);
    m_removeButton = new QPushButton(AppIcons::icon(AppIcons::deleteBin, AppColors::Tone::red), texts.removePhoto());
    m_removeButton->setObjectName(QStringLiteral("removePhoto"));
    AppButtons::ghost(m_removeButton);
    m_removeButton->setCursor(Qt::PointingHandCursor);
    connect(m_removeButton, &QPushButton::clicked, this, [this] { removePhoto(); });
    photoRow->addWidget(m_removeButton);
    photoRow->addStretch(1);
    column->addLayout(photoRow);

    m_type = new SegmentedChoice({{QStringLiteral("customer"), texts.customer()},
                                  {QStringLiteral("supplier"), texts.supplier()},
                                  {QStringLiteral("both"), texts.customerAndSupplier()}},
                                 m_selectedType);
    m_type->setObjectName(QStringLiteral("contactType"));
    // The choice is kept here for save() to send. The title reacts only for a new contact, where
    // "both" shares the customer title.
    connect(m_type, &SegmentedChoice::chosen, this, [this](const QString &value) {
        m_selectedType = value;
        refreshTitle();
    });
    column->addWidget(m_type);

    // Email, address, tax number and notes get an empty validator. The others refer to the
    // localizations object and do not copy it.
    const auto validators = [&l10n](const QString &key) -> AppField::Validator {
        if (key == QLatin1String("name"))
            return [&l10n](const QString &text) { return Validators(l10n).required(text); };
        if (key == QLatin1String("phone"))
            return [&l10n](const QString &text) { return Validators(l10n).phone(text, true); };
        if (key == QLatin1String("credit_limit") || key == QLatin1String("opening_balance"))
            return [&l10n](const QString &text) { return Validators(l10n).optionalNumber(text); };
        return {};
    };
    const QHash<QString, QString> labels{{QStringLiteral("name"), texts.name()},
                                         {QStringLiteral("phone"), texts.mobile()},
                                         {QStringLiteral("email"), texts.email()},
                                         {QStringLiteral("address"), texts.address()},
                                         {QStringLiteral("tax_number"), texts.taxNumber()},
                                         {QStringLiteral("credit_limit"), texts.creditLimit()},
                                         {QStringLiteral("notes"), texts.notes()},
                                         {QStringLiteral("opening_balance"), texts.previousBalance()}};
    // All eight fields are created even when some are not shown, because save() reads every one of
    // them. m_fields finds a field by key; m_ordered keeps the order for validating and sending.
    for (const std::string_view raw : ContactRules::kFormKeys) {
        const QString key = QString::fromLatin1(raw.data(), qsizetype(raw.size()));
        AppField::Params params{.label = labels.value(key), .text = ContactRules::fieldText(stored, raw),
                                .validator = validators(key)};
        if (key == QLatin1String("phone"))
            params.keyboardType = AppField::KeyboardType::phone;
        if (key == QLatin1String("credit_limit") || key == QLatin1String("opening_balance")) {
            params.number = true;
            params.decimal = true;
            params.decimals = 2;
            // Of the two amounts, only the opening balance is given a sign; the credit limit is
            // not.
            params.allowSigned = key == QLatin1String("opening_balance");
        }
        if (key == QLatin1String("notes"))
            params.maxLines = 2;
        auto *field = new AppField(std::move(params));
        ScriptName::set(field, key);
        m_fields.insert(key, field);
        m_ordered.append({key, field});
    }
    // The avatar's initial follows the name however it changes.
    connect(m_fields.value(QStringLiteral("name"))->lineEdit(), &QLineEdit::textChanged, this,
            [this] { refreshPhotoRow(); });
    // E-mail and tax number have no field here; they go back as they were loaded.
    m_fields.value(QStringLiteral("email"))->hide();
    // Hiding also takes the field out of validation in save(), though its text is still collected.
    m_fields.value(QStringLiteral("tax_number"))->hide();
    column->addWidget(new FieldRow({m_fields.value(QStringLiteral("name")), m_fields.value(QStringLiteral("phone"))}));
    column->addWidget(
        new FieldRow({m_fields.value(QStringLiteral("address")), m_fields.value(QStringLiteral("credit_limit"))}));
    // formBody sends the opening balance only for a new contact, so an edit does not offer it.
    if (isNew())
        column->addWidget(new FieldRow({m_fields.value(QStringLiteral("opening_balance"))}));
    else
        m_fields.value(QStringLiteral("opening_balance"))->hide();
    column->addWidget(m_fields.value(QStringLiteral("notes")));
    column->addStretch(1);

    auto *foot = new QVBoxLayout;
    foot->setContentsMargins(24, 8, 24, 20);
    // The button is handed the task that save() returns. It sits outside the scroll area and stays
    // in view while the fields scroll.
    m_save = new AsyncButton({.label = texts.save(), .onPressed = [this] { return save(); }, .icon = AppIcons::save});
    ScriptName::set(m_save, QStringLiteral("save"));
    foot->addWidget(m_save);
    outer->addLayout(foot);

    refreshTitle();
    refreshPhotoRow();
}

// The width is the same limit that showContactForm gives the sheet; the height comes from the
// layout.
QSize ContactForm::sizeHint() const
{
    return {kMaxWidth, QWidget::sizeHint().height()};
}

// A picked photo counts even if the stored one was removed earlier. Otherwise the stored address
// counts until removal is asked for.
bool ContactForm::hasPhoto() const
{
    if (m_picked)
        return true;
    return !m_removePhoto && m_contact && !ContactRules::fieldText(*m_contact, "photo_url").isEmpty();
}

void ContactForm::refreshTitle()
{
    const ContactsTexts texts(*m_l10n);
    if (m_contact)
        m_title->setText(texts.editDetails());
    else
        m_title->setText(m_selectedType == QLatin1String("supplier") ? texts.newSupplier() : texts.newCustomer());
}

void ContactForm::refreshPhotoRow()
{
    const ContactsTexts texts(*m_l10n);
    m_photoButton->setText(hasPhoto() ? texts.changePhoto() : texts.addPhoto());
    m_removeButton->setVisible(hasPhoto());
    // While a picked photo is shown the avatar's contact is left alone, since the picture covers
    // the initial anyway.
    if (m_picked) {
        m_avatar->setPicture(QImage::fromData(m_picked->bytes));
        return;
    }
    // Must be cleared because a picture in hand outranks the contact's address: without this, a
    // photo picked and then removed would go on being drawn.
    m_avatar->setPicture({});
    const json::object stored = m_contact.value_or(json::object());
    // When the name field is emptied, the initial falls back to the stored name.
    QString name = m_fields.value(QStringLiteral("name"))->text();
    if (name.isEmpty())
        name = ContactRules::fieldText(stored, "name");
    const json::value *photo = Json::find(stored, "photo_url");
    // A null address makes the avatar draw the initial, which previews the removal before anything
    // has been sent.
    m_avatar->setContact({{"name", Json::jstr(name)},
                          {"photo_url", m_removePhoto || !photo ? json::value(nullptr) : *photo}});
}

// Nothing is uploaded here; the bytes wait in m_picked for save(). A cancelled or refused pick
// leaves the earlier choice as it was. Picking also withdraws a removal, so the two states never
// hold together.
QCoro::Task<> ContactForm::choosePhoto()
{
    QPointer<ContactForm> self(this);
    QCoro::Task<std::optional<PickedPhoto>> picking = pickPhoto(this);
    std::optional<PickedPhoto> photo = co_await std::move(picking);
    if (!self || !photo)
        co_return;
    m_picked = std::move(photo);
    m_removePhoto = false;
    refreshPhotoRow();
}

// Drops a picked photo and the stored one together; it does not go back to the stored one. The
// service is told only in save().
void ContactForm::removePhoto()
{
    m_picked.reset();
    m_removePhoto = true;
    refreshPhotoRow();
}

// Plain functions around one coroutine each: this compiler mishandles a coroutine's locals that
// live in only one of its branches.
QCoro::Task<UnsureWrite::Result> ContactForm::send(json::object body)
{
    if (isNew())
        return create(std::move(body));
    // The id from an earlier Save on this form comes first. If a new contact was created as 57 and
    // its photo upload then failed, the next Save puts to contact 57.
    const std::optional<qint64> id = m_createdId ? m_createdId : Json::intOpt(m_contact.value_or(json::object()), "id");
    return update(m_client, ContactPaths::contact(id.value_or(0)), std::move(body));
}

QCoro::Task<UnsureWrite::Result> ContactForm::create(json::object body)
{
    // Named should the user be asked whether to send it again.
    const ContactsTexts texts(*m_l10n);
    // Reads like the new customer title followed by ": Sara (5550100)"; the brackets are left out
    // when the body has no phone.
    QString what = (m_selectedType == QLatin1String("supplier") ? texts.newSupplier() : texts.newCustomer())
                   + QStringLiteral(": ") + Json::text(body, "name");
    if (const QString phone = Json::text(body, "phone"); !phone.isEmpty())
        what += QStringLiteral(" (") + phone + QLatin1Char(')');
    // The functions below capture this pointer and, for the post, a copy of the body, so neither
    // depends on the form's members.
    ApiClient *client = &m_client;
    // The lookup handed over here is how an earlier post that got no answer can be recognised as
    // having created the contact. It receives the body given to sendOnce as part of the subject.
    const UnsureWrite unsure = WriteDoubts::pressedOn(
        this, QString::fromLatin1(ContactCheck::kKind), ContactCheck::target(body),
        [client](const UnsureWrite::Subject &contact) { return ContactCheck::created(*client, contact.body); });
    QCoro::Task<UnsureWrite::Result> posting = unsure.sendOnce(
        [client, body] { return client->post(QString::fromLatin1(ContactPaths::kContacts), json::value(body)); },
        {.body = body, .what = what}, askSendAgain(this));
    co_return co_await std::move(posting);
}

// The same edit sent twice leaves the contact as once: nothing to look up.
QCoro::Task<UnsureWrite::Result> ContactForm::update(ApiClient &client, QString path, json::object body)
{
    // Works only on its arguments, so nothing of the form is read after the wait. The outcome is
    // always "sent"; a failed request leaves as an exception.
    QCoro::Task<json::object> putting = client.put(path, json::value(body));
    json::object reply = co_await std::move(putting);
    co_return UnsureWrite::Result{UnsureWrite::Outcome::sent, std::move(reply)};
}

QCoro::Task<> ContactForm::save()
{
    // The loop does not stop at the first failure, so each visible field is validated. Hidden ones
    // are skipped, as a stored value the user cannot see or correct would otherwise block saving.
    bool valid = true;
    for (const auto &[key, field] : std::as_const(m_ordered))
        if (field->isVisibleTo(this) && !field->validate())
            valid = false;
    if (!valid)
        co_return;
    // The texts are read once, before any waiting. What is typed during a request is not part of
    // this Save, and a confirmed duplicate repeats the same values.
    QList<std::pair<QString, QString>> texts;
    for (const auto &[key, field] : std::as_const(m_ordered))
        texts.append({key, field->text()});
    const json::object body = ContactRules::formBody(m_selectedType, texts, isNew());
    QPointer<ContactForm> self(this);

    UnsureWrite::Result result;
    std::optional<QString> duplicate;
    try {
        QCoro::Task<UnsureWrite::Result> sending = send(body);
        result = co_await std::move(sending);
    } catch (const ApiException &error) {
        // Only the duplicate phone is turned into a question. Any other error leaves save(), with
        // the sheet still open and the input kept.
        if (error.code() != QString::fromLatin1(ContactRules::kDuplicatePhone))
            throw;
        // Asked outside the handler: a coroutine cannot wait inside one.
        duplicate = error.message();
    }
    if (duplicate) {
        if (!self)
            co_return;
        QCoro::Task<bool> asking = confirmDialog(this, *duplicate);
        // Declining ends this Save with the form unchanged, so the phone can be corrected and Save
        // pressed again.
        const bool confirmed = co_await std::move(asking);
        if (!self || !confirmed)
            co_return;
        // Takes the same create or update path as the first attempt. This call is outside the try
        // block, so a second refusal is passed on as an error and not asked about again.
        QCoro::Task<UnsureWrite::Result> again = send(ContactRules::confirmedDuplicate(body));
        result = co_await std::move(again);
    }
    // Neither outcome yields a contact to go on with, so the sheet stays open and no id is
    // remembered.
    if (result.outcome == UnsureWrite::Outcome::keptBack || result.outcome == UnsureWrite::Outcome::abandoned)
        co_return;
    // A contact the first, unanswered Save made is the saved one.
    const json::object reply =
        result.outcome == UnsureWrite::Outcome::alreadySaved ? json::object{{"data", result.reply}} : result.reply;
    // A contact found by the lookup comes bare, so it was wrapped under "data" above; from here on
    // both outcomes are read alike.
    if (result.outcome == UnsureWrite::Outcome::alreadySaved && self)
        toast(this, WidgetsTexts(*m_l10n).unsureAlreadySaved());
    // If the sheet was closed during the wait, the contact is saved but the photo step and the pop
    // are skipped.
    if (!self || !m_route || !m_route->isOpen())
        co_return;
    json::object saved = asMap(Json::find(reply, "data"));
    // Kept before the photo step: should that fail, the next Save updates this contact
    // instead of creating it a second time.
    if (isNew()) {
        m_createdId = Json::intOpt(saved, "id");
        // The next Save would be an edit, which does not send the opening balance, so changing it
        // now would have no effect.
        m_fields.value(QStringLiteral("opening_balance"))->setEnabled(false);
    }
    // m_picked is copied into the upload and not cleared, so after a failed upload the next Save
    // sends the same photo again.
    if (m_picked) {
        const qint64 id = Json::intOpt(saved, "id").value_or(0);
        QCoro::Task<json::object> uploading = uploadContactPhoto(m_client, id, *m_picked);
        json::object updated = co_await std::move(uploading);
        if (!self)
            co_return;
        // The upload's reply replaces the first one, so the caller receives the contact as it is
        // after the photo was stored.
        saved = std::move(updated);
    } else if (m_removePhoto && !ContactRules::fieldText(saved, "photo_url").isEmpty()) {
        // Reached only when the saved contact still has a photo. Removing a photo that was merely
        // picked for a new contact therefore sends no delete.
        QCoro::Task<json::object> removing = m_client.del(ContactPaths::photo(Json::intOpt(saved, "id").value_or(0)));
        const json::object removed = co_await std::move(removing);
        if (!self)
            co_return;
        saved = asMap(Json::find(removed, "data"));
    }
    // Checked again because the photo requests waited too, and the user may have closed the sheet
    // meanwhile.
    if (!m_route || !m_route->isOpen())
        co_return;
    // Closes the sheet; this object is what showContactForm returns to its caller.
    m_route->pop(saved);
}
