#pragma once

#include "core/widgets/built_when_shown.h"

class ApiPagedList;

// A REST list made when its view is first shown and made again on a language change, so its
// toolbar speaks the language of the window it stands in.
class ShownApiList : public BuiltWhenShown
{
    Q_OBJECT
public:
    // None before the first showing.
    ApiPagedList *list() const { return m_list; }

protected:
    explicit ShownApiList(QWidget *parent = nullptr);

    // A new list in the current language.
    virtual ApiPagedList *makeList() = 0;

private:
    void build() final;

    ApiPagedList *m_list = nullptr;
};
