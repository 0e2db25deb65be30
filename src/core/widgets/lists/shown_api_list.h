#pragma once

#include "core/widgets/built_when_shown.h"

class ApiClient;
class ApiPagedList;
class Clock;

// A REST list made when its view is first shown and made again on a language change, so its
// toolbar speaks the language of the window it stands in.
class ShownApiList : public BuiltWhenShown
{
    Q_OBJECT
public:
    // None before the first showing.
    ApiPagedList *list() const { return m_list; }

protected:
    ShownApiList(ApiClient &client, Clock *clock, QWidget *parent = nullptr);

    // A new list in the current language.
    virtual ApiPagedList *makeList() = 0;

    ApiClient &client() const { return m_client; }
    // None: the system clock.
    Clock *clock() const { return m_clock; }

private:
    void build() final;

    ApiClient &m_client;
    Clock *m_clock;
    ApiPagedList *m_list = nullptr;
};
