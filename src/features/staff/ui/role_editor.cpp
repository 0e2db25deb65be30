/*
 * Shows one role's name, description and permission ticks as a form and sends the result to the
 * server. The set m_perms holds the truth: a click on a box changes the set, then renderTicks
 * paints the item and group boxes from it, so the two kinds cannot drift apart. Saving reads the
 * set, not the boxes. The fields and boxes exist only after the first show, so save must not run
 * before it.
 */
#include "features/staff/ui/staff_page.h"

#include "core/errors/uncaught.h"
#include "core/network/api_client.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/validators.h"
#include "core/widgets/app_field.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "core/widgets/script_name.h"
#include "core/widgets/scroll_bars.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/field_row.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/navigation.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/surface_card.h"
#include "features/staff/texts.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t kRoleSaveIcon = 0xE161;   // save
constexpr char16_t kRoleDeleteIcon = 0xE872; // delete
constexpr char16_t kRoleEditorIcon = 0xE8E8; // verified user
constexpr int kRoleEditorMaxWidth = 900;
constexpr int kRoleItemWidth = 280;
// Compared with the window's width, not the page's: 700 is already wide, 699 is not.
constexpr int kRoleWideScreen = 700;

} // namespace

RoleEditor::RoleEditor(ApiClient &client, RoleEditorArgs args, QWidget *parent)
    : QWidget(parent), m_client(client), m_args(std::move(args))
{
    setObjectName(QStringLiteral("roleEditor"));
    // Reads m_args because args has been moved from by now. Without a role the set keeps its
    // default-constructed value.
    if (m_args.role)
        m_perms = RoleRules::PermissionSet::of(*m_args.role);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void RoleEditor::showEvent(QShowEvent *event)
{
    // The name field doubles as the mark that the form is built, so showing the page again keeps
    // typed text and ticks.
    if (!m_name)
        build();
    QWidget::showEvent(event);
}

void RoleEditor::build()
{
    const StaffTexts texts(l10nOf(this));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(8, 16, 8, 16);
    column->setSpacing(12);
    // Looks the language up at each check, so an error text follows the language of that moment,
    // not that of the build.
    const auto validators = [this] { return Validators(l10nOf(this)); };
    m_name = new AppField({.label = texts.roleName(),
                           .text = m_args.role ? Json::text(*m_args.role, "name") : QString(),
                           .validator = [validators](const QString &text) { return validators().required(text); }});
    ScriptName::set(m_name, QStringLiteral("roleName"));
    m_desc = new AppField({.label = texts.description(),
                           .text = m_args.role ? Json::text(*m_args.role, "description") : QString()});
    m_desc->setObjectName(QStringLiteral("roleDescription"));
    column->addWidget(new FieldRow({m_name, m_desc}));
    auto *heading = new QLabel(texts.permissions());
    heading->setFont(AppText::font(16, 700));
    column->addWidget(heading);

    // Measured once, while building; the choice then holds for all groups of this form.
    const bool wide = (window() ? window()->width() : 1024) >= kRoleWideScreen;
    for (const RoleRules::PermissionGroup &group : m_args.catalogue) {
        auto *card = new SurfaceCard;
        auto *cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(14, 10, 14, 12);
        cardColumn->setSpacing(8);
        auto *groupRow = new QHBoxLayout;
        auto *title = new QLabel(group.label);
        title->setFont(AppText::font(14, 700));
        groupRow->addWidget(title, 1);
        auto *selectAll = new QLabel(texts.selectAll());
        selectAll->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted.name()));
        groupRow->addWidget(selectAll);
        auto *groupBox = new QCheckBox;
        groupBox->setObjectName(QStringLiteral("group:") + group.label);
        // Needed for the partial mark. Whatever state Qt gives the box on a click, renderTicks
        // sets it anew from the permission set.
        groupBox->setTristate(true);
        // The box shows the group's state; a press always toggles the whole group.
        connect(groupBox, &QCheckBox::clicked, this, [this, group] {
            RoleRules::toggleGroup(group, m_perms);
            renderTicks();
        });
        groupRow->addWidget(groupBox);
        // The position matters: renderTicks pairs box i with catalogue group i, so each group must
        // add exactly one box here.
        m_groupBoxes.append(groupBox);
        cardColumn->addLayout(groupRow);
        auto *line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::withOpacity(AppColors::muted, 0.25).name(QColor::HexArgb)));
        cardColumn->addWidget(line);
        auto *items = new QWidget;
        // On a wide screen the boxes wrap at one width, so a group's lines read as columns;
        // on a narrow one each takes the card's width.
        QLayout *flow = nullptr;
        if (wide) {
            flow = new FlowLayout(items, 4, 2);
        } else {
            flow = new QVBoxLayout(items);
            flow->setSpacing(2);
        }
        flow->setContentsMargins(0, 0, 0, 0);
        for (const RoleRules::Permission &item : group.items) {
            auto *box = new QCheckBox(item.label);
            box->setObjectName(QStringLiteral("perm:") + item.key);
            box->setProperty("permissionKey", item.key);
            if (wide)
                box->setFixedWidth(kRoleItemWidth);
            // The clicked signal is not sent by setChecked, so renderTicks can set boxes without
            // coming back here. All boxes are redrawn because the group's box depends on this key
            // too, and a key listed in two groups has two boxes to keep alike.
            connect(box, &QCheckBox::clicked, this, [this, key = item.key](bool on) {
                m_perms.set(key, on);
                renderTicks();
            });
            flow->addWidget(box);
            m_itemBoxes.append(box);
        }
        cardColumn->addWidget(items);
        column->addWidget(card);
    }
    column->addStretch(1);

    QList<QWidget *> actions;
    if (m_args.role) {
        auto *remove = new QToolButton;
        remove->setObjectName(QStringLiteral("deleteRole"));
        remove->setIcon(AppIcons::icon(kRoleDeleteIcon, AppColors::red));
        // The explicit this-> is required: the local button named remove hides the method.
        connect(remove, &QToolButton::clicked, this, [this] { Uncaught::detach(this->remove()); });
        actions << remove;
    }
    m_save = new AsyncButton({.label = texts.save(), .onPressed = [this]() { return save(); }, .icon = kRoleSaveIcon});
    ScriptName::set(m_save, QStringLiteral("saveRole"));
    // Long catalogues scroll under the fixed top bar and save button.
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    ScrollBars::slim(scroll);
    ScrollBars::hiddenSideways(scroll);
    scroll->setWidget(body);
    layout()->addWidget(new PageScaffold({.title = m_args.role ? Json::text(*m_args.role, "name") : texts.newRole(),
                                        .body = scroll,
                                        .icon = kRoleEditorIcon,
                                        .actions = actions,
                                        .bottomBar = m_save,
                                        .maxWidth = kRoleEditorMaxWidth}));
    renderTicks();
}

