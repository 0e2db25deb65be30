#pragma once

#include "features/products/import/import_cubit.h"

class ApiClient;
class CatalogStore;

// Where the rows of an import go: products to the products' import, contacts to the
// contacts' import with their type.
namespace ImportUploads {

inline constexpr auto kContactsImportPath = "/contacts/import";
// The contacts' list, counted to place a batch whose answer was lost.
inline constexpr auto kContactsPath = "/contacts";

ImportCubit::Upload products(ApiClient &api, CatalogStore &catalog);
ImportCubit::Upload contacts(ApiClient &api, QString type);
ImportCubit::Upload forSpec(const ImportSpec &spec, ApiClient &api, CatalogStore &catalog);
// How many records the import's kind has on the service: every product, or the contacts of
// the type the import is for.
ImportCubit::Count countFor(const ImportSpec &spec, ApiClient &api);

} // namespace ImportUploads
