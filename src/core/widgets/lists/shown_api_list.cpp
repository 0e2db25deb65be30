#include "core/widgets/lists/shown_api_list.h"

#include "core/widgets/lists/api_paged_list.h"

ShownApiList::ShownApiList(QWidget *parent) : BuiltWhenShown(parent) {}

void ShownApiList::build()
{
    m_list = makeList();
    setContent(m_list);
}
