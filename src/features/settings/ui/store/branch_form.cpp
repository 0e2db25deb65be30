/*
 * Shows the branch dialog and saves what was typed in it. showBranchForm() fills one shared
 * BranchFormState, builds the fields from it and wires Save to saveBranchForm(), which validates,
 * sends the requests one after another, refreshes the session and then closes the route with the
 * server's data. The state is held by shared pointer and the widgets by QPointer, because a save
 * waits on the network and the dialog may be gone when it resumes. The API client and session are
 * captured by reference and have to outlive the dialog and a running save.
 */
#include "features/settings/ui/store/branch_form.h"

#include "core/auth/session_cubit.h"
#include "core/network/api_client.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_icons.h"
#include "core/utils/validators.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/script_name.h"
#include "features/settings/data/branch_rules.h"
#include "features/settings/ui/store/texts.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// What the dialog's save needs, shared by its widgets and the save that may outlive them.
struct BranchFormState
{
    // None means the form creates a branch. This one value decides the request, the title, the
    // cash help text and whether the switch can appear.
    std::optional<json::object> branch;
    QString initialCash;
    QPointer<AppField> name, phone, address, cash;
    // Stays null for a new branch and for the main branch, which get no switch.
    QPointer<SwitchRow> active;
};

// Sends a POST for a new branch, or a PUT for an existing one followed by a second PUT if the
// opening cash changed. Exceptions from a request are not caught here, so they skip the pop() at
// the end and reach the button that started the save.
QCoro::Task<> saveBranchForm(std::shared_ptr<BranchFormState> state, ApiClient &api, SessionCubit &session,
                             OverlayRoute *route)
{
    QPointer<OverlayRoute> open(route);
    bool valid = state->name->validate();
    // validate() comes first so that the cash field is checked even when the name has failed; with
    // the operands swapped, && would skip it and the user would see one error at a time.
    valid = state->cash->validate() && valid;
    if (!valid)
        co_return;
    // The texts are copied before the first await, since the fields may be destroyed while a
    // request is running.
    const QString name = state->name->text(), phone = state->phone->text(), address = state->address->text();
    const QString cash = state->cash->text();
    json::object reply;
    if (!state->branch) {
        QCoro::Task<json::object> creating =
            api.post(QString::fromLatin1(BranchRules::kBranchesPath), json::value(BranchRules::createBody(name, phone, address, cash)));
        reply = co_await std::move(creating);
    } else {
        const qint64 id = Json::integer(*state->branch, "id");
        // Without a switch the branch's present state is sent back, so editing the main branch
        // leaves it as it was.
        const bool active = state->active ? state->active->isChecked() : BranchRules::isActive(*state->branch);
        const QString path = QStringLiteral("%1/%2").arg(QString::fromLatin1(BranchRules::kBranchesPath)).arg(id);
        QCoro::Task<json::object> updating = api.put(path, json::value(BranchRules::editBody(name, phone, address, active)));
        reply = co_await std::move(updating);
        // The edit body carries no cash amount; that has its own endpoint under the branch path.
        // For id 7 the two paths end in "/7" and "/7/opening-cash". When this request is sent, its
        // reply replaces the first one and becomes the dialog's result.
        if (const std::optional<double> amount = BranchRules::openingCashChange(state->initialCash, cash)) {
            QCoro::Task<json::object> setting =
                api.put(path + QStringLiteral("/opening-cash"), json::value(json::object{{"amount", *amount}}));
            reply = co_await std::move(setting);
        }
    }
    if (!open)
        co_return;
    QCoro::Task<void> refreshing = session.refresh();
    co_await std::move(refreshing);
    // Checked again because the dialog may have closed during the refresh.
    if (open)
        open->pop(asMap(Json::find(reply, "data")));
}

} // namespace

QCoro::Task<std::optional<json::object>> showBranchForm(QWidget *context, ApiClient &api, SessionCubit &session,
                                                        std::optional<json::object> branch)
{
    auto state = std::make_shared<BranchFormState>();
    state->branch = branch;
    // Kept as the exact text the cash field starts with, so the save compares the input with what
    // the user was shown.
    state->initialCash = branch ? BranchRules::cashText(*branch) : QString();
    const SettingsStoreTexts texts(l10nOf(context));
    QCoro::Task<std::optional<json::object>> dialog = showAppDialog<json::object>(
        context, [state, texts, &api, &session](OverlayRoute &route) -> QWidget * {
            // An empty map stands in for a new branch, so the fields read their starting text the
            // same way in both modes.
            const json::object shown = state->branch.value_or(json::object());
            auto *form = new QWidget;
            form->setObjectName(QStringLiteral("branchForm"));
            form->setFixedWidth(BranchForm::kWidth);
            auto *column = new QVBoxLayout(form);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(10);
            state->name = new AppField({.label = texts.name(),
                                        .text = Json::text(shown, "name"),
                                        .validator = [texts](const QString &text) -> std::optional<QString> {
                                            // A name made of spaces counts as missing.
                                            if (text.trimmed().isEmpty())
                                                return texts.required();
                                            return std::nullopt;
                                        },
                                        .autofocus = true});
            ScriptName::set(state->name, QStringLiteral("branchName"));
            state->phone = new AppField({.label = texts.mobile(),
                                         .text = Json::text(shown, "phone"),
                                         .keyboardType = AppField::KeyboardType::phone});
            state->phone->setObjectName(QStringLiteral("branchPhone"));
            state->address = new AppField({.label = texts.address(), .text = Json::text(shown, "address"), .maxLines = 2});
            state->address->setObjectName(QStringLiteral("branchAddress"));
            state->cash = new AppField({.label = texts.cashNow(),
                                        .text = state->initialCash,
                                        .validator = [texts](const QString &text) -> std::optional<QString> {
                                            if (!BranchRules::validCashText(text))
                                                return texts.validNumber();
                                            return std::nullopt;
                                        },
                                        .number = true,
                                        .decimal = true,
                                        .icon = AppIcons::wallet,
                                        .helper = state->branch ? texts.cashEditHelp() : texts.cashNewHelp(),
                                        .decimals = 2});
            ScriptName::set(state->cash, QStringLiteral("branchCash"));
            for (QWidget *field : {static_cast<QWidget *>(state->name.data()), static_cast<QWidget *>(state->phone.data()),
                                   static_cast<QWidget *>(state->address.data()), static_cast<QWidget *>(state->cash.data())})
                column->addWidget(field);
            if (state->branch && !BranchRules::isMain(*state->branch)) {
                state->active = new SwitchRow(texts.active());
                state->active->setObjectName(QStringLiteral("branchActive"));
                state->active->setChecked(BranchRules::isActive(*state->branch));
                column->addWidget(state->active);
            }

            auto *cancel = new QPushButton(texts.cancel());
            cancel->setObjectName(QStringLiteral("branchCancel"));
            AppButtons::ghost(cancel);
            // The route is the connection's context object, so the connection ends together with
            // the route the lambda refers to.
            QObject::connect(cancel, &QPushButton::clicked, &route, [&route] { route.pop(false); });
            OverlayRoute *routePointer = &route;
            auto *save = new AsyncButton({.label = texts.save(),
                                          .onPressed = [state, &api, &session, routePointer] {
                                              return saveBranchForm(state, api, session, routePointer);
                                          },
                                          .expand = false});
            ScriptName::set(save, QStringLiteral("branchSave"));
            route.setInitialFocus(state->name->editor());
            return Dialogs::alertContent(state->branch ? texts.edit() : texts.newBranch(), form, {cancel, save});
        });
    co_return co_await std::move(dialog);
}
