/*
 * Turns the sign of a contact's balance into a phrase and a matching colour, with the raw amount
 * kept beside them.
 */
#include "features/contacts/data/contact_balance.h"

#include "core/utils/fmt.h"
#include "features/contacts/texts.h"

ContactBalance ContactBalance::of(const AppLocalizations &texts, const json::object &contact)
{
    const ContactsTexts words(texts);
    ContactBalance out;
    out.amount = Fmt::toDouble(Json::find(contact, "balance"));
    if (out.amount > 0) {
        out.text = words.balanceOwes(Fmt::money(out.amount));
        out.color = QColor(0xD9, 0x77, 0x06);
    } else if (out.amount < 0) {
        // The phrase carries the direction, so the sign is dropped: -50 is worded with 50.
        out.text = words.balanceOwed(Fmt::money(-out.amount));
        out.color = QColor(0x3B, 0x82, 0xF6);
    } else {
        out.text = words.balanceSettled();
        out.color = QColor(0x16, 0xA3, 0x4A);
    }
    return out;
}
