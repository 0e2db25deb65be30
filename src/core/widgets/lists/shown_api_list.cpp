/*
 * Makes a fresh list through makeList() on each build and installs it as the content.
 */
#include "core/widgets/lists/shown_api_list.h"

#include "core/widgets/lists/api_paged_list.h"

ShownApiList::ShownApiList(ApiClient &client, Clock *clock, QWidget *parent)
    : BuiltWhenShown(parent), m_client(client), m_clock(clock)
{
}

void ShownApiList::build()
{
    m_list = makeList();
    setContent(m_list);
}