QCheckBox *RoleEditor::itemBox(const QString &key) const
{
    // For a key that stands in several groups the first box in catalogue order wins; an unknown
    // key gives null.
    for (QCheckBox *box : m_itemBoxes)
        if (box->property("permissionKey").toString() == key)
            return box;
    return nullptr;
}

void RoleEditor::renderTicks()
{
    for (QCheckBox *box : m_itemBoxes)
        box->setChecked(m_perms.contains(box->property("permissionKey").toString()));
    for (qsizetype i = 0; i < m_groupBoxes.size(); ++i) {
        switch (RoleRules::groupState(m_args.catalogue.at(i), m_perms)) {
        case RoleRules::GroupState::all: m_groupBoxes[i]->setCheckState(Qt::Checked); break;
        case RoleRules::GroupState::some: m_groupBoxes[i]->setCheckState(Qt::PartiallyChecked); break;
        case RoleRules::GroupState::none: m_groupBoxes[i]->setCheckState(Qt::Unchecked); break;
        }
    }
}

// Has no catch of its own: when a request fails, the exception leaves through the task, the close
// at the end is skipped and the form stays open with its input.
QCoro::Task<void> RoleEditor::save()
{
    if (!m_name->validate())
        co_return;
    // Taken before the request goes out, so ticks changed while waiting are not part of this save.
    const json::object body = RoleRules::saveBody(m_name->text(), m_desc->text(), m_perms);
    // The page may be destroyed while the request runs; the QPointer then turns null, where a
    // plain pointer would dangle.
    QPointer<RoleEditor> self(this);
    // A role with id 7 goes out as PUT /roles/7, a new one as POST /roles.
    if (m_args.role)
        co_await m_client.put(QStringLiteral("/roles/%1").arg(Json::integer(*m_args.role, "id")), json::value(body));
    else
        co_await m_client.post(QStringLiteral("/roles"), json::value(body));
    if (self)
        Nav::close(self, true);
}

QCoro::Task<void> RoleEditor::remove()
{
    if (!m_args.role)
        co_return;
    QPointer<RoleEditor> self(this);
    const StaffTexts texts(l10nOf(this));
    ConfirmOptions danger;
    danger.danger = true;
    const bool confirmed = co_await confirmDialog(this, texts.deleteRole(Json::text(*m_args.role, "name")), danger);
    // The page can go away while the dialog is open, and m_args is read again below, so a yes
    // alone is not enough to go on.
    if (!confirmed || !self)
        co_return;
    // The delete button starts this task detached, so a failed request is shown here, on the page,
    // which then stays open.
    try {
        co_await m_client.del(QStringLiteral("/roles/%1").arg(Json::integer(*m_args.role, "id")));
    } catch (...) {
        if (self)
            showError(self, std::current_exception());
        co_return;
    }
    if (self)
        Nav::close(self, true);
}
