#pragma once

#include "core/utils/json.h"

#include <QString>

struct StoreProfile;

// What the first set-up steps show and send, without their widgets.
namespace OnboardingForms {

// The business type the type step starts on: the profile the application already reads for
// the store, so a stored type the client does not know starts on (and would save) the type
// the whole application treats it as.
QString initialTypeKey(const json::object &tenant);

// The store settings that choosing `profile` sends: the type made final, the profile's receipt
// design and every receipt block on, in that order.
json::object typeSettings(const StoreProfile &profile);

// The store details step's starting values. A store that already holds a value gets it back,
// so running the set-up again does not overwrite what it keeps; the defaults fill only what
// nothing was stored for.
struct StoreDetails
{
    QString name;
    QString phone;
    QString taxNumber;
    QString address;
    QString footer;
    QString policy;
    bool askSupplierRef = true;
};

StoreDetails storeDetails(const json::object &tenant, const json::object &settings, bool arabic);

// The request's fields, in the order they are sent. The receipt's logo and QR switches are
// switched on only for a store that has never set them.
json::object storeDetailsBody(const StoreDetails &details, const json::object &tenant, const json::object &settings);

} // namespace OnboardingForms
