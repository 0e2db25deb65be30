#pragma once

#include "core/utils/cubit.h"
#include "core/utils/observable.h"

#include <QMetaObject>
#include <QObject>

#include <type_traits>

// How a widget follows a state holder or an observable value: `render` runs once now and
// again on every change, for as long as `receiver` lives. Rendering at once matters: a
// widget that only connected would show nothing until the holder next moved.
//
//     watch(scope.syncCubit(), this, [this](const SyncStatus &s) { setStatus(s); });
//     watch(&locale->revision(), this, &LanguagePage::refresh);
//
// `render` is a member function of the receiver taking nothing, or a callable taking nothing
// or the holder's current state (a `Cubit`) or value (an `Observable`). A null holder is
// watched by rendering nothing. The connection is returned, to be let go when the widget
// follows another holder.
template<typename Holder, typename Receiver, typename Render>
QMetaObject::Connection watch(Holder *holder, Receiver *receiver, Render render)
{
    if (!holder)
        return {};
    auto call = [holder, receiver, render] {
        if constexpr (std::is_member_function_pointer_v<Render>)
            (receiver->*render)();
        else if constexpr (std::is_invocable_v<Render>)
            render();
        else if constexpr (std::is_base_of_v<CubitBase, Holder>)
            render(holder->state());
        else
            render(holder->value());
    };
    QMetaObject::Connection connection;
    if constexpr (std::is_base_of_v<CubitBase, Holder>)
        connection = QObject::connect(holder, &CubitBase::changed, receiver, call);
    else
        connection = QObject::connect(holder, &ObservableBase::changed, receiver, call);
    call();
    return connection;
}
